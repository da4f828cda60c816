#pragma once

#include "features/home/chat/chat_bubble.h"
#include "features/home/chat/chat_bubble_card.h"

#include <optional>

/// How far below its drawn card edge a bubble's action row starts, or nullopt for a bubble without one.
inline std::optional<int> actionRowGap(const ChatBubble* bubble) {
    const QWidget* card = bubble->findChild<ChatBubbleCard*>();
    const QWidget* actions = bubble->findChild<QWidget*>(QStringLiteral("chatBubbleActions"));
    if (!card || !actions) {
        return std::nullopt;
    }
    // The card is drawn inside the room it keeps for its shadow, one pixel higher.
    const int drawnBottom = card->geometry().bottom() - ChatBubbleCard::kShadow - 1;
    return actions->geometry().top() - drawnBottom - 1;
}

/// The most an action row may stand below its card: the room the card keeps for its shadow.
inline constexpr int kActionRowMostGap = ChatBubbleCard::kShadow + 1;
