/*
 * Builds and runs one chat card that can be dragged open to the left. The constructor makes the
 * labels and icons once, on a face widget lying over a delete icon; applyTheme then fills in
 * texts, fonts and colours and can run again over the same widgets. The mouse handlers share the
 * drag offset: they change it through setOffset, which places the face, and paintEvent colours the
 * space uncovered. The uncut name and preview are kept apart from their labels, because elideTexts
 * cuts them again whenever the width changes.
 */
#include "features/favorite/widgets/chat_history_list_item.h"

#include "data/services/attachment_display_service.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "l10n/app_localizations.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/kit_texts.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/attachment_thumbnail_list.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QGlyphRun>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kCardRadius = 12;
constexpr int kCardMarginX = 16;
constexpr int kCardMarginY = 6;
// Pixels the pointer must exceed before a press turns into a drag or is left to the list; smaller
// movements still count as a tap.
constexpr int kDragSlop = 6;

// Qt style sheets read the alpha first, as in #ff000000 for opaque black, so translucent theme
// colours keep their opacity.
QString colorCss(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// Plain text is set because chat names and messages may hold markup, which a label would otherwise
// detect and render.
QLabel* historyCardLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// `text` laid out at `width` in `font`, cut after `lines` lines with an ellipsis.
QString elideToLines(const QString& text, const QFont& font, int width, int lines) {
    // A label without a width offers nothing to fit the text to, so the text passes uncut.
    if (width <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < lines; ++line) {
        QTextLine textLine = layout.createLine();
        // The text ran out before the line limit, so it fits whole. With a limit of two, a text of
        // one line leaves here on the second turn.
        if (!textLine.isValid()) {
            layout.endLayout();
            return text;
        }
        textLine.setLineWidth(width);
        const QString part = text.mid(textLine.textStart(), textLine.textLength());
        // Only the last permitted line can be cut, and only if text remains after it. If the
        // second line covers characters 40 to 79 of 90, then 80 < 90 and everything from character
        // 40 on is elided to one width.
        if (line == lines - 1 && textLine.textStart() + textLine.textLength() < text.size()) {
            shown += QFontMetrics(font).elidedText(text.mid(textLine.textStart()), Qt::ElideRight, width);
            layout.endLayout();
            return shown;
        }
        shown += part;
    }
    layout.endLayout();
    return shown;
}

// Whether `text` shows in `font`, with its fallbacks, without a missing-glyph box.
bool drawsEveryGlyph(const QString& text, const QFont& font) {
    // The single line gets no width, so it takes the whole text and no letter escapes the check by
    // wrapping.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyph index 0 stands for a missing glyph in a font. Text without glyph runs passes, since
    // there is nothing it fails to draw.
    return std::none_of(runs.begin(), runs.end(),
                        [](const QGlyphRun& run) { return run.glyphIndexes().contains(0); });
}

}  // namespace

// Both the face's painting and applyTheme ask here instead of storing colours, so the two stay in
// step and follow the theme found at `context`.
PrivacyColors PrivacyColors::of(bool isPrivate, const QWidget* context) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
    PrivacyColors colors;
    colors.accent = scheme.primary;
    if (isPrivate) {
        colors.nameColor = scheme.primary;
        colors.nameWeight = 600;
        colors.badgeForeground = scheme.primary;
        // Badge fill and border are the primary colour at 10 and 30 percent opacity, set on copies
        // so that the scheme's own colour stays opaque for the name and card border.
        QColor tint = scheme.primary;
        tint.setAlphaF(0.1f);
        colors.badgeBackground = tint;
        QColor border = scheme.primary;
        border.setAlphaF(0.3f);
        colors.badgeBorder = border;
        colors.cardBorder = scheme.primary;
        colors.cardBorderWidth = 1.5;
        colors.elevation = 4;
        colors.gradient = true;
    } else {
        colors.nameColor = scheme.onSurface;
        colors.nameWeight = 500;
        colors.badgeForeground = scheme.onSurfaceVariant;
        colors.badgeBackground = scheme.surface;
        colors.badgeBorder = scheme.outlineVariant;
        colors.cardBorder = scheme.outlineVariant;
        colors.cardBorderWidth = 0.5;
        colors.elevation = 1;
        colors.gradient = false;
    }
    return colors;
}

