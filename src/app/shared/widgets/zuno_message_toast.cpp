/*
 * Builds a toast card whose rows are fixed at construction, while applyTheme() fills in the texts
 * that follow the context, the colours, the fonts and the widths. The layout then derives the
 * card's height from those widths. Theme lookups go through themeContext(), so the card can look
 * like the page it belongs to and not like its own parent. The toast never closes itself: both of
 * its buttons rely on the dismissAll callback, which is called without a check and so must not be
 * empty.
 */
#include "shared/widgets/zuno_message_toast.h"

#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_close_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A warning shares the error glyph and differs from it by colour and not by shape. The return
// after the switch covers a value outside the enumerators.
ZunoGlyph glyphOf(MessageType type) {
    switch (type) {
        case MessageType::success:
            return ZunoGlyph::success;
        case MessageType::info:
            return ZunoGlyph::info;
        case MessageType::error:
        case MessageType::warning:
            return ZunoGlyph::error;
    }
    return ZunoGlyph::info;
}

// Keeps the alpha, which a style sheet reads in the same order: half-transparent red becomes
// #80ff0000.
QString colorCss(const QColor& color) {
    return color.name(QColor::HexArgb);
}

}  // namespace

ZunoMessageToast::ZunoMessageToast(Options options, std::function<void()> dismissAll, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)), m_dismissAll(std::move(dismissAll)) {
    setObjectName(QStringLiteral("messageToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A screen reader reads a notification out as it appears.
    AccessibleControl::describe(this, QAccessible::Notification);
    // The transparent outer margin of 16 plus 16 of padding inside the painted card.
    const int margin = kOuterMargin + 16;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    // Holds the widget at the layout's size hint, so the card grows and shrinks with its message
    // without any resize call.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    ZunoSVGIcon::Options icon;
    icon.size = 24;
    icon.glyph = glyphOf(m_options.type);
    m_icon = new ZunoSVGIcon(icon, this);
    header->addWidget(m_icon);
    header->addSpacing(16);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("toastTitle"));
    header->addWidget(m_title, 1);
    auto* close = new ZunoCloseButton([this] { m_dismissAll(); }, this);
    m_buttons.append(close);
    header->addWidget(close);
    column->addLayout(header);

    if (m_options.message) {
        column->addSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        // The icon's 24 plus the spacing of 16, so that the message starts under the title.
        row->addSpacing(40);
        m_message = new QLabel(*m_options.message, this);
        m_message->setObjectName(QStringLiteral("toastMessage"));
        m_message->setWordWrap(true);
        // Markup inside a message is shown as typed and is not interpreted as rich text.
        m_message->setTextFormat(Qt::PlainText);
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(m_message, 1);
        column->addLayout(row);
    }
    if (m_options.onRetry) {
        column->addSpacing(16);
        ZunoButton::Options retry;
        retry.text = m_options.retryLabel.value_or(QString());
        retry.style = ZunoButtonStyle::outlined;
        retry.height = 52;
        retry.onPressed = [this] {
            // Both callbacks are copied to the stack first because onRetry() may lead to the
            // deletion of this toast; after that call neither the members nor this may be touched.
            const auto onRetry = m_options.onRetry;
            const auto dismissAll = m_dismissAll;
            onRetry();
            dismissAll();
        };
        auto* button = new ZunoButton(retry, this);
        button->setObjectName(QStringLiteral("retryButton"));
        m_buttons.append(button);
        column->addWidget(button, 0, Qt::AlignRight);
    }
    applyTheme();
}

// The context is a QPointer, so the parent also takes over once the context widget has been
// deleted.
const QWidget* ZunoMessageToast::themeContext() const {
    return m_options.context ? m_options.context.data() : parentWidget();
}

QWidget* ZunoMessageToast::buttonAt(const QPoint& global) const {
    for (QWidget* button : m_buttons) {
        // The screen point is mapped into each button's own coordinates, and hidden buttons are
        // skipped.
        if (button->isVisible() && button->rect().contains(button->mapFromGlobal(global))) {
            return button;
        }
    }
    return nullptr;
}

int ZunoMessageToast::cardWidth() const {
    return m_options.message ? kWidthWithMessage : kWidth;
}

QColor ZunoMessageToast::kindColor() const {
    const QWidget* context = themeContext();
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
    // Null when the theme carries no such extension; fixed red and orange stand in for its colours
    // then.
    const ColorsExtension* colors = ZunoContextExtension::colorExtension(context);
    switch (m_options.type) {
        case MessageType::success:
            return scheme.secondary;
        case MessageType::error:
            return colors ? colors->red : QColor(Qt::red);
        case MessageType::info:
            return scheme.onPrimary;
        case MessageType::warning:
            return colors ? colors->orange : QColor(0xFF, 0x98, 0x00);
    }
    return scheme.onPrimary;
}

void ZunoMessageToast::applyTheme() {
    const QWidget* context = themeContext();
    // Takes off the padding of 16 on both sides: 344 without a message, 418 with one.
    const int inner = cardWidth() - 32;
    setFixedWidth(cardWidth() + 2 * kOuterMargin);
    const QColor kind = kindColor();
    m_icon->setColor(kind);
    m_title->setText(messageTypeTitle(m_options.type, context));
    // Joins title and message into one name, so that a screen reader reads out both; without a
    // message the title stands alone.
    setAccessibleName(m_options.message ? m_title->text() + QStringLiteral(": ") + *m_options.message
                                        : m_title->text());
    m_title->setFont(ZunoContextExtension::font(context, ZunoContextExtension::textTheme(context).bodySmall));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(kind)));
    // Leaves room in the row for the icon, the spacing and 24 for the close control: 280 without a
    // message, 354 with one.
    m_title->setFixedWidth(inner - 24 - 16 - 24);
    if (m_message) {
        const ZunoTextStyle style = ZunoContextExtension::primaryTextTheme(context).bodyMedium;
        const QFont font = ZunoContextExtension::font(context, style);
        m_message->setFont(font);
        m_message->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(style.color)));
        // Takes off the indent of the message row, which leaves 378. The fixed width decides where
        // the text wraps and so how high the card gets.
        m_message->setFixedWidth(inner - 40);
        // Four lines of the current font and 2 to spare; the label shows no more than that of a
        // longer message.
        m_message->setMaximumHeight(QFontMetrics(font).lineSpacing() * kMaxMessageLines + 2);
    }
    update();
}

void ZunoMessageToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(themeContext());
    // The extra half pixel centres the 1 wide pen on whole pixels, which keeps the border sharp.
    // The margin around the card stays unpainted.
    const QRectF card = QRectF(rect()).adjusted(kOuterMargin + 0.5, kOuterMargin + 0.5, -kOuterMargin - 0.5,
                                                -kOuterMargin - 0.5);
    painter.setPen(QPen(scheme.surfaceContainerHighest(), 1.0));
    painter.setBrush(scheme.inverseSurface);
    painter.drawRoundedRect(card, 12, 12);
}
