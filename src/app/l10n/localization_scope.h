#pragma once

#include "core/locale/app_locale.h"
#include "l10n/app_localizations.h"

#include <QObject>

#include <memory>

class QWidget;

/// Holds the interface texts for a widget tree: `AppLocalizations::of` finds the scope of the
/// nearest ancestor that has one. Setting a locale also sets the tree's layout direction (right to
/// left for Arabic and Hebrew), which the labels' leading alignment follows (`LayoutDirectionStyle`).
class LocalizationScope : public QObject {
    Q_OBJECT

public:
    /// Attaches the scope to `root` (its parent), showing English until a locale is set.
    explicit LocalizationScope(QWidget* root);
    ~LocalizationScope() override;

    /// The scope that holds `widget`, or nullptr outside every scope.
    static const LocalizationScope* find(const QWidget* widget);
    /// The scope made last of those that still live: the app root's, whose language the app shows.
    /// nullptr before the first.
    static const LocalizationScope* current();
    /// The texts of current(), English before the first scope.
    static const AppLocalizations& currentLocalizations();

    const AppLocale& locale() const { return m_locale; }
    const AppLocalizations& localizations() const { return *m_localizations; }

    /// Loads the texts of `locale`; a locale no table serves falls back to English with a warning.
    void setLocale(const AppLocale& locale);

Q_SIGNALS:
    void localizationsChanged();

private:
    QWidget* m_root;
    AppLocale m_locale;
    std::unique_ptr<AppLocalizations> m_localizations;
};