// The card itself, which slides over the delete background.
class ChatHistoryListItem::Face : public QWidget {
public:
    Face(bool isPrivate, QWidget* parent) : QWidget(parent), m_private(isPrivate) {
        setObjectName(QStringLiteral("chatCardFace"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const PrivacyColors colors = PrivacyColors::of(m_private, this);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel on each side leaves room for the border stroke, and the bottom gives up
        // another half pixel per elevation step for the shadow: 3 pixels in all at elevation 4,
        // 1.5 at elevation 1.
        const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1 - colors.elevation * 0.5);
        // A soft shadow below the card, deeper for a raised one.
        for (int step = colors.elevation; step > 0; --step) {
            QColor shadow = scheme.shadow.isValid() ? scheme.shadow : QColor(Qt::black);
            shadow.setAlphaF(0.06f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            // At elevation 4 the layers lie 2, 1.5, 1 and 0.5 pixels down. They overlap, so their
            // faint tones add up to the darkest shade right at the card's edge.
            painter.drawRoundedRect(card.translated(0, step * 0.5), kCardRadius, kCardRadius);
        }
        QPainterPath shape;
        shape.addRoundedRect(card, kCardRadius, kCardRadius);
        painter.fillPath(shape, scheme.surfaceVariant);
        if (colors.gradient) {
            // Across the card's leading square only: spread over a wide card, the faint steps would show as
            // bands.
            QLinearGradient wash(card.topLeft(), card.topLeft() + QPointF(card.height(), card.height()));
            QColor start = colors.accent;
            start.setAlphaF(0.08f);
            QColor end = colors.accent;
            end.setAlphaF(0.0f);
            wash.setColorAt(0, start);
            wash.setColorAt(1, end);
            painter.fillPath(shape, wash);
        }
        // The stroke is centred on the outline, so it is drawn after the fills; otherwise they
        // would cover its inner half.
        painter.setPen(QPen(colors.cardBorder, colors.cardBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

private:
    bool m_private;
};

// The card itself has no layout: setOffset places the face and the delete icon by hand, and only
// the face's content is laid out. `clock` is kept by reference and must outlive the card.
ChatHistoryListItem::ChatHistoryListItem(ChatHistory chat, std::function<void()> onTap, const Clock& clock,
                                         QWidget* parent)
    : ZunoWidget(parent), m_chat(std::move(chat)), m_onTap(std::move(onTap)), m_clock(clock) {
    setObjectName(QStringLiteral("chatHistoryListItem"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Assistive tools trigger the same callback as a mouse tap. An empty function is allowed and
    // makes the card do nothing on either path.
    AccessibleControl::describe(this, QAccessible::ListItem, [this] {
        if (m_onTap) {
            m_onTap();
        }
    });
    // Its height follows its width; a fixed one would take the height of a stale width as its minimum.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // Made before the face, because later siblings are stacked on top: the face has to cover the
    // icon until it slides away.
    m_trash = ZunoSVGIcon::passive(ZunoGlyph::deleteOutline, 24, this);
    m_trash->setObjectName(QStringLiteral("chatDeleteIcon"));
    m_face = new Face(m_chat.isPrivate, this);
    auto* column = new QVBoxLayout(m_face);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* indicator = new QWidget(m_face);
    indicator->setObjectName(QStringLiteral("privacyIndicator"));
    auto* indicatorRow = new QHBoxLayout(indicator);
    indicatorRow->setContentsMargins(0, 0, 0, 0);
    indicatorRow->setSpacing(4);
    m_privacyIcon =
        ZunoSVGIcon::passive(m_chat.isPrivate ? ZunoGlyph::lock : ZunoGlyph::globe, 14, indicator);
    m_privacyText = historyCardLabel("privacyIndicatorText", indicator);
    indicatorRow->addWidget(m_privacyIcon);
    indicatorRow->addWidget(m_privacyText);
    top->addWidget(indicator);
    m_name = historyCardLabel("chatName", m_face);
    // With its width hint ignored, a long name cannot widen the card; the label takes what the
    // other widgets in the row leave over, and elideTexts cuts the name to that.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setTextFormat(Qt::PlainText);
    top->addWidget(m_name, 1);
    // Without attachments these pointers stay null, and so does the image icon when no image is
    // available. applyTheme tests for both before colouring them.
    if (m_chat.hasAttachments()) {
        const AttachmentDisplaySummary summary =
            AttachmentDisplayService::getAttachmentDisplaySummary(m_chat.allAttachments());
        m_attachmentIndicator = new QWidget(m_face);
        m_attachmentIndicator->setObjectName(QStringLiteral("attachmentIndicator"));
        auto* row = new QHBoxLayout(m_attachmentIndicator);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        ZunoSVGIcon::Options clip;
        clip.size = 14;
        clip.glyph = ZunoGlyph::attachment;
        m_clipIcon = new ZunoSVGIcon(clip, m_attachmentIndicator);
        m_clipIcon->setObjectName(summary.unavailableCount > 0 ? QStringLiteral("attachmentClipDimmed")
                                                               : QStringLiteral("attachmentClip"));
        m_attachmentCount = historyCardLabel("attachmentCount", m_attachmentIndicator);
        m_attachmentCount->setText(QString::number(summary.totalCount));
        row->addWidget(m_clipIcon);
        row->addWidget(m_attachmentCount);
        if (summary.hasAvailableImages) {
            ZunoSVGIcon::Options image;
            image.size = 14;
            image.glyph = ZunoGlyph::image;
            m_imageIcon = new ZunoSVGIcon(image, m_attachmentIndicator);
            m_imageIcon->setObjectName(QStringLiteral("attachmentImageIcon"));
            row->addWidget(m_imageIcon);
        }
        top->addWidget(m_attachmentIndicator);
    }
    column->addLayout(top);

    // The inner layout may resize the labels after the card's own resize has been handled, so
    // their resize events are watched to cut the texts to the final widths.
    m_name->installEventFilter(this);
    m_preview = historyCardLabel("chatPreview", m_face);
    m_preview->installEventFilter(this);
    // Wrapping makes the face's height depend on its width, which heightForWidth passes on to the
    // surrounding list.
    m_preview->setWordWrap(true);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview->setTextFormat(Qt::PlainText);
    column->addWidget(m_preview);

    // A null result means there is nothing to show, and the column then gets neither an empty row
    // nor the spacing around it.
    if (QWidget* thumbnails = buildThumbnails()) {
        column->addWidget(thumbnails);
    }

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    m_badge = new QWidget(m_face);
    m_badge->setObjectName(QStringLiteral("privacyBadge"));
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    m_badgeIcon = ZunoSVGIcon::passive(m_chat.isPrivate ? ZunoGlyph::shield : ZunoGlyph::globe, 12, m_badge);
    m_badgeText = historyCardLabel("privacyBadgeText", m_badge);
    badgeRow->addWidget(m_badgeIcon);
    badgeRow->addWidget(m_badgeText);
    bottom->addWidget(m_badge);
    m_messageCount = historyCardLabel("messageCountLabel", m_face);
    bottom->addWidget(m_messageCount);
    bottom->addStretch(1);
    m_lastActivity = historyCardLabel("lastActivityLabel", m_face);
    bottom->addWidget(m_lastActivity);
    column->addLayout(bottom);

    // Comes last because it writes to the widgets made above. Called from the constructor, it runs
    // this class's version even for a derived object.
    applyTheme();
}

// Falls through three cases: no message at all, a message with no text left after pictures are
// removed, and ordinary text. The result still may hold line breaks, which elideTexts flattens.
QString ChatHistoryListItem::previewText(const ChatHistory& chat, const AppLocalizations& texts) {
    const std::optional<UnifiedChatMessageModel> last = chat.lastMessage();
    if (!last) {
        return texts.noMessagesFound();
    }
    // A picture in the text shows as a picture elsewhere; its Markdown and address are no preview.
    static const QRegularExpression markdownImage(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    const QString text = last->content.trimmed();
    // Only the image markup goes and the words around it stay: "See ![cat](cat.png)" becomes
    // "See".
    const QString content = QString(text).remove(markdownImage).trimmed();
    if (content.isEmpty()) {
        // Content is empty here, so a difference from `text` means that image markup was removed.
        // "![cat](cat.png)" therefore gives the attachment label, while blanks alone, already
        // trimmed from `text`, give the empty-message text unless the message has attachments or
        // generated images.
        const bool showsPicture =
            content != text || (last->generatedImages && !last->generatedImages->isEmpty());
        return last->attachments.isEmpty() && !last->hasAttachments && !showsPicture
                   ? texts.emptyMessage()
                   : texts.attachmentLabel();
    }
    // Exactly 100 characters stay whole; 101 or more become the first 100 plus three dots, 103 in
    // all.
    if (content.size() > kPreviewLength) {
        return content.left(kPreviewLength) + QStringLiteral("...");
    }
    return content;
}

// Counts elapsed time, not calendar dates: 23 hours give 23 / 24 = 0 and "today", 30 hours give 1
// and "yesterday", 49 hours give 2 and the days-ago text. The clock reading is passed in, so the
// result depends on the arguments and the local time zone.
std::optional<QString> ChatHistoryListItem::lastActivityLabel(Timestamp updatedAt, Timestamp now,
                                                              const AppLocalizations& texts) {
    const QDateTime local = updatedAt.toDateTime().toLocalTime();
    if (!local.isValid()) {
        return std::nullopt;
    }
    // Whole 24-hour periods, cut towards zero: a time less than a day ahead is still today.
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now - updatedAt).count() / 24;
    if (days == 0) {
        return texts.today();
    }
    if (days == 1) {
        return texts.yesterday();
    }
    // From seven full days on the date is shown. The C locale keeps its month names in English
    // whatever the system locale is.
    if (days >= 7) {
        return QLocale::c().toString(local, QStringLiteral("MMM dd, yyyy"));
    }
    return texts.daysAgo(QString::number(days));
}

// Safe to repeat, since it only overwrites properties of existing widgets. Fonts and full texts
// must be set before elideTexts at the end, which measures the one with the other.
void ChatHistoryListItem::applyTheme() {
    const AppLocalizations& texts = kitTexts(this);
    const PrivacyColors colors = PrivacyColors::of(m_chat.isPrivate, this);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);

    m_privacyText->setText(m_chat.isPrivate ? texts.privateKey() : texts.publicKey());
    m_privacyText->setFont(ZunoContextExtension::font(this, type.labelSmall.withWeight(600)));
    m_privacyText->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(colors.badgeForeground)));
    m_privacyIcon->setColor(colors.badgeForeground);

    // The uncut name is stored because the label may hold only a shortened one; the tooltip and
    // accessible name give the full form.
    m_fullName = m_chat.name.isEmpty() ? texts.unnamedChat() : m_chat.name;
    m_name->setFont(ZunoContextExtension::font(this, type.titleSmall.withWeight(colors.nameWeight)));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(colors.nameColor)));
    m_name->setToolTip(plainToolTip(m_fullName));
    setAccessibleName(m_fullName);

    if (m_attachmentIndicator) {
        const AttachmentDisplaySummary summary =
            AttachmentDisplayService::getAttachmentDisplaySummary(m_chat.allAttachments());
        // One unavailable attachment is enough to fade the clip to 40 percent opacity; the count
        // beside it keeps its full colour.
        QColor clip = colors.badgeForeground;
        if (summary.unavailableCount > 0) {
            clip.setAlphaF(0.4f);
        }
        m_clipIcon->setColor(clip);
        m_attachmentCount->setFont(ZunoContextExtension::font(this, type.labelSmall));
        m_attachmentCount->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(colors.badgeForeground)));
        if (m_imageIcon) {
            m_imageIcon->setColor(colors.badgeForeground);
        }
    }

