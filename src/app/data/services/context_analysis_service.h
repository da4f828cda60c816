#pragma once

#include "platform/http/guarded_url_fetcher.h"

#include <QString>

#include <QCoroTask>

#include <memory>

class OpenRouterService;

/// Writes the short description of a knowledge context: a page's text, or the text the user gave,
/// described by a model through the gateway.
class ContextAnalysisService {
public:
    /// Links are read within `fetchLimits`: http and https only, the body and the time capped.
    explicit ContextAnalysisService(std::shared_ptr<OpenRouterService> openRouterService,
                                    UrlFetchLimits fetchLimits = {});

    /// A description of 50 to 100 words of `input`, which is a link to read when `isUrl` is set. Throws
    /// GeneralException "Failed to generate description" when the model gives no text, a
    /// GeneralException saying why when the link is not http or https or its page is too large, and the
    /// gateway's failure unchanged. A link that cannot be read otherwise is described by its address.
    QCoro::Task<QString> analyzeContent(bool isUrl, QString input);

    /// The instruction that goes to the model as the system message.
    static const QString& systemPrompt();
    /// The most characters of a page's text that go to the model.
    static constexpr qsizetype kMaxPageCharacters = 15'000;
    static constexpr char kModelId[] = "openai/gpt-5-mini";

private:
    std::shared_ptr<OpenRouterService> m_openRouterService;
    UrlFetchLimits m_fetchLimits;
};
