/*
 * Decides which event types make a message part of a research run and supplies the stages a run
 * starts with. Both checks go by the one list in eventTypes(), so a type added there is recognised
 * by both.
 */
#include "features/home/chat/research/research_vocabulary.h"

namespace ResearchVocabulary {

const QStringList& eventTypes() {
    // Built on the first call and shared afterwards, which is why callers get a const reference.
    static const QStringList types{
        QStringLiteral("session_start"),
        QStringLiteral("classification_start"),
        QStringLiteral("classification_complete"),
        QStringLiteral("confidence_evaluation"),
        QStringLiteral("confidence_update"),
        QStringLiteral("source_discovery"),
        QStringLiteral("content_analysis"),
        QStringLiteral("source_analysis"),
        QStringLiteral("strategy_adjustment"),
        QStringLiteral("strategy_change"),
        QStringLiteral("research_planning"),
        QStringLiteral("ai_evaluation_start"),
        QStringLiteral("reward_evaluation_start"),
        QStringLiteral("knowledge_graph_update"),
        QStringLiteral("research_complete"),
        QStringLiteral("final_summary"),
        QStringLiteral("error"),
    };
    return types;
}

bool isResearchEventType(const QString& eventType) {
    // An exact, case-sensitive search through the list: "error" matches, "Error" and an empty
    // string do not.
    return eventTypes().contains(eventType);
}

bool isResearchEvent(const std::optional<QJsonObject>& metadata) {
    if (!metadata) {
        return false;
    }
    // A missing key yields an undefined value, which fails isString() just as a number or null
    // does, so such metadata is simply not a research event.
    const QJsonValue type = metadata->value(QLatin1String(kEventType));
    return type.isString() && isResearchEventType(type.toString());
}

ResearchStages defaultStages() {
    // Each call returns a list of its own, so marking a stage done in one run leaves other runs
    // untouched.
    return {{QStringLiteral("Planning"), false},
            {QStringLiteral("Classification"), false},
            {QStringLiteral("Source Discovery"), false},
            {QStringLiteral("Content Analysis"), false},
            {QStringLiteral("Strategy Adjustment"), false},
            {QStringLiteral("Final Report"), false}};
}

}  // namespace ResearchVocabulary
