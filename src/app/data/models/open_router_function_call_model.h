#pragma once

#include <QJsonObject>
#include <QString>

/// The function of a tool call, with its arguments as the model wrote them.
struct OpenRouterFunctionCallModel {
    QString name{};
    QString arguments{};

    /// Needs "name" and "arguments" as texts. Throws JsonReadError.
    static OpenRouterFunctionCallModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterFunctionCallModel&) const = default;
};
