#pragma once

#include "data/datasources/open_router_remote_data_source.h"

#include "platform/http/http_timeouts.h"

class HttpClient;

/// The gateway's REST calls over an HttpClient whose base address is the gateway's API address and
/// which adds the authorization header itself.
class OpenRouterRemoteDataSourceImpl final : public OpenRouterRemoteDataSource {
public:
    /// Completion requests carry `completionTimeouts`; the list calls use the client's own. A call still
    /// running when `client` is destroyed ends as a cancelled exchange.
    OpenRouterRemoteDataSourceImpl(HttpClient& client, HttpTimeouts completionTimeouts);

    QCoro::Task<OpenRouterCompletionResponseModel> createChatCompletion(QByteArray body,
                                                                        HttpCancelToken cancelToken) override;
    QCoro::Task<OpenRouterModelsResponseModel> listAvailableModels(std::optional<QString> category) override;
    QCoro::Task<OpenRouterProviderResponseModel> listProviders() override;

    /// The name the gateway shows for requests of this app, sent as "X-Title".
    static constexpr char kAppTitle[] = "Quillox";

private:
    HttpClient& m_client;
    HttpTimeouts m_completionTimeouts;
};
