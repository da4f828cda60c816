/*
 * Turns a list of chat messages into one display decision per message, and gathers the values the
 * live research card shows. decide() classifies each message from its metadata and content in one
 * pass, and calls researchSessionIndices() where a stretch of research events ends.
 * progressInputs() stands apart from that pass: it merges two copies of one progress message key
 * by key. The functions keep no state between calls, so a result depends on the arguments alone.
 */
#include "features/home/chat/chat_list_items.h"

#include "features/home/chat/research/research_vocabulary.h"

#include <QJsonArray>

namespace {

using namespace ResearchVocabulary;

QJsonObject metadataOf(const UnifiedChatMessageModel& message) {
    return message.metadata.value_or(QJsonObject());
}

// A missing id and a null id both give nullopt, so two messages without an id compare as equal in
// decide(). An id that is not a string is turned into text, so the number 7 matches the string
// "7".
std::optional<QString> sessionIdOf(const UnifiedChatMessageModel& message) {
    const QJsonValue id = metadataOf(message).value(QLatin1String(kSessionId));
    if (id.isUndefined() || id.isNull()) {
        return std::nullopt;
    }
    return id.isString() ? id.toString() : id.toVariant().toString();
}

// Strict on purpose of the comparison: a missing key, the string "true" and the number 1 all count
// as not true.
bool isTrue(const QJsonObject& metadata, const char* key) {
    return metadata.value(QLatin1String(key)) == QJsonValue(true);
}

// The value of `key` from the live copy, else from the list's own copy; undefined when neither has it.
QJsonValue progressValue(const QJsonObject* live, const QJsonObject& own, const char* key) {
    // Presence decides, not content: a key the live copy holds with a null value still wins over
    // the list's own value.
    if (live && live->contains(QLatin1String(key))) {
        return live->value(QLatin1String(key));
    }
    return own.value(QLatin1String(key));
}

bool isProgressPlaceholder(const UnifiedChatMessageModel& message) {
    return message.content == QLatin1String(kProgressContent);
}

}  // namespace

bool ChatListItems::isLeftoverResearchEventType(const QString& eventType) {
    static const QStringList words{QStringLiteral("research"),       QStringLiteral("source"),
                                   QStringLiteral("confidence"),     QStringLiteral("strategy"),
                                   QStringLiteral("classification"), QStringLiteral("planning"),
                                   QStringLiteral("analysis")};
    // Matches a word anywhere in the type and minds the case: "web_source_found" matches through
    // "source", while "Source" does not.
    return std::any_of(words.begin(), words.end(),
                       [&](const QString& word) { return eventType.contains(word); });
}

QList<qsizetype> ChatListItems::researchSessionIndices(const QList<UnifiedChatMessageModel>& messages,
                                                       qsizetype index) {
    QList<qsizetype> indices;
    // With an id the run is gathered from the whole list, even when other messages lie between its
    // events. Messages that share the id without being research events are taken too; the
    // timeline's processMessages() drops those later. `index` has to lie inside the list.
    if (const std::optional<QString> session = sessionIdOf(messages.at(index))) {
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (sessionIdOf(messages.at(i)) == session) {
                indices.append(i);
            }
        }
        return indices;
    }
    // Without an id, adjacency defines the run: it grows both ways from `index` while the
    // neighbour is a research event. With events at 3, 4 and 5 and index 5, `first` moves down to
    // 3, `last` stays at 5, and the result is 3, 4, 5.
    qsizetype first = index;
    while (first > 0 && isResearchEvent(messages.at(first - 1).metadata)) {
        --first;
    }
    qsizetype last = index;
    while (last + 1 < messages.size() && isResearchEvent(messages.at(last + 1).metadata)) {
        ++last;
    }
    for (qsizetype i = first; i <= last; ++i) {
        indices.append(i);
    }
    return indices;
}

