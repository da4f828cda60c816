/*
 * Paints a chat bubble's card as a soft shadow, a fill and a thin border, and holds the layout
 * that takes the bubble's lines. The layout margins and the painted rectangle both reserve
 * kShadow, so the two must change together.
 */
#include "features/home/chat/chat_bubble_card.h"

#include "features/home/chat/chat_bubble_style.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCardPaddingX = 14;
constexpr int kCardPaddingY = 12;
constexpr int kCardLineGap = 6;

}  // namespace

ChatBubbleCard::ChatBubbleCard(bool isMine, QWidget* parent) : QWidget(parent), m_isMine(isMine) {
    setObjectName(QStringLiteral("chatBubbleCard"));
    m_lines = new QVBoxLayout(this);
    m_lines->setContentsMargins(kCardPaddingX + kShadow, kCardPaddingY + kShadow, kCardPaddingX + kShadow,
                                kCardPaddingY + kShadow);
    m_lines->setSpacing(kCardLineGap);
}

QColor ChatBubbleCard::fill() const {
    return ChatBubbleStyle::cardFill(this, m_isMine);
}

void ChatBubbleCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 1, -kShadow, -kShadow - 1);
    const QColor shadow = ZunoContextExtension::theme(this).cardShadowColor;
    painter.setPen(Qt::NoPen);
    // Goes from the largest outline inwards, so the 5% layers pile up towards the card. Step 3
    // reaches 1 px above the card but 5 px below it, which makes the shadow fall downwards.
    for (int step = kShadow; step >= 1; --step) {
        QColor layer = shadow;
        layer.setAlphaF(0.05f);
        painter.setBrush(layer);
        painter.drawRoundedRect(card.adjusted(-step, -step + 2, step, step + 2), kRadius + step,
                                kRadius + step);
    }
    painter.setPen(QPen(ChatBubbleStyle::cardBorder(this), 1));
    painter.setBrush(fill());
    // The half pixel inset keeps the 1 px border inside the card's edge.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
