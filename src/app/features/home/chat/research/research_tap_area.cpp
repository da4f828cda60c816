/*
 * Draws a tinted, rounded box with an optional caption and turns left-button presses into a tap or
 * a long press. A press arms a timer if a long-press handler is set, and the release runs the tap
 * unless the long press has already fired. Keyboard and screen reader activation go through the
 * same tap() as the mouse. Handlers, look and caption can be replaced at any time, since they are
 * read when needed.
 */
#include "features/home/chat/research/research_tap_area.h"

#include "platform/time/clock.h"
#include "shared/widgets/accessible_control.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ResearchTapArea::ResearchTapArea(QWidget* parent, Clock* clock) : QWidget(parent), m_clock(clock) {}

// Defined here because the header only forward-declares ScheduledCall, and the unique_ptr needs
// the complete type to destroy it.
ResearchTapArea::~ResearchTapArea() = default;

Clock& ResearchTapArea::clock() const {
    return m_clock ? *m_clock : Clock::system();
}

void ResearchTapArea::setOnTap(std::function<void()> onTap) {
    // A box that reacts to a tap is a button to the pointer, the keyboard and a screen reader alike; one
    // without stays a plain tinted box.
    if (!m_onTap && onTap) {
        setCursor(Qt::PointingHandCursor);
        // The registered action calls tap() and not the handler itself, so a handler replaced
        // later is picked up without registering again.
        AccessibleControl::describe(this, QAccessible::Button, [this] { tap(); });
    }
    m_onTap = std::move(onTap);
}

void ResearchTapArea::tap() {
    if (m_onTap) {
        // Runs a copy, so a handler that sets another tap handler does not destroy the function
        // being executed.
        const std::function<void()> onTap = m_onTap;
        onTap();
    }
}

void ResearchTapArea::setOnLongPress(std::function<void()> onLongPress) {
    m_onLongPress = std::move(onLongPress);
}

void ResearchTapArea::setLook(const QColor& fill, const QColor& border, double radius, double borderWidth) {
    m_fill = fill;
    m_border = border;
    m_radius = radius;
    m_borderWidth = borderWidth;
    // A repaint is enough, as neither the border nor the radius enters the size hint.
    update();
}

void ResearchTapArea::setCaption(const QString& text, const QFont& font, const QColor& color,
                                 QMargins padding) {
    m_caption = text;
    setAccessibleName(text);
    m_captionFont = font;
    m_captionColor = color;
    m_captionPadding = padding;
    // The size hint is computed from the caption, its font and its padding, so the layout has to
    // ask for it again.
    updateGeometry();
    update();
}

QSize ResearchTapArea::sizeHint() const {
    if (m_caption.isEmpty()) {
        return QWidget::sizeHint();
    }
    const QFontMetricsF metrics(m_captionFont);
    // Widths are rounded up and given one spare pixel: an advance of 41.2 with 8 on each side
    // gives 42 + 1 + 16 = 59.
    return {int(std::ceil(metrics.horizontalAdvance(m_caption))) + 1 + m_captionPadding.left() +
                m_captionPadding.right(),
            int(std::ceil(metrics.height())) + m_captionPadding.top() + m_captionPadding.bottom()};
}

void ResearchTapArea::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so without the inset half the border would fall outside
    // the widget. A border 1 wide moves the outline in by 0.5.
    const double inset = m_border.alpha() > 0 ? m_borderWidth / 2 : 0;
    painter.setPen(m_border.alpha() > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (!m_caption.isEmpty()) {
        painter.setFont(m_captionFont);
        painter.setPen(m_captionColor);
        painter.drawText(QRectF(rect()).marginsRemoved(m_captionPadding.toMarginsF()), Qt::AlignCenter,
                         m_caption);
    }
}

void ResearchTapArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    // Cleared on each press, or an earlier long press would swallow this tap.
    m_longPressFired = false;
    if (m_onLongPress) {
        m_pendingLongPress = clock().schedule(kLongPress, [this] {
            m_longPressFired = true;
            m_pendingLongPress.reset();
            const std::function<void()> onLongPress = m_onLongPress;
            onLongPress();
        });
    }
    event->accept();
}

void ResearchTapArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    // A release before kLongPress has passed drops the scheduled call, so a short press ends as a
    // tap alone.
    m_pendingLongPress.reset();
    // Sliding off the box before letting go cancels the tap.
    if (!m_longPressFired && rect().contains(event->position().toPoint())) {
        tap();
    }
}