    m_fullPreview = previewText(m_chat, texts);
    m_preview->setFont(ZunoContextExtension::font(this, type.bodyMedium));
    m_preview->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(scheme.onSurfaceVariant)));

    m_badgeText->setText(m_chat.isPrivate ? texts.localOnly() : texts.synced());
    m_badgeText->setFont(ZunoContextExtension::font(this, type.labelSmall));
    m_badgeText->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(colors.badgeForeground)));
    m_badgeIcon->setColor(colors.badgeForeground);
    // The selector names the badge, so the border and background do not spread to the icon and
    // label inside it.
    m_badge->setStyleSheet(
        QStringLiteral("QWidget#privacyBadge { background: %1; border: %2px solid %3; border-radius: 8px; }")
            .arg(colorCss(colors.badgeBackground))
            .arg(m_chat.isPrivate ? 1 : 0.5)
            .arg(colorCss(colors.badgeBorder)));
    // Lets the badge, a bare QWidget with no painting of its own, draw the background and border
    // of its style sheet.
    m_badge->setAttribute(Qt::WA_StyledBackground);

    m_messageCount->setText(QString::number(ChatHistoryCubit::messageCountOf(m_chat)) + u' ' +
                            texts.messagesLabel());
    m_messageCount->setFont(ZunoContextExtension::font(this, type.labelSmall));
    m_messageCount->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(scheme.onSurfaceVariant)));

    // The label is computed here and no timer renews it, so "today" stays until the theme is
    // applied again.
    const std::optional<QString> activity = lastActivityLabel(m_chat.updatedAt, m_clock.now(), texts);
    m_lastActivity->setVisible(activity.has_value());
    m_lastActivity->setText(activity.value_or(QString()));
    QFont italic = ZunoContextExtension::font(this, type.labelSmall);
    // Italic is switched on first so that the check below tests the italic face; its answer then
    // decides whether italic stays. The label's text must already be set, as it is the sample
    // tested.
    italic.setItalic(true);
    // Where no italic face has the date's letters (Arabic, Hebrew), the upright face's fallbacks draw them.
    italic.setItalic(drawsEveryGlyph(m_lastActivity->text(), italic));
    m_lastActivity->setFont(italic);
    m_lastActivity->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(scheme.onSurfaceVariant)));

    m_trash->setColor(scheme.onError);
    elideTexts();
    // New fonts and texts can change the height, so the surrounding layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

