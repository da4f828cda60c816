/*
 * Reaches the AI gateway for chat completions and for its model and provider lists. Completions
 * share one client and repository kept for the life of the service, and their failures pass to the
 * caller. Each list call builds a client and repository in its own coroutine frame, and turns a
 * failure into a log line and an empty list. Both kinds of client come from makeClient(), so they
 * share the same address, key handling and logging and differ only in their time-outs.
 */
#include "data/services/open_router_service.h"

#include "core/constants/durations.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/datasources/open_router_remote_data_source_impl.h"
#include "data/repositories/open_router_repository_impl.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include "platform/http/answer_limits.h"
#include "platform/http/bearer_auth_interceptor.h"
#include "platform/http/http_client.h"
#include "platform/http/logging_interceptor.h"

#include <QProcessEnvironment>

// The coroutines below read the settings before their first co_await and touch no member after it, so
// the service may be destroyed while a call runs.

namespace {

// Keeps the connect limit and leaves the others at their defaults. The chat client gets this
// reduced set because the constructor hands the full completion limits to the data source.
HttpTimeouts connectOnly(const HttpTimeouts& timeouts) {
    HttpTimeouts connect;
    connect.connect = timeouts.connect;
    return connect;
}

std::unique_ptr<HttpClient> makeClient(const OpenRouterServiceSettings& settings, HttpTimeouts timeouts) {
    HttpClientOptions options;
    options.baseUrl = settings.baseUrl;
    options.headers.set("Content-Type", "application/json");
    options.timeouts = timeouts;
    auto client = std::make_unique<HttpClient>(options);
    // The interceptor receives the base address along with the key, since the key may go to that
    // address only, and the text that a call fails with when the key is empty.
    client->addInterceptor(std::make_shared<BearerAuthInterceptor>(
        settings.apiKey, settings.missingKeyMessage, settings.baseUrl));
    client->addInterceptor(std::make_shared<LoggingInterceptor>([](const QString& line) { logDebug(line); }));
    return client;
}

}  // namespace

OpenRouterServiceSettings OpenRouterServiceSettings::fromConfig(const AppConfig& config) {
    OpenRouterServiceSettings settings;
    settings.baseUrl = QUrl(config.gatewayUrl());
    settings.apiKey = config.gatewayApiKey();
    settings.missingKeyMessage = missingKeyText();
    settings.completionTimeouts.connect = Durations::kGatewayConnectTimeout;
    settings.completionTimeouts.send = Durations::kGatewayCompletionSendTimeout;
    settings.completionTimeouts.receive = Durations::kGatewayCompletionReceiveTimeout;
    settings.completionTimeouts.total = AnswerLimits::kChatAnswerDeadline;
    // One duration serves as both connect and receive limit for lists, with a separate deadline
    // for the whole call; the send limit keeps its default.
    settings.listTimeouts.connect = Durations::kGatewayListTimeout;
    settings.listTimeouts.receive = Durations::kGatewayListTimeout;
    settings.listTimeouts.total = AnswerLimits::kGatewayListDeadline;
    return settings;
}

QString OpenRouterServiceSettings::missingKeyText() {
    // The three values go into a single arg() call, which replaces all markers in one pass, so a
    // file path that happens to contain "%1" stays intact.
    return QStringLiteral(
               "The AI gateway API key is not set, so nothing was sent. Set the environment variable %1 to "
               "your key, or add \"%2\" to %3, then restart Quillox.")
        .arg(AppConfig::environmentVariable(ConfigKeys::kGatewayApiKey),
             QLatin1String(ConfigKeys::kGatewayApiKey),
             AppConfig::defaultConfigFilePath(QProcessEnvironment::systemEnvironment()));
}

// The initialisers depend on the member order in the header: settings, client, repository. They
// read m_settings because the parameter has been moved from, and the data source refers to the
// client, which must therefore be built before the repository and destroyed after it.
OpenRouterService::OpenRouterService(OpenRouterServiceSettings settings)
    : m_settings(std::move(settings)),
      m_chatClient(makeClient(m_settings, connectOnly(m_settings.completionTimeouts))),
      m_repository(std::make_unique<OpenRouterRepositoryImpl>(
          std::make_unique<OpenRouterRemoteDataSourceImpl>(*m_chatClient, m_settings.completionTimeouts))) {}

// Defined here because the header only forward-declares the client and repository types, and
// unique_ptr needs them complete to delete them.
OpenRouterService::~OpenRouterService() = default;

QCoro::Task<OpenRouterCompletionResponseModel> OpenRouterService::sendMessage(
    std::optional<OpenRouterMessageModel> currentMessage, QList<OpenRouterMessageModel> messages,
    QString modelId, OpenRouterCompletionOptions options, HttpCancelToken cancelToken) {
    // This is no coroutine itself: the repository's task is returned as it is, so its exceptions
    // reach the caller unchanged.
    return m_repository->createChatCompletion(std::move(currentMessage), std::move(messages),
                                              std::move(modelId), options, std::move(cancelToken));
}

// Each list call has a client of its own, dropped with the call.
QCoro::Task<QList<OpenRouterModelModel>> OpenRouterService::getAvailableModels() {
    // Declared before the repository that refers to it, so it outlives the repository when the
    // frame is torn down. The list limits sit on this client, and the data source gets default
    // ones.
    const std::unique_ptr<HttpClient> client = makeClient(m_settings, m_settings.listTimeouts);
    OpenRouterRepositoryImpl repository(
        std::make_unique<OpenRouterRemoteDataSourceImpl>(*client, HttpTimeouts{}));
    try {
        OpenRouterModelsResponseModel models = co_await repository.listAvailableModels();
        co_return models.data;
    } catch (...) {
        // The failure is visible only in the log; to the caller it looks the same as an empty
        // catalogue.
        logDebug(QLatin1String("Error getting available models: ") + exceptionText(std::current_exception()));
    }
    co_return {};
}

QCoro::Task<QList<OpenRouterProvider>> OpenRouterService::getProviders() {
    const std::unique_ptr<HttpClient> client = makeClient(m_settings, m_settings.listTimeouts);
    OpenRouterRepositoryImpl repository(
        std::make_unique<OpenRouterRemoteDataSourceImpl>(*client, HttpTimeouts{}));
    try {
        OpenRouterProviderResponseModel providers = co_await repository.listProviders();
        // An answer without a provider list counts as an empty one, not as a failure, and logs
        // nothing.
        co_return providers.providers.value_or(QList<OpenRouterProvider>{});
    } catch (...) {
        logDebug(QLatin1String("Error getting providers: ") + exceptionText(std::current_exception()));
    }
    co_return {};
}
