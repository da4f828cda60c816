#pragma once

#include <QJsonObject>
#include <QString>

/// The URL of an image part of a gateway message: a web address or a "data:<mime>;base64,..." URL.
struct OpenRouterImageUrlModel {
    QString url{};
    QString detail = QStringLiteral("auto");

    /// Needs "url" as text; "detail" absent or null gives "auto". Throws JsonReadError.
    static OpenRouterImageUrlModel fromJson(const QJsonObject& json);
    /// {"url", "detail"}.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterImageUrlModel&) const = default;
};
