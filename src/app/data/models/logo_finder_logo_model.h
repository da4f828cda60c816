#pragma once

#include <QJsonObject>
#include <QString>

/// One hit of a company-logo search.
struct LogoFinderLogoModel {
    QString name;
    QString domain;
    /// The address of the logo image.
    QString logoUrl;

    bool operator==(const LogoFinderLogoModel&) const = default;

    /// Throws JsonReadError unless "name", "domain" and "logo_url" are texts.
    static LogoFinderLogoModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
