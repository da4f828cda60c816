/*
 * Shows a message in a fixed-size white card with its length, edit and remove controls and a tag,
 * and reports taps through the two callbacks without changing the message itself. The outer scroll
 * area moves the card sideways when room is short; an inner one scrolls the wrapped text. The card
 * paints the text box and the tag's pill behind its children, from pointers the constructor hands
 * it. setMessage refreshes the texts, and applyTheme the fonts and colours.
 */
#include "features/home/widgets/system_message_preview_widget.h"

#include "core/helpers/log_helper.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The card is white in both themes, so its texts carry fixed dark colours.
const QColor kPreviewCardInk(0x20, 0x22, 0x26);
const QColor kPreviewCardMuted(0x6B, 0x70, 0x78);
const QColor kPreviewTextBox(0xF1, 0xF2, 0xF4);
constexpr double kSystemMessageCardRadius = 12;

// The theme's primary is light in the dark theme, so the tag takes the indigo of the extra colours.
QColor tagColor(const QWidget* context) {
    // Without the extension the tag uses the card's ink, which is dark enough to read on white.
    const ColorsExtension* extras = ZunoContextExtension::colorExtension(context);
    return extras ? extras->indigo : kPreviewCardInk;
}

QString characterCountText(const QString& message) {
    // Counts UTF-16 units, so "hi" followed by an emoji outside the basic plane shows 4
    // characters.
    return QString::number(message.size()) + QStringLiteral(" characters");
}

}  // namespace

/// The white card itself, with the grey box behind the text and the tag's pill.
class SystemMessagePreviewWidget::Card : public QWidget {
public:
    using QWidget::QWidget;
    // Both pointers must be set before the first paint, because paintEvent dereferences them. They
    // must be direct children of the card, so that their geometry is in its coordinates.
    QWidget* textBox = nullptr;
    QLabel* tag = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), kSystemMessageCardRadius, kSystemMessageCardRadius);
        // Painted from back to front: card, text box, pill. The labels and the scroll area lie
        // above and leave their backgrounds unfilled.
        painter.setBrush(kPreviewTextBox);
        painter.drawRoundedRect(QRectF(textBox->geometry()), 6, 6);
        // Read at each paint, so a repaint is enough to follow a theme change.
        QColor pill = tagColor(this);
        pill.setAlphaF(0.15f);
        painter.setBrush(pill);
        painter.drawRoundedRect(QRectF(tag->geometry()), 4, 4);
    }
};

SystemMessagePreviewWidget::SystemMessagePreviewWidget(QString message, std::function<void()> onRemove,
                                                       std::function<void()> onEdit, QWidget* parent)
    : ZunoWidget(parent), m_message(std::move(message)) {
    setObjectName(QStringLiteral("systemMessagePreview"));
    setFixedHeight(kHeight);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QScrollArea(this);
    row->setObjectName(QStringLiteral("systemMessagePreviewRow"));
    row->setFrameShape(QFrame::NoFrame);
    row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card keeps its fixed width, so a narrower row scrolls it instead of squeezing it.
    row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    row->setFocusPolicy(Qt::NoFocus);
    row->viewport()->setAutoFillBackground(false);
    outer->addWidget(row);

    // Created without a parent; setWidget below takes ownership.
    m_card = new Card;
    m_card->setObjectName(QStringLiteral("systemMessagePreviewCard"));
    m_card->setFixedSize(kCardWidth, kHeight);
    row->setWidget(m_card);
    // Has to follow setWidget. A filled background would show as square corners behind the rounded
    // card.
    m_card->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_count = new QLabel(characterCountText(m_message), m_card);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setObjectName(QStringLiteral("systemMessageCharacterCount"));
    // The stretch gives the count the spare width and pushes both icons to the right.
    top->addWidget(m_count, 1);
    ZunoSVGIcon::Options edit;
    edit.size = 16;
    edit.glyph = ZunoGlyph::textFields;
    edit.color = kPreviewCardMuted;
    edit.cursor = Qt::PointingHandCursor;
    edit.onTap = std::move(onEdit);
    auto* editIcon = new ZunoSVGIcon(edit, m_card);
    editIcon->setObjectName(QStringLiteral("systemMessageEdit"));
    editIcon->setToolTip(QStringLiteral("Edit"));
    top->addWidget(editIcon);
    ZunoSVGIcon::Options remove;
    remove.size = 16;
    remove.glyph = ZunoGlyph::close;
    remove.color = kPreviewCardMuted;
    remove.cursor = Qt::PointingHandCursor;
    // Logs the tap and accepts an empty onRemove; onEdit is handed to its icon as it is.
    remove.onTap = [onRemove = std::move(onRemove)] {
        logDebug(QStringLiteral("SystemMessagePreviewWidget: Remove button tapped"));
        if (onRemove) {
            onRemove();
        }
    };
    auto* removeIcon = new ZunoSVGIcon(remove, m_card);
    removeIcon->setObjectName(QStringLiteral("systemMessageRemove"));
    removeIcon->setToolTip(QStringLiteral("Remove"));
    top->addWidget(removeIcon);
    column->addLayout(top);

    m_textScroll = new QScrollArea(m_card);
    m_textScroll->setObjectName(QStringLiteral("systemMessageTextBox"));
    m_textScroll->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, wraps there and grows downwards, so vertical scrolling
    // is enough.
    m_textScroll->setWidgetResizable(true);
    m_textScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A preview: the whole message is read and scrolled in the editor Edit opens.
    m_textScroll->setFocusPolicy(Qt::NoFocus);
    m_textScroll->viewport()->setAutoFillBackground(false);
    m_text = new QLabel(m_message);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("systemMessageText"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setContentsMargins(8, 6, 8, 6);
    m_textScroll->setWidget(m_text);
    // After setWidget, which turns the background filling on.
    m_text->setAutoFillBackground(false);
    column->addWidget(m_textScroll, 1);
    m_card->textBox = m_textScroll;

    m_tag = new QLabel(QStringLiteral("SYSTEM"), m_card);
    m_tag->setTextFormat(Qt::PlainText);
    m_tag->setObjectName(QStringLiteral("systemMessageTag"));
    m_tag->setContentsMargins(6, 1, 6, 1);
    column->addWidget(m_tag, 0, Qt::AlignLeft);
    m_card->tag = m_tag;
    // Last, since it uses the three labels and the card.
    applyTheme();
}

void SystemMessagePreviewWidget::setMessage(const QString& message) {
    if (message == m_message) {
        return;
    }
    m_message = message;
    // The count and the shown text both derive from m_message and have to change with it.
    m_count->setText(characterCountText(m_message));
    m_text->setText(m_message);
}

void SystemMessagePreviewWidget::applyTheme() {
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_count->setFont(ZunoContextExtension::font(this, text.labelSmall.withWeight(600)));
    setLabelTextColor(m_count, kPreviewCardMuted);
    m_text->setFont(ZunoContextExtension::font(this, text.bodySmall));
    setLabelTextColor(m_text, kPreviewCardInk);
    m_tag->setFont(ZunoContextExtension::font(this, text.labelSmall.withWeight(700).withSize(9)));
    setLabelTextColor(m_tag, tagColor(this));
    // The labels repaint themselves, but the pill is painted by the card and takes its colour from
    // the theme.
    m_card->update();
}
