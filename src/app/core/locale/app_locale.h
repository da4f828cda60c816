#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QLocale;

/// A locale as the interface chooses it: a language code and an optional country code, both kept in
/// their canonical form (deprecated codes replaced by their preferred ones, "iw" becomes "he").
class AppLocale {
public:
    AppLocale() = default;
    explicit AppLocale(QStringView languageCode, QStringView countryCode = {});

    /// Reads "pt", "pt-PT" or "pt_PT"; a script subtag between them is skipped.
    static AppLocale fromTag(QStringView tag);
    static AppLocale fromQLocale(const QLocale& locale);

    /// The 19 locales the interface is offered in, in the order the language picker shows them.
    static const QList<AppLocale>& supportedLocales();

    const QString& languageCode() const { return m_languageCode; }
    const QString& countryCode() const { return m_countryCode; }
    bool hasCountry() const { return !m_countryCode.isEmpty(); }
    bool isRightToLeft() const;

    /// "pt_PT", or the language code alone when there is no country.
    QString toString() const;
    /// "pt-PT", or the language code alone when there is no country.
    QString toLanguageTag() const;

    bool operator==(const AppLocale&) const = default;

private:
    QString m_languageCode;
    QString m_countryCode;
};