QList<ChatListItems::Item> ChatListItems::decide(const QList<UnifiedChatMessageModel>& messages) {
    // Looked up before the loop because the summary may come later in the list than the messages
    // it hides.
    const bool hasFinalSummary =
        std::any_of(messages.begin(), messages.end(),
                    [](const UnifiedChatMessageModel& m) { return isTrue(metadataOf(m), kIsFinalSummary); });
    QList<Item> items;
    items.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const UnifiedChatMessageModel& message = messages.at(i);
        const QJsonObject metadata = metadataOf(message);
        Item item;
        item.index = i;
        if (isResearchEvent(message.metadata)) {
            // The timeline sits at the last of several adjacent events with equal session ids; the
            // earlier ones keep the default kind, hidden. Events with sessions A, A, B therefore
            // give hidden, timeline, timeline.
            const bool runGoesOn = i + 1 < messages.size() && isResearchEvent(messages.at(i + 1).metadata) &&
                                   sessionIdOf(messages.at(i + 1)) == sessionIdOf(message);
            if (!runGoesOn) {
                item.kind = Kind::timeline;
                item.sessionIndices = researchSessionIndices(messages, i);
            }
        } else if (isProgressPlaceholder(message)) {
            item.kind = isTrue(metadata, kResearchCompleted) ? Kind::hidden : Kind::progress;
        } else {
            const QJsonValue eventType = metadata.value(QLatin1String(kEventType));
            // The summary itself is exempt, since its own event type may contain one of the words.
            // While the list has no final summary, leftover messages stay visible as bubbles.
            const bool leftover = eventType.isString() && isLeftoverResearchEventType(eventType.toString()) &&
                                  !isTrue(metadata, kIsFinalSummary);
            item.kind = leftover && hasFinalSummary ? Kind::hidden : Kind::bubble;
        }
        items.append(item);
    }
    return items;
}

ResearchProgressWidget::Inputs ChatListItems::progressInputs(
    const UnifiedChatMessageModel& own, const std::optional<UnifiedChatMessageModel>& live) {
    const QJsonObject ownMetadata = metadataOf(own);
    const QJsonObject liveMetadata = live ? metadataOf(*live) : QJsonObject();
    // Null when there is no live copy, which sends progressValue() straight to the list's own
    // metadata.
    const QJsonObject* fromLive = live ? &liveMetadata : nullptr;
    ResearchProgressWidget::Inputs inputs;

    const QJsonValue stages = progressValue(fromLive, ownMetadata, kResearchStages);
    // A value that is no object leaves the stages that Inputs starts with.
    if (stages.isObject()) {
        // A JSON object keeps no order of its own: the known stages come in their run order, others after
        // them by name.
        inputs.researchStages.clear();
        // take() removes each known stage from this copy, so the second loop meets just the
        // remaining ones and no stage is added twice.
        QJsonObject map = stages.toObject();
        for (const auto& [name, done] : defaultStages()) {
            Q_UNUSED(done);
            if (map.contains(name)) {
                inputs.researchStages.append({name, map.take(name).toBool()});
            }
        }
        for (auto it = map.begin(); it != map.end(); ++it) {
            inputs.researchStages.append({it.key(), it.value().toBool()});
        }
    }
    inputs.discoveredSources = progressValue(fromLive, ownMetadata, kDiscoveredSources).toInt(0);

    // Remembers which copy the steps came from, because a step without a string title becomes an
    // empty title for the live copy but "Step" for the list's own. A value that is no array yields
    // no titles.
    const bool stepsFromLive = fromLive && liveMetadata.contains(QLatin1String(kSteps));
    const QJsonValue steps = progressValue(fromLive, ownMetadata, kSteps);
    for (const QJsonValue& step : steps.toArray()) {
        const QJsonValue title = step.toObject().value(u"title");
        inputs.stepTitles.append(title.isString() ? title.toString()
                                                  : (stepsFromLive ? QString() : QStringLiteral("Step")));
    }
    // Falls back to -1, not 0, because 0 is itself a valid index.
    inputs.currentStepIndex = progressValue(fromLive, ownMetadata, kCurrentStepIndex).toInt(-1);
    // From here on the live copy alone is read. Without one, liveMetadata is empty, so both flags
    // are false and the fields below keep their defaults.
    inputs.isCompleted = isTrue(liveMetadata, kResearchCompleted);
    inputs.isActive = isTrue(liveMetadata, kIsResearchActive);

    const QJsonValue sources = liveMetadata.value(QLatin1String(kDiscoveredSourcesList));
    if (sources.isArray()) {
        inputs.discoveredSourcesList = sources.toArray();
    }
    const QJsonValue title = liveMetadata.value(QLatin1String(kCurrentStepTitle));
    if (title.isString()) {
        inputs.currentStepTitle = title.toString();
    }
    const QJsonValue content = liveMetadata.value(QLatin1String(kCurrentStepContent));
    if (content.isString()) {
        inputs.currentStepContent = content.toString();
    }
    const QJsonValue response = liveMetadata.value(QLatin1String(kWebsocketRawResponse));
    if (response.isObject()) {
        inputs.websocketRawResponse = response.toObject();
    }
    return inputs;
}
