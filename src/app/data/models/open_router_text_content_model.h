#pragma once

#include <QJsonObject>
#include <QString>

/// A text part of a gateway message: {"type": "text", "text": ...}.
struct OpenRouterTextContentModel {
    QString type = QStringLiteral("text");
    QString text{};

    QJsonObject toJson() const;

    bool operator==(const OpenRouterTextContentModel&) const = default;
};
