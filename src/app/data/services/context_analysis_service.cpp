#include "data/services/context_analysis_service.h"

#include "core/exceptions/general_exception.h"
#include "data/services/open_router_service.h"

#include "platform/text/html_text.h"

namespace {

QString couldNotFetchText(const QString& input) {
    return QLatin1String("URL: ") + input +
           QLatin1String("\n(Could not fetch content, analyzing URL pattern only)");
}

// The page's text without scripts, styles and the head, cut to the model's share; empty when the page
// holds no text.
QString pageText(const HttpResponse& response) {
    const QString html = HtmlText::decode(response.body, response.headers.value("Content-Type"));
    QString text = HtmlText::bodyText(html, {QStringLiteral("script"), QStringLiteral("style"),
                                             QStringLiteral("meta"), QStringLiteral("head")})
                       .trimmed();
    if (text.size() > ContextAnalysisService::kMaxPageCharacters) {
        qsizetype length = ContextAnalysisService::kMaxPageCharacters;
        // Never half a surrogate pair: the cut text must still encode.
        if (text.at(length - 1).isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
    return text;
}

// What to describe for the link `input`: its page's text, the link itself when the page has no text or
// is not there, or a note that it could not be read. A link that is refused, or whose page is too large,
// fails with the reason, so the user learns why rather than getting a description of the bare address.
QCoro::Task<QString> linkText(QString input, UrlFetchLimits limits) {
    GuardedUrlFetcher fetcher(limits);
    const HttpResponse response = co_await fetcher.fetch(input);
    if (!response.error) {
        const QString text = response.status == 200 ? pageText(response) : QString();
        co_return text.isEmpty() ? input : text;
    }
    switch (response.error->kind) {
        case HttpErrorKind::httpStatus:
            co_return input;
        case HttpErrorKind::refusedAddress:
            throw GeneralException(response.error->message);
        case HttpErrorKind::tooLarge:
            throw GeneralException(response.error->message +
                                   QLatin1String(" Paste the part you need on the Text tab instead."));
        default:
            break;
    }
    co_return couldNotFetchText(input);
}

}  // namespace

ContextAnalysisService::ContextAnalysisService(std::shared_ptr<OpenRouterService> openRouterService,
                                               UrlFetchLimits fetchLimits)
    : m_openRouterService(std::move(openRouterService)), m_fetchLimits(fetchLimits) {}

const QString& ContextAnalysisService::systemPrompt() {
    static const QString prompt = QStringLiteral(
        "You are an expert at analyzing text or profiles and creating a concise summary description.\n"
        "The description should be a concise paragraph (approx 50-100 words) that describes:\n"
        "- What this content is about\n"
        "- Key topics or expertise\n"
        "- Tone and perspective (if applicable)\n"
        "\n"
        "Input validation:\n"
        "- If the input is too short or gibberish, do your best to create a generic helpful description or "
        "ask for more info, but prefer creating a valid one.\n"
        "\n"
        "Your output MUST be ONLY the description text. Do not include \"Here is the summary:\" or "
        "quotes.\n");
    return prompt;
}

QCoro::Task<QString> ContextAnalysisService::analyzeContent(bool isUrl, QString input) {
    // Copied first: the service may go away while the page or the answer is awaited.
    const std::shared_ptr<OpenRouterService> openRouterService = m_openRouterService;
    const UrlFetchLimits limits = m_fetchLimits;

    QString text = input;
    if (isUrl) {
        QString fetched = co_await linkText(input, limits);
        text = std::move(fetched);
    }
    const QList<OpenRouterMessageModel> messages = {
        OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::system, systemPrompt()),
        OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, text),
    };
    const OpenRouterCompletionResponseModel response =
        co_await openRouterService->sendMessage(std::nullopt, messages, QLatin1String(kModelId));

    QString description;
    if (response.choices && !response.choices->isEmpty()) {
        const OpenRouterCompletionChoiceModel& first = response.choices->first();
        if (first.message && first.message->content) {
            description = first.message->content->trimmed();
        }
    }
    if (description.isEmpty()) {
        throw GeneralException(QStringLiteral("Failed to generate description"));
    }
    co_return description;
}
