#pragma once

#include "data/datasources/open_router_remote_data_source.h"
#include "data/repositories/open_router_repository.h"

#include <QJsonObject>

#include <exception>
#include <memory>

/// Builds the gateway's request bodies and turns every failure into one message.
class OpenRouterRepositoryImpl final : public OpenRouterRepository {
public:
    explicit OpenRouterRepositoryImpl(std::unique_ptr<OpenRouterRemoteDataSource> remoteDataSource);

    QCoro::Task<OpenRouterCompletionResponseModel> createChatCompletion(
        std::optional<OpenRouterMessageModel> currentMessage, QList<OpenRouterMessageModel> messages,
        QString modelId, OpenRouterCompletionOptions options, HttpCancelToken cancelToken) override;
    QCoro::Task<OpenRouterModelsResponseModel> listAvailableModels() override;
    QCoro::Task<OpenRouterProviderResponseModel> listProviders() override;

    /// The completion body: the request record without its null top-level values, the ":online" model
    /// variant with the web plugin when web search is on, the PDF parser plugin when a message carries a
    /// PDF file part, and image output when asked for.
    static QJsonObject buildCompletionBody(const std::optional<OpenRouterMessageModel>& currentMessage,
                                           const QList<OpenRouterMessageModel>& messages,
                                           const QString& modelId,
                                           const OpenRouterCompletionOptions& options);
    /// Whether any message holds a part other than text: a picture or a file, carried inline.
    static bool hasInlineData(const QList<OpenRouterMessageModel>& messages);
    /// Whether any message holds a ready-made file part whose file name ends in ".pdf" (in any case),
    /// whose data is a PDF data URL, or whose "url" mentions "pdf".
    static bool containsPdf(const QList<OpenRouterMessageModel>& messages);
    /// The message a caught failure is reported with.
    static QString failureMessage(const std::exception_ptr& failure);

private:
    std::unique_ptr<OpenRouterRemoteDataSource> m_remoteDataSource;
};
