/*
 * Shows one answer of a comparison as a bordered card: a top row with a pill, and the answer as
 * Markdown below it. The constructor builds the children once from the given content, and
 * paintEvent draws the background and border behind them. What the pill says depends on whether
 * the card is open, so the caller decides when a model's name becomes visible.
 */
#include "features/home/chat/battle_response_card.h"

#include "features/home/chat/chat_bubble_style.h"
#include "features/home/chat/chat_fit_label.h"
#include "shared/widgets/markdown_view.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCardPadding = 12;
constexpr int kCardGap = 12;

// A rounded pill holding one short text.
class BattlePill final : public QWidget {
public:
    BattlePill(QWidget* content, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 3, 10, 3);
        // Adding the content to this layout also makes the pill its parent, although it was
        // created as a child of the card.
        layout->addWidget(content);
        // The pill may shrink but does not grow past its size hint, and its height stays at the
        // hint.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        painter.setBrush(withOpacity(colors.primary, 0.18));
        // A radius of half the height gives round ends whatever the font size.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }
};

}  // namespace

BattleResponseCard::BattleResponseCard(const Content& content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    setObjectName(QStringLiteral("battleResponse") + content.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QColor text = ZunoContextExtension::colorScheme(parent).onSurface;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kCardGap);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    QFont pillFont = ZunoContextExtension::font(parent, ZunoContextExtension::textTheme(parent).labelMedium);
    pillFont.setWeight(QFont::DemiBold);
    // There are three cases. A closed card shows "Response A" or "Response B", an open one with a
    // name shows that name, and an open one without a name leaves the row empty. The trophy
    // belongs to the second case, so a winner without a name gets none.
    if (!content.isOpen) {
        auto* label = new QLabel(QStringLiteral("Response ") + content.label, this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("responseLabel"));
        label->setFont(pillFont);
        top->addWidget(new BattlePill(label, this));
    } else if (content.modelName) {
        auto* name = new ChatFitLabel(*content.modelName, this);
        name->setObjectName(QStringLiteral("modelName"));
        name->setFont(pillFont);
        name->setColor(text);
        top->addWidget(new BattlePill(name, this), 1);
        if (content.isWinner) {
            auto* trophy = new QLabel(QStringLiteral("\U0001F3C6"), this);
            trophy->setTextFormat(Qt::PlainText);
            trophy->setObjectName(QStringLiteral("winnerTrophy"));
            QFont emoji(QStringLiteral("Noto Color Emoji"));
            emoji.setPixelSize(16);
            trophy->setFont(emoji);
            top->addWidget(trophy);
        }
    }
    // Takes up the spare width, so the pill and trophy stay at the left.
    top->addStretch();
    column->addLayout(top);

    auto* answer = new MarkdownView(this);
    answer->setObjectName(QStringLiteral("battleAnswer"));
    answer->setMarkdownText(content.answer);
    // A failed answer keeps its text and is told apart by the error colour.
    if (content.failed) {
        answer->setTextColor(ChatBubbleStyle::errorRed(parent));
    }
    answer->setMinimumHeight(kMinimumAnswerHeight);
    column->addWidget(answer);
}

// Reads the colours at each paint, so a repaint is enough to bring in new ones for the fill and
// border.
void BattleResponseCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const bool winner = showsWinnerBorder();
    const double border = winner ? 2 : 1;
    painter.setPen(
        QPen(winner ? ChatBubbleStyle::winnerGreen(this) : withOpacity(colors.outline, 0.3), border));
    painter.setBrush(ChatBubbleStyle::answerCardFill(this));
    // The pen is centred on the outline, so the rectangle is inset by half its width: 1 for the
    // winner's border of 2, and 0.5 for the plain border of 1. Without this the outer half of the
    // stroke would be clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2),
                            kCorner, kCorner);
}