// Which attachments can appear is left to the list widget: it is built first and deleted at once
// if it shows none. A row that is kept belongs to the face.
QWidget* ChatHistoryListItem::buildThumbnails() {
    AttachmentThumbnailList::Options options;
    options.attachments = m_chat.allAttachments();
    options.onTap = [](const AttachmentModel& attachment) {
        GlobalMessageService::show(MessageType::info, QStringLiteral("Image: ") + attachment.name);
    };
    auto* row = new AttachmentThumbnailList(options, m_face);
    if (row->shownAttachments().isEmpty()) {
        delete row;
        return nullptr;
    }
    row->setObjectName(QStringLiteral("chatThumbnails"));
    // The card's surface shows through the row.
    row->setFrameShape(QFrame::NoFrame);
    row->viewport()->setAutoFillBackground(false);
    // The scrolled widget fills its own background apart from the viewport, so both are switched
    // off.
    if (row->widget()) {
        row->widget()->setAutoFillBackground(false);
    }
    return row;
}

// The label already has its new size when this event arrives. The event is passed on, so the label
// still handles it too.
bool ChatHistoryListItem::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_name || watched == m_preview) && event->type() == QEvent::Resize) {
        elideTexts();
    }
    return ZunoWidget::eventFilter(watched, event);
}

