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
    /// Why the model declined to answer; it comes instead of content.
    std::optional<QString> refusal{};
    std::optional<QList<OpenRouterToolCallModel>> toolCalls{};
    std::optional<QList<OpenRouterImageModel>> images{};

    /// Needs "role" as text; reads "refusal", "tool_calls" (also "toolCalls") and "images".
    /// Throws JsonReadError.
    static OpenRouterMessageResponseModel fromJson(const QJsonObject& json);
    /// The camelCase form, absent values as null.
    QJsonObject toJson() const;

    /// The answer's text: its content, else its refusal, else noTextLine(`finishReason`).
    QString textOrReason(const std::optional<QString>& finishReason) const;
    /// What an answer without text shows instead: that the model returned no text, and why when
    /// `finishReason` tells ("length": it reached its token limit first).
    static QString noTextLine(const std::optional<QString>& finishReason);

    bool operator==(const OpenRouterMessageResponseModel&) const = default;
};
