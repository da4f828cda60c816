/*
 * Turns each text tool into one prompt, sends it as a single chat completion and returns the
 * trimmed answer. The public coroutines log the call, build their prompt with the matching build
 * function and hand it to performCompletion, the one place that talks to the gateway and rejects
 * answers without content. The humanization check goes one step further and reads a score and an
 * explanation out of the answer. The prompts are fixed English wording around the caller's text,
 * and nothing is remembered from one call to the next.
 */
#include "data/services/text_enhancement_service.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/open_router_service.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kTextToolsLogPrefix = QStringLiteral("TextEnhancementService: ");

// Every prompt fences the caller's text, untouched, between two lines of three double quotes.
const QString kPromptTail = QStringLiteral("\n\"\"\"\n");

// A knowledge text shorter than this goes into the humanize prompt in full.
constexpr qsizetype kContentSnippetLimit = 500;

// Adds the closing fence only, so each head has to end with the opening one. A head ending in
// three quotes and a line break, with the text "Hi", gives the opening quotes, "Hi" and the
// closing quotes on three lines.
QString fenced(const QString& head, const QString& text) {
    return head + text + kPromptTail;
}

// The sentence that follows "Instruction: " in the shorten prompt. The switch has no default, so
// the compiler can warn when a new type lacks its wording.
QString shortenInstruction(ShortenType type) {
    switch (type) {
        case ShortenType::removeRedundancy:
            return QStringLiteral(
                "Remove all redundancy, tautologies, and repetitive adjectives. Keep the exact meaning but "
                "make it tighter.");
        case ShortenType::simplifyStructure:
            return QStringLiteral(
                "Simplify sentence structures. Convert passive voice to active. Break long complex "
                "sentences into punchy shorter ones.");
        case ShortenType::percent25:
            return QStringLiteral(
                "Shorten the text length by approximately 25% while preserving all core information.");
        case ShortenType::percent50:
            return QStringLiteral(
                "Shorten the text length by approximately 50%, keeping only the most essential "
                "information.");
    }
    // Reached only by a value outside the enumerators; the prompt then carries an empty
    // instruction.
    return {};
}

// Becomes item 1 of the summarize prompt's numbered list, so the wording must stand as a full
// sentence without a number of its own.
QString summaryFormatInstruction(SummaryFormat format) {
    switch (format) {
        case SummaryFormat::bulletPoints:
            return QStringLiteral("Format the output as a concise list of bullet points.");
        case SummaryFormat::paragraph:
            return QStringLiteral("Format the output as a coherent paragraph.");
        case SummaryFormat::executiveSummary:
            return QStringLiteral(
                "Format the output as an executive summary (TL;DR) followed by key highlights.");
    }
    return {};
}

// Becomes item 2 of the same list. It is chosen independently of the format, which is why the
// wording names sizes both for prose and for bullets.
QString summaryLengthInstruction(SummaryLength length) {
    switch (length) {
        case SummaryLength::short_:
            return QStringLiteral("Keep it extremely brief and high-level (1-2 sentences/points).");
        case SummaryLength::medium:
            return QStringLiteral(
                "Provide a balanced overview covering main points (1 paragraph or 3-5 bullets).");
        case SummaryLength::detailed:
            return QStringLiteral("Provide a comprehensive summary covering all details.");
    }
    return {};
}

// Lists the contexts in their given order, one line each as "- name (type): summary", with the
// full content below a short text.
QString referenceMaterial(const QList<ContextModel>& contexts) {
    // Without contexts even the heading is left out, so the prompt does not announce material that
    // is not there.
    if (contexts.isEmpty()) {
        return {};
    }
    QString block = QStringLiteral("\nReference Material / Knowledge Base:\n");
    for (const ContextModel& context : contexts) {
        block += QStringLiteral("- ") + context.name + QStringLiteral(" (") + toString(context.type) +
                 QStringLiteral("): ") + context.summary + u'\n';
        // The limit counts UTF-16 units and is exclusive: 499 units are quoted in full, 500 are
        // not quoted at all. Nothing is cut in the middle; a longer text, or a context of another
        // type, is represented by its summary alone.
        if (context.type == ContextType::text && context.content.size() < kContentSnippetLimit) {
            block += QStringLiteral("  Content Snippet: \"") + context.content + QStringLiteral("\"\n");
        }
    }
    return block;
}

}  // namespace

