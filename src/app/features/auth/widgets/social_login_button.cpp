/*
 * Paints a sign-in button by hand and turns a completed left click into one call of the caller's
 * action. A press starts the shrink animation, whose values feed the scale used in painting; a
 * release undoes it and hands the tap to the accessible control, whose callback runs the action.
 * Enabled and loading state together decide whether input counts, and both are checked again at
 * each stage. The spinner is a child widget, so it is positioned separately over the square where
 * the icon would be drawn.
 */
#include "features/auth/widgets/social_login_button.h"

#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_loading.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

SocialLoginButton::SocialLoginButton(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    // The label is painted, so assistive technologies learn it from here.
    setAccessibleName(m_options.label);
    // Mouse taps arrive here too, through press(). The state is checked inside because an
    // assistive technology can press without passing through the mouse handlers.
    AccessibleControl::describe(this, QAccessible::Button, [this] {
        if (reactsToTaps() && m_options.onPressed) {
            HapticUtils::lightFeedback();
            m_options.onPressed();
        }
    });
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    labelFont.setWeight(QFont::DemiBold);
    setFont(labelFont);

    m_press = new QVariantAnimation(this);
    m_press->setDuration(kPressMs);
    m_press->setStartValue(1.0);
    m_press->setEndValue(kPressedScale);
    m_press->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });

    // The spinner is a square of twice its size: 12 gives the 24 × 24 indicator.
    m_spinner = new ZunoLoading(kIconSize / 2.0, this);
    m_spinner->setObjectName(QStringLiteral("socialLoginSpinner"));
    m_spinner->setColor(m_options.textColor);
    // Comes last because it uses the spinner and the animation created above.
    setEnabledAndLoading(m_options.enabled, m_options.loading);
}

void SocialLoginButton::setEnabledAndLoading(bool enabled, bool loading) {
    m_options.enabled = enabled;
    m_options.loading = loading;
    m_spinner->setVisible(loading);
    setCursor(reactsToTaps() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!reactsToTaps()) {
        // Drops a press in progress, so the release that follows no longer counts as a tap.
        resetPress();
    }
    placeSpinner();
    update();
}

void SocialLoginButton::setColors(const QColor& background, const QColor& text, const QColor& border) {
    m_options.backgroundColor = background;
    m_options.textColor = text;
    m_options.borderColor = border;
    m_spinner->setColor(text);
    update();
}

QSize SocialLoginButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {qCeil(kIconSize + kIconGap + metrics.horizontalAdvance(m_options.label)) + 48, kHeight};
}

void SocialLoginButton::placeSpinner() {
    const QFontMetricsF metrics(font());
    const double contentWidth = kIconSize + kIconGap + metrics.horizontalAdvance(m_options.label);
    // Must match the layout in paintEvent: at width 320 with a 150-wide label the content is 186
    // wide, so the square starts at x 67 and y 14.
    const double left = (width() - contentWidth) / 2;
    m_spinner->setGeometry(qRound(left), (height() - kIconSize) / 2, kIconSize, kIconSize);
}

void SocialLoginButton::paintEvent(QPaintEvent*) {
    placeSpinner();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales about the centre: at 0.95 a 320-wide button is inset by 8 on each side.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale, m_scale);
    painter.translate(-width() / 2.0, -height() / 2.0);
    if (!reactsToTaps()) {
        painter.setOpacity(m_options.loading ? 0.85 : 0.5);
    }

    QPainterPath outline;
    // The half-pixel inset keeps the 1-wide border inside the widget instead of clipping its outer
    // half.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(outline, m_options.backgroundColor);
    painter.setPen(QPen(m_options.borderColor, 1));
    painter.drawPath(outline);

    const QFontMetricsF metrics(font());
    const double labelWidth = metrics.horizontalAdvance(m_options.label);
    const double left = (width() - (kIconSize + kIconGap + labelWidth)) / 2;
    const QRectF iconBox(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (!m_options.loading && m_options.icon) {
        painter.save();
        m_options.icon(painter, iconBox);
        painter.restore();
    }
    painter.setPen(m_options.textColor);
    painter.drawText(QRectF(iconBox.right() + kIconGap, 0, labelWidth + 1, height()), Qt::AlignVCenter,
                     m_options.label);
}

void SocialLoginButton::mousePressEvent(QMouseEvent* event) {
    // Accepted even when disabled, so the click does not pass to the parent.
    event->accept();
    if (event->button() != Qt::LeftButton || !reactsToTaps()) {
        return;
    }
    m_pressed = true;
    m_press->setDirection(QAbstractAnimation::Forward);
    m_press->start();
}

void SocialLoginButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Read before resetPress() clears it. Releasing another button also clears it, which cancels
    // the tap.
    const bool wasPressed = m_pressed;
    resetPress();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        reactsToTaps()) {
        AccessibleControl::of(this)->press();
    }
}

void SocialLoginButton::leaveEvent(QEvent* event) {
    resetPress();
    ZunoWidget::leaveEvent(event);
}

void SocialLoginButton::resetPress() {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    m_press->setDirection(QAbstractAnimation::Backward);
    // A shrink still running simply turns round from its current scale; a finished one has to be
    // started again to grow back from 0.95 to 1.
    if (m_press->state() != QAbstractAnimation::Running) {
        m_press->start();
    }
}
