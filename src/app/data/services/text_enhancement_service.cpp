#include "data/services/text_enhancement_service.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/open_router_service.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

const QString kTextToolsLogPrefix = QStringLiteral("TextEnhancementService: ");

}  // namespace

TextEnhancementService::TextEnhancementService(std::shared_ptr<OpenRouterService> gateway)
    : m_gateway(std::move(gateway)) {}

QCoro::Task<QString> TextEnhancementService::performCompletion(QString prompt, std::optional<QString> model) {
    const std::shared_ptr<OpenRouterService> gateway = m_gateway;
    try {
        QList<OpenRouterMessageModel> messages;
        messages.append(OpenRouterMessageModel::fromText(
            OpenRouterMessageRoleEnum::system, QStringLiteral("You are a helpful and precise assistant.")));
        messages.append(OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, prompt));
        OpenRouterCompletionOptions options;
        options.temperature = OpenRouterCompletionOptions::kDefaultTemperature;
        const QString modelId = model.value_or(QString::fromLatin1(kDefaultModelId));
        const std::optional<OpenRouterMessageModel> noCurrentMessage;
        const HttpCancelToken noCancel;
        const OpenRouterCompletionResponseModel response =
            co_await gateway->sendMessage(noCurrentMessage, messages, modelId, options, noCancel);
        if (!response.choices || response.choices->isEmpty() || !response.choices->first().message ||
            !response.choices->first().message->content) {
            throw GeneralException(QStringLiteral("Received empty response from AI service"));
        }
        co_return response.choices->first().message->content->trimmed();
    } catch (...) {
        logError(kTextToolsLogPrefix + QStringLiteral("Error performing completion: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
}

// The prompt templates of the tools are not part of this build yet: each tool sends the text itself.

QCoro::Task<QString> TextEnhancementService::improve(std::optional<QString> model, QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Improving text"));
    co_return co_await performCompletion(std::move(text), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::humanize(std::optional<QString> model, PersonaModel persona,
                                                      QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Humanizing text for persona ") + persona.name);
    co_return co_await performCompletion(std::move(text), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::shorten(std::optional<QString> model, QString text,
                                                     ShortenType type) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Shortening text with type ") + toString(type));
    co_return co_await performCompletion(std::move(text), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::summarize(SummaryFormat format, SummaryLength length,
                                                       std::optional<QString> model, QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Summarizing text with format ") + toString(format) +
            QStringLiteral(" and length ") + toString(length));
    co_return co_await performCompletion(std::move(text), std::move(model));
}

QCoro::Task<HumanizationResult> TextEnhancementService::checkHumanization(std::optional<QString> model,
                                                                          QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Checking humanization"));
    const QString answer = co_await performCompletion(std::move(text), std::move(model));
    co_return parseHumanizationCheckResponse(answer);
}

HumanizationResult TextEnhancementService::parseHumanizationCheckResponse(const QString& answer) {
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype close = answer.lastIndexOf(u'}');
    if (open < 0 || close < 0) {
        return HumanizationResult{.score = 50,
                                  .isLikelyAI = true,
                                  .explanation = QStringLiteral("Failed to parse analysis result.")};
    }
    try {
        // A "}" right before the first "{" leaves an empty cut; one further ahead leaves none at all.
        if (close + 1 < open) {
            throw std::out_of_range("the last \"}\" stands before the first \"{\"");
        }
        const QString cut = answer.mid(open, close + 1 - open);
        static const QRegularExpression scorePattern(QStringLiteral(R"re("score":\s*(\d+))re"));
        static const QRegularExpression explanationPattern(QStringLiteral(R"re("explanation":\s*"(.*?)")re"));
        int score = 50;
        if (const QRegularExpressionMatch match = scorePattern.match(cut); match.hasMatch()) {
            bool parsed = false;
            const int value = match.captured(1).toInt(&parsed);
            if (parsed) {
                score = value;
            }
        }
        const QRegularExpressionMatch explanation = explanationPattern.match(cut);
        return HumanizationResult{
            .score = score,
            .isLikelyAI = score < 50,
            .explanation = explanation.hasMatch() ? explanation.captured(1)
                                                  : QStringLiteral("Could not parse explanation."),
        };
    } catch (...) {
        logError(kTextToolsLogPrefix + QStringLiteral("Error parsing humanization check: ") +
                 exceptionText(std::current_exception()));
        return HumanizationResult{
            .score = 0, .isLikelyAI = true, .explanation = QStringLiteral("Error analyzing text.")};
    }
}