// Starts from the stored full texts, so a card that grows wider gets back words cut earlier.
// Setting text during a resize does not feed back into the width, because both labels ignore their
// width hint.
void ChatHistoryListItem::elideTexts() {
    // The name's event filter is installed before the preview label exists, so an early call may
    // find one of them null.
    if (!m_name || !m_preview) {
        return;
    }
    const int nameWidth = m_name->width();
    m_name->setText(nameWidth > 0 ? m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight, nameWidth)
                                  : m_fullName);
    // Line breaks of the message would start lines beyond the two the card has room for.
    m_preview->setText(elideToLines(m_fullPreview.simplified(), m_preview->font(), m_preview->width(), 2));
}

// Paints only the delete background. Child widgets are drawn after their parent, so the face and
// the icon appear on top of it.
void ChatHistoryListItem::paintEvent(QPaintEvent*) {
    if (m_offset <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Adding the offset undoes the slide and gives the face's resting place. In a card 400 wide
    // dragged by 100, the face starts at 16 - 100 = -84, and the fill starts at 16.
    shape.addRoundedRect(QRectF(m_face->geometry().adjusted(m_offset, 0, m_offset, 0)).adjusted(1, 1, -1, -1),
                         kCardRadius, kCardRadius);
    painter.fillPath(shape, ZunoContextExtension::colorScheme(this).error);
}

void ChatHistoryListItem::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // Places the face in the new area and, after shrinking, brings an open card's offset back
    // within the width.
    setOffset(m_offset);
}

