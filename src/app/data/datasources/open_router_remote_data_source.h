#pragma once

#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_models_response_model.h"
#include "data/models/open_router_provider_response_model.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

/// The AI model gateway's REST calls. Each throws HttpFailureException when the exchange fails or the
/// status is outside 200–299, and JsonReadError when the answer does not read as the expected record.
class OpenRouterRemoteDataSource {
public:
    virtual ~OpenRouterRemoteDataSource() = default;

    /// The answer to POST "/chat/completions" with `request` as the body.
    virtual QCoro::Task<OpenRouterCompletionResponseModel> createChatCompletion(QJsonObject request) = 0;
    /// The answer to GET "/models", with the query "category" when one is given.
    virtual QCoro::Task<OpenRouterModelsResponseModel> listAvailableModels(
        std::optional<QString> category) = 0;
    /// The answer to GET "/providers".
    virtual QCoro::Task<OpenRouterProviderResponseModel> listProviders() = 0;
};
