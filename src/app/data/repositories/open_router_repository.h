#pragma once

#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_message_model.h"
#include "data/models/open_router_models_response_model.h"
#include "data/models/open_router_provider_response_model.h"
#include "data/repositories/open_router_completion_options.h"

#include "platform/http/http_cancel_token.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

/// The AI model gateway's operations. Every failure is thrown as a GeneralException whose message says
/// what went wrong: "Network error: …" when no answer arrived, "OpenRouter API error (<status>): …" for
/// a failing status, "Error: …" when the answer does not read, or how to set the missing API key.
class OpenRouterRepository {
public:
    virtual ~OpenRouterRepository() = default;

    /// One non-streaming chat completion of `messages` (oldest first) by `modelId`. `currentMessage` is
    /// the message being answered, used only as the web search's prompt. `cancelToken` ends the request
    /// early, which fails as a network error.
    virtual QCoro::Task<OpenRouterCompletionResponseModel> createChatCompletion(
        std::optional<OpenRouterMessageModel> currentMessage, QList<OpenRouterMessageModel> messages,
        QString modelId, OpenRouterCompletionOptions options, HttpCancelToken cancelToken = {}) = 0;
    /// The gateway's model catalogue.
    virtual QCoro::Task<OpenRouterModelsResponseModel> listAvailableModels() = 0;
    /// The gateway's provider list.
    virtual QCoro::Task<OpenRouterProviderResponseModel> listProviders() = 0;
};