TextEnhancementService::TextEnhancementService(std::shared_ptr<OpenRouterService> gateway)
    : m_gateway(std::move(gateway)) {}

// Takes the prompt and the model by value because the coroutine goes on after its caller's
// expression has ended; the copies live in its own frame.
QCoro::Task<QString> TextEnhancementService::performCompletion(QString prompt, std::optional<QString> model) {
    // This local share keeps the gateway alive until the answer is in, even if the service is
    // destroyed meanwhile. After the wait no member is touched.
    const std::shared_ptr<OpenRouterService> gateway = m_gateway;
    try {
        // A new list for each call, with one system and one user message, so no earlier exchange
        // reaches the model.
        QList<OpenRouterMessageModel> messages;
        messages.append(OpenRouterMessageModel::fromText(
            OpenRouterMessageRoleEnum::system, QStringLiteral("You are a helpful and precise assistant.")));
        messages.append(OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, prompt));
        OpenRouterCompletionOptions options;
        options.temperature = OpenRouterCompletionOptions::kDefaultTemperature;
        // Only an absent model falls back to the default; an id that is present but empty is
        // passed on as it is.
        const QString modelId = model.value_or(QString::fromLatin1(kDefaultModelId));
        // Named locals rather than temporaries: they stay in the coroutine's frame for the whole
        // request, whether sendMessage takes them by value or by reference.
        const std::optional<OpenRouterMessageModel> noCurrentMessage;
        const HttpCancelToken noCancel;
        const OpenRouterCompletionResponseModel response =
            co_await gateway->sendMessage(noCurrentMessage, messages, modelId, options, noCancel);
        // The order matters, as each test guards the next: the list must exist before it is asked
        // for emptiness, and the first choice before its message and content. Only absent content
        // is refused here; an empty string counts as content.
        if (!response.choices || response.choices->isEmpty() || !response.choices->first().message ||
            !response.choices->first().message->content) {
            throw GeneralException(QStringLiteral("Received empty response from AI service"));
        }
        // Further choices are ignored. Trimming drops the line breaks a model may put around its
        // answer, as well as outer whitespace of the text itself.
        co_return response.choices->first().message->content->trimmed();
    } catch (...) {
        // The empty-answer exception thrown above passes here too, so both kinds of failure leave
        // a log line. The plain rethrow keeps the original exception type for the caller.
        logError(kTextToolsLogPrefix + QStringLiteral("Error performing completion: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
}

// The demand to output only the improved text matters, because the answer is handed back as the
// result with nothing but its outer whitespace removed.
QString TextEnhancementService::buildImprovePrompt(const QString& text) {
    return fenced(
        QStringLiteral("You are an expert editor.\nTask: Improve the writing quality of the following "
                       "text.\nInstructions:\n1. Fix any grammar, spelling, or punctuation errors.\n2. "
                       "Improve clarity, flow, and readability.\n3. Enhance vocabulary where "
                       "appropriate, but keep the tone natural.\n4. Do not change the core meaning of "
                       "the message.\n5. Output ONLY the improved text.\n\nText to Improve:\n\"\"\"\n"),
        text);
}

// Orders the head as persona name, description, reference material, then the rules, so that
// "described above" in the first rule points at the persona. With no contexts the rules follow the
// description directly.
QString TextEnhancementService::buildHumanizePrompt(const PersonaModel& persona, const QString& text) {
    const QString head =
        QStringLiteral(
            "You are a professional ghostwriter.\nTask: Rewrite the following text to sound exactly "
            "like a specific persona.\n\nPersona Name: ") +
        persona.name + QStringLiteral("\nPersona Description: ") + persona.description + u'\n' +
        referenceMaterial(persona.contexts) +
        QStringLiteral(
            "\n\nInstructions:\n1. Adopt the vocabulary, sentence structure, and tone of the persona "
            "described "
            "above.\n2. Use the \"Reference Material\" to identify specific domain knowledge, jargon, or "
            "stylistic constraints associated with this persona.\n3. If the persona is casual, use "
            "appropriate "
            "idioms and contractions.\n4. If the persona is formal, use sophisticated vocabulary and "
            "structured "
            "phrasings.\n5. Vary sentence length to create natural \"burstiness\" (a mix of short and long "
            "sentences).\n6. Avoid common AI patterns (e.g., \"In conclusion\", \"delve\", "
            "\"tapestry\").\n7. "
            "The goal is to make this text indistinguishable from something written by this human "
            "persona.\n8. "
            "Output ONLY the rewritten text.\n\nText to Rewrite:\n\"\"\"\n");
    return fenced(head, text);
}

// For percent25 the line reads "Instruction: Shorten the text length by approximately 25% while
// preserving all core information."
QString TextEnhancementService::buildShortenPrompt(const QString& text, ShortenType type) {
    return fenced(
        QStringLiteral("You are an expert editor.\nTask: Shorten the following text.\nInstruction: ") +
            shortenInstruction(type) +
            QStringLiteral("\nDo not include conversational fillers. Output only the shortened "
                           "text.\n\nText:\n\"\"\"\n"),
        text);
}

// Format and length fill items 1 and 2 of the list, and the fixed item 3 follows. Bullet points
// with the medium length ask for a concise list, then for "1 paragraph or 3-5 bullets".
QString TextEnhancementService::buildSummarizePrompt(SummaryFormat format, SummaryLength length,
                                                     const QString& text) {
    return fenced(
        QStringLiteral(
            "You are an expert summarizer.\nTask: Summarize the following text using the \"Chain of "
            "Density\" technique to maximize information density without unnecessary "
            "fluff.\n\nInstructions:\n1. ") +
            summaryFormatInstruction(format) + QStringLiteral("\n2. ") + summaryLengthInstruction(length) +
            QStringLiteral(
                "\n3. Do not include introductory phrases like \"Here is the summary\". just output "
                "the summary directly.\n\nText to summarize:\n\"\"\"\n"),
        text);
}

// The field names "score" and "explanation" are the ones parseHumanizationCheckResponse searches
// for, and the scale's direction, 100 for human and 0 for AI, is the one its threshold relies on.
// Change the wording and the parser together.
QString TextEnhancementService::buildHumanizationCheckPrompt(const QString& text) {
    return fenced(
        QStringLiteral(
            "You are an expert AI text detector and linguistic analyst.\nTask: Analyze the following text "
            "and "
            "determine the likelihood that it was written by an AI vs. a Human.\n\nEvaluate based on:\n- "
            "Perplexity and Burstiness (variance in sentence structure and length).\n- Presence of "
            "\"AI-isms\" "
            "(words like delve, underscore, pivotal, tapestry, etc.).\n- Natural flow and logical "
            "progression.\n\nOutput Format:\nYou must output a strictly valid JSON object with the following "
            "fields:\n{\n  \"score\": <number 0-100, where 100 is \"Definitely Human\" and 0 is \"Definitely "
            "AI\">,\n  \"explanation\": \"<Short 1-sentence explanation of why>\"\n}\n\nText to "
            "Analyze:\n\"\"\"\n"),
        text);
}

QCoro::Task<QString> TextEnhancementService::improve(std::optional<QString> model, QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Improving text"));
    co_return co_await performCompletion(buildImprovePrompt(text), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::humanize(std::optional<QString> model, PersonaModel persona,
                                                      QString text) {
    // The info line leaves the persona's name out; only the debug line below carries it.
    logInfo(kTextToolsLogPrefix + QStringLiteral("Humanizing text for a persona"));
    logDebug(kTextToolsLogPrefix + QStringLiteral("Humanizing text for persona ") + persona.name);
    co_return co_await performCompletion(buildHumanizePrompt(persona, text), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::shorten(std::optional<QString> model, QString text,
                                                     ShortenType type) {
    // Logs the chosen type but not the text, as the other tools do.
    logInfo(kTextToolsLogPrefix + QStringLiteral("Shortening text with type ") + toString(type));
    co_return co_await performCompletion(buildShortenPrompt(text, type), std::move(model));
}

QCoro::Task<QString> TextEnhancementService::summarize(SummaryFormat format, SummaryLength length,
                                                       std::optional<QString> model, QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Summarizing text with format ") + toString(format) +
            QStringLiteral(" and length ") + toString(length));
    co_return co_await performCompletion(buildSummarizePrompt(format, length, text), std::move(model));
}

QCoro::Task<HumanizationResult> TextEnhancementService::checkHumanization(std::optional<QString> model,
                                                                          QString text) {
    logInfo(kTextToolsLogPrefix + QStringLiteral("Checking humanization"));
    const QString answer = co_await performCompletion(buildHumanizationCheckPrompt(text), std::move(model));
    co_return parseHumanizationCheckResponse(answer);
}

// Searches the answer with two patterns instead of parsing it as JSON, so words or code fences
// around the object do no harm. An answer such as: Sure! {"score": 72, "explanation": "Varied."}
// gives 72, not likely AI, and "Varied.".
HumanizationResult TextEnhancementService::parseHumanizationCheckResponse(const QString& answer) {
    const qsizetype open = answer.indexOf(u'{');
    const qsizetype close = answer.lastIndexOf(u'}');
    // The answer itself may quote the user's text, so the log lines below leave it out.
    if (open < 0 || close < 0) {
        logWarning(kTextToolsLogPrefix + QStringLiteral("No JSON object in the humanization check's answer"));
        // No object at all is reported as likely AI with the neutral score 50; the flag is set by
        // hand here and not derived from the score.
        return {.score = kUnreadScore,
                .isLikelyAI = true,
                .explanation = QStringLiteral("Failed to parse analysis result.")};
    }
    // A "}" right before the first "{" leaves an empty text to read; one further ahead leaves none at all.
    if (close + 1 < open) {
        logError(kTextToolsLogPrefix + QStringLiteral("Error parsing humanization check: the last \"}\" "
                                                      "stands before the first \"{\""));
        return {.score = 0, .isLikelyAI = true, .explanation = QStringLiteral("Error analyzing text.")};
    }
    // Both braces are included. For "}{" the positions are close 0 and open 1, so the length is 0
    // and the text empty; both patterns then miss and the defaults below apply.
    const QString object = answer.mid(open, close + 1 - open);
    // Compiled once and kept for later calls. The pattern takes whole digits only: 85.9 reads as
    // 85, while -5 or a number in quotes does not match and leaves the score at 50.
    static const QRegularExpression scorePattern(QStringLiteral(R"re("score":\s*(\d+))re"));
    static const QRegularExpression explanationPattern(QStringLiteral(R"re("explanation":\s*"(.*?)")re"));
    const QRegularExpressionMatch score = scorePattern.match(object);
    int value = kUnreadScore;
    if (score.hasMatch()) {
        // Digits too many for a number still mean far above the top of the scale.
        bool parsed = false;
        const qlonglong read = score.captured(1).toLongLong(&parsed);
        // Clamping comes before the narrowing to int, so 5000000000 becomes 100 and cannot
        // overflow. A score of 150 becomes 100 as well.
        value = parsed ? int(std::clamp<qlonglong>(read, kMinScore, kMaxScore)) : kMaxScore;
    }
    const QRegularExpressionMatch explanation = explanationPattern.match(object);
    // The comparison is strict: 49 is likely AI, 50 is not. An object without a score therefore
    // ends at 50 and not likely AI, unlike an answer without any object.
    return HumanizationResult{
        .score = value,
        .isLikelyAI = value < kLikelyHumanScore,
        .explanation =
            explanation.hasMatch() ? explanation.captured(1) : QStringLiteral("Could not parse explanation."),
    };
}
