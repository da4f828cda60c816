#pragma once

#include <QJsonObject>
#include <QString>

/// The URL of an image the gateway produced: a data URL or a web address.
struct OpenRouterResponseImageUrlModel {
    QString url{};

    /// Needs "url" as text. Throws JsonReadError.
    static OpenRouterResponseImageUrlModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterResponseImageUrlModel&) const = default;
};
