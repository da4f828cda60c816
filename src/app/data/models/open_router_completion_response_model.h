#pragma once

#include "data/models/open_router_completion_choice_model.h"
#include "data/models/open_router_error_model.h"
#include "data/models/open_router_usage_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// The gateway's answer to one chat completion.
struct OpenRouterCompletionResponseModel {
    std::optional<QString> id{};
    std::optional<QList<OpenRouterCompletionChoiceModel>> choices{};
    std::optional<qint64> created{};
    std::optional<QString> model{};
    std::optional<QString> object{};
    std::optional<QString> systemFingerprint{};
    std::optional<OpenRouterUsageModel> usage{};
    /// The gateway's error object, when it answered with one.
    std::optional<OpenRouterErrorModel> error{};

    /// Reads the gateway's snake_case answer ("system_fingerprint", "finish_reason", "tool_calls",
    /// "prompt_tokens", ...) and the camelCase keys as well. Throws JsonReadError when a value has the
    /// wrong kind or a required value (an answer message's "role", a tool call's "id", an image's
    /// "image_url") is missing.
    static OpenRouterCompletionResponseModel fromJson(const QJsonObject& json);
    /// The camelCase form, absent values as null.
    QJsonObject toJson() const;

    /// Why this answer carries no answer: nothing when it has at least one choice; otherwise the
    /// gateway's own error message, or "No choices in completion response".
    std::optional<QString> failureMessage() const;

    bool operator==(const OpenRouterCompletionResponseModel&) const = default;
};
