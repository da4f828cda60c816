#pragma once

#include "data/models/open_router_logprobs_model.h"
#include "data/models/open_router_message_response_model.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// One answer alternative of a completion.
struct OpenRouterCompletionChoiceModel {
    std::optional<OpenRouterMessageResponseModel> message{};
    std::optional<QString> finishReason{};
    std::optional<QString> nativeFinishReason{};
    std::optional<qint64> index{};
    std::optional<OpenRouterLogprobsModel> logprobs{};

    /// Reads "message", "finish_reason", "native_finish_reason", "index", "logprobs" (camelCase keys
    /// as well). Throws JsonReadError.
    static OpenRouterCompletionChoiceModel fromJson(const QJsonObject& json);
    /// The camelCase form, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterCompletionChoiceModel&) const = default;
};
