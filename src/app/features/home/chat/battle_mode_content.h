#pragma once

#include "data/models/battle_vote_result.h"

#include <QWidget>

#include <functional>

struct UnifiedChatMessageModel;

/// The body of a comparison message: while loading a "Battle Mode" header; then the header of the kind,
/// the two answers and, for a blind battle, the four votes before and the result after the vote. A
/// side-by-side comparison shows the names from the start and takes no vote; a battle with a failed
/// answer takes none either, as the engine refuses it.
class BattleModeContent final : public QWidget {
    Q_OBJECT

public:
    using VoteHandler = std::function<void(BattleVoteResult)>;

    BattleModeContent(const UnifiedChatMessageModel& message, VoteHandler onVote, QWidget* parent = nullptr);

    /// The result line for a stored vote name, "No vote recorded" for anything else.
    static QString resultText(const UnifiedChatMessageModel& message);
};
