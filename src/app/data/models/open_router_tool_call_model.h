#pragma once

#include "data/models/open_router_function_call_model.h"

#include <QJsonObject>
#include <QString>

/// A tool call the model asks for.
struct OpenRouterToolCallModel {
    QString id{};
    QString type{};
    OpenRouterFunctionCallModel function{};

    /// Needs "id", "type" and a "function" object. Throws JsonReadError.
    static OpenRouterToolCallModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterToolCallModel&) const = default;
};
