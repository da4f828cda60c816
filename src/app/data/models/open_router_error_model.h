#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

/// The "error" object the gateway answers with instead of choices: {"code", "message", "metadata"}.
struct OpenRouterErrorModel {
    std::optional<qint64> code{};
    std::optional<QString> message{};
    std::optional<QJsonObject> metadata{};

    /// Reads an error value leniently, since it only ever reports a failure: an object's "code" (a number
    /// or a numeric text), "message" and "metadata" where they have the expected kind; a bare text
    /// becomes the message. Never throws.
    static OpenRouterErrorModel fromJsonValue(const QJsonValue& value);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterErrorModel&) const = default;
};
