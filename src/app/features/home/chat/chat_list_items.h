#pragma once

#include "data/models/unified_chat_message_model.h"
#include "features/home/chat/research/research_progress_widget.h"

#include <QList>

#include <optional>

/// What the chat list shows for each message: a bubble, a research run's timeline, the live research
/// card, or nothing.
class ChatListItems {
public:
    enum class Kind { hidden, bubble, timeline, progress };

    struct Item {
        Kind kind = Kind::hidden;
        /// The message's place in the list.
        qsizetype index = 0;
        /// For a timeline: the places of the run's messages, in list order.
        QList<qsizetype> sessionIndices{};

        bool operator==(const Item&) const = default;
    };

    /// One item per message, in list order.
    static QList<Item> decide(const QList<UnifiedChatMessageModel>& messages);

    /// The places of the messages of the run that the research event at `index` belongs to.
    static QList<qsizetype> researchSessionIndices(const QList<UnifiedChatMessageModel>& messages,
                                                   qsizetype index);

    /// The live card's inputs: each key from the engine's newest copy `live` of the progress message, else
    /// from the list's own copy `own`, else its default.
    static ResearchProgressWidget::Inputs progressInputs(const UnifiedChatMessageModel& own,
                                                         const std::optional<UnifiedChatMessageModel>& live);

    /// Whether `eventType` names an event of a research run outside the fixed set.
    static bool isLeftoverResearchEventType(const QString& eventType);
};
