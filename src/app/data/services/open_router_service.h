#pragma once

#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_message_model.h"
#include "data/models/open_router_model_model.h"
#include "data/models/open_router_provider.h"
#include "data/repositories/open_router_completion_options.h"

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_timeouts.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppConfig;
class HttpClient;
class OpenRouterRepository;

/// Where and how OpenRouterService reaches the gateway.
struct OpenRouterServiceSettings {
    /// The gateway's API address; the call paths are appended to it.
    QUrl baseUrl;
    QString apiKey;
    /// What a call fails with when `apiKey` is empty; it says how to set the key.
    QString missingKeyMessage;
    HttpTimeouts completionTimeouts;
    HttpTimeouts listTimeouts;

    /// The gateway address and key of `config`, and the standard time-outs.
    static OpenRouterServiceSettings fromConfig(const AppConfig& config);
    /// "The AI gateway API key is not set…", naming the environment variable and the config file.
    static QString missingKeyText();
};

/// The app's client of the AI model gateway: chat completions and the gateway's model and provider lists.
/// The gateway's key goes out as a bearer credential to the gateway's address only; without a key
/// nothing is sent.
class OpenRouterService {
public:
    /// Builds the chat client. Destroying the service ends its running completions with a network error.
    explicit OpenRouterService(OpenRouterServiceSettings settings);
    ~OpenRouterService();
    OpenRouterService(const OpenRouterService&) = delete;
    OpenRouterService& operator=(const OpenRouterService&) = delete;

    /// The gateway's answer to one chat completion of `messages` by `modelId`; `currentMessage` is the
    /// message being answered, which only the web search reads. Throws GeneralException with the
    /// message of OpenRouterRepository; nothing is retried. Cancelling `cancelToken` ends the request
    /// at once with a network error.
    QCoro::Task<OpenRouterCompletionResponseModel> sendMessage(
        std::optional<OpenRouterMessageModel> currentMessage, QList<OpenRouterMessageModel> messages,
        QString modelId, OpenRouterCompletionOptions options = {}, HttpCancelToken cancelToken = {});
    /// The gateway's model catalogue in its order; an empty list on any failure.
    QCoro::Task<QList<OpenRouterModelModel>> getAvailableModels();
    /// The gateway's providers in its order; an empty list on any failure or when the answer has none.
    QCoro::Task<QList<OpenRouterProvider>> getProviders();

    const OpenRouterServiceSettings& settings() const { return m_settings; }

private:
    OpenRouterServiceSettings m_settings;
    std::unique_ptr<HttpClient> m_chatClient;
    std::unique_ptr<OpenRouterRepository> m_repository;
};
