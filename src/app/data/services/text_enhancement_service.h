#pragma once

#include "data/models/humanization_result.h"
#include "data/models/persona_model.h"
#include "data/models/shorten_type.h"
#include "data/models/summary_format.h"
#include "data/models/summary_length.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class OpenRouterService;

/// The AI text tools: improve, humanize in a persona's voice, shorten, summarize, and a check of how
/// human a text reads. Each is one chat completion through the gateway at temperature 0.7, by `model`
/// or "openai/gpt-4o-mini" when none is given. Keeps no state between calls.
class TextEnhancementService {
public:
    static constexpr char kDefaultModelId[] = "openai/gpt-4o-mini";

    explicit TextEnhancementService(std::shared_ptr<OpenRouterService> gateway);

    /// The improved text. Throws the gateway's failure, or GeneralException "Received empty response
    /// from AI service" for an answer without content.
    QCoro::Task<QString> improve(std::optional<QString> model, QString text);
    /// The text in `persona`'s voice. Throws as improve does.
    QCoro::Task<QString> humanize(std::optional<QString> model, PersonaModel persona, QString text);
    /// The shortened text. Throws as improve does.
    QCoro::Task<QString> shorten(std::optional<QString> model, QString text, ShortenType type);
    /// The summary. Throws as improve does.
    QCoro::Task<QString> summarize(SummaryFormat format, SummaryLength length, std::optional<QString> model,
                                   QString text);
    /// The model's judgement, or a stand-in verdict for an answer that cannot be read. Throws as improve
    /// does.
    QCoro::Task<HumanizationResult> checkHumanization(std::optional<QString> model, QString text);

    /// Reads the check's answer from the part between the first "{" and the last "}": "score" clamped to
    /// 0–100 (50 without one) and "explanation" ("Could not parse explanation." without one). Without such
    /// a part: 50, likely AI, "Failed to parse analysis result."; with the last "}" well before the first
    /// "{": 0, likely AI, "Error analyzing text.".
    static HumanizationResult parseHumanizationCheckResponse(const QString& answer);

private:
    /// The prompts of the five tools: a fixed head, then `text` exactly as given between two lines of
    /// three double quotes.
    static QString buildImprovePrompt(const QString& text);
    static QString buildHumanizePrompt(const PersonaModel& persona, const QString& text);
    static QString buildShortenPrompt(const QString& text, ShortenType type);
    static QString buildSummarizePrompt(SummaryFormat format, SummaryLength length, const QString& text);
    static QString buildHumanizationCheckPrompt(const QString& text);

    static constexpr int kMinScore = 0;
    static constexpr int kMaxScore = 100;
    /// The score of an answer that gives none.
    static constexpr int kUnreadScore = 50;
    /// A score below this reads as likely written by an AI.
    static constexpr int kLikelyHumanScore = 50;

    QCoro::Task<QString> performCompletion(QString prompt, std::optional<QString> model);

    std::shared_ptr<OpenRouterService> m_gateway;
};