// The one place that changes the offset, so face, icon, texts and background stay in agreement.
// Values are held between 0 and the card's width; a drag to the right, which arrives as a negative
// number, leaves the card closed.
void ChatHistoryListItem::setOffset(int offset) {
    m_offset = qBound(0, offset, width());
    const QRect area = rect().adjusted(kCardMarginX, kCardMarginY, -kCardMarginX, -kCardMarginY);
    m_face->setGeometry(area.translated(-m_offset, 0));
    // The icon is placed from the resting area, not from the face, so it stands still 20 pixels
    // from the right edge while the face uncovers it.
    m_trash->move(area.right() - 20 - m_trash->width(), area.center().y() - m_trash->height() / 2);
    m_trash->setVisible(m_offset > 0);
    elideTexts();
    update();
}

// The height is worked out for the current width, if there is one, since the preview wraps
// differently at each width.
QSize ChatHistoryListItem::sizeHint() const {
    const QSize face = m_face->layout()->sizeHint();
    return {face.width() + 2 * kCardMarginX, heightForWidth(width() > 0 ? width() : face.width())};
}

// Margins are taken off the width before asking the face's layout and added to the height
// afterwards: a card 400 wide asks for the height at 368 and adds 12.
int ChatHistoryListItem::heightForWidth(int width) const {
    QLayout* layout = m_face->layout();
    const int inner = width - 2 * kCardMarginX;
    const int face =
        layout->hasHeightForWidth() ? layout->heightForWidth(inner) : layout->sizeHint().height();
    return face + 2 * kCardMarginY;
}

// Whoever handles dismissRequested calls this to close the card when the chat is kept; the card
// does not close itself after the signal.
void ChatHistoryListItem::slideBack() {
    setOffset(0);
}

// A stored press position marks a gesture in progress, and the move and release handlers do
// nothing without one. Taking the focus also lets the Delete key reach this card.
void ChatHistoryListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        ZunoWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressAt = event->position().toPoint();
    m_dragging = false;
}

void ChatHistoryListItem::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressAt) {
        return;
    }
    const QPoint delta = event->position().toPoint() - *m_pressAt;
    // A drag starts only when the leftward way is over 6 pixels and longer than the vertical one:
    // (-10, 4) starts it, (-5, 3) decides nothing yet, and (-4, 9) drops the press below. Once
    // started, it stays a drag even if the pointer returns, so the release is no tap.
    if (!m_dragging && -delta.x() > kDragSlop && -delta.x() > qAbs(delta.y())) {
        m_dragging = true;
    }
    if (m_dragging) {
        setOffset(-delta.x());
    } else if (qAbs(delta.y()) > kDragSlop) {
        // A vertical drag belongs to the list around the card.
        m_pressAt.reset();
    }
}

void ChatHistoryListItem::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressAt || event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared before the callback or the signal runs, so the gesture is already over whatever they
    // do.
    m_pressAt.reset();
    if (!m_dragging) {
        if (m_onTap) {
            m_onTap();
        }
        return;
    }
    m_dragging = false;
    // A card 400 wide has to be open by at least 160 pixels when released. Less than that closes
    // it again without asking.
    if (m_offset >= width() * kDismissFraction) {
        Q_EMIT dismissRequested();
    } else {
        slideBack();
    }
}

// Asks for deletion without moving the card, so the keyboard path needs no drag; other keys go to
// the base class.
void ChatHistoryListItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT dismissRequested();
        return;
    }
    ZunoWidget::keyPressEvent(event);
}
