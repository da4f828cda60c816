#pragma once

#include "data/models/open_router_image_model.h"
#include "data/models/open_router_tool_call_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// The answer message of a choice.
struct OpenRouterMessageResponseModel {
    QString role{};
    std::optional<QString> content{};
    std::optional<QList<OpenRouterToolCallModel>> toolCalls{};
    std::optional<QList<OpenRouterImageModel>> images{};

    /// Needs "role" as text; reads "tool_calls" (also "toolCalls") and "images".
    /// Throws JsonReadError.
    static OpenRouterMessageResponseModel fromJson(const QJsonObject& json);
    /// The camelCase form, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterMessageResponseModel&) const = default;
};
