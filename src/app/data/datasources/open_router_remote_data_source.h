#pragma once

#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_models_response_model.h"
#include "data/models/open_router_provider_response_model.h"

#include "platform/http/http_cancel_token.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

/// The AI model gateway's REST calls. Each throws HttpFailureException when the exchange fails or the
/// status is outside 200–299, and JsonReadError when the answer does not read as the expected record.
class OpenRouterRemoteDataSource {
public:
    virtual ~OpenRouterRemoteDataSource() = default;

    /// The answer to POST "/chat/completions" with `body`, a JSON object's compact text; `cancelToken`
    /// ends the exchange early as a cancelled one.
    virtual QCoro::Task<OpenRouterCompletionResponseModel> createChatCompletion(
        QByteArray body, HttpCancelToken cancelToken = {}) = 0;
    /// The answer to GET "/models", with the query "category" when one is given.
    virtual QCoro::Task<OpenRouterModelsResponseModel> listAvailableModels(
        std::optional<QString> category) = 0;
    /// The answer to GET "/providers".
    virtual QCoro::Task<OpenRouterProviderResponseModel> listProviders() = 0;
};
