/*
 * Animates a scale factor between 1.0 and 0.95 as the button is pressed and released, and applies
 * it around the centre when painting. The pressed and released signals only set the animation's
 * direction and start it; its value changes store the scale and request a repaint, and paintEvent
 * then calls the subclass's paintContent.
 */
#include "features/home/widgets/models/press_scale_button.h"

#include "shared/utils/haptic_utils.h"
#include "start/theme/theme_scope.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

PressScaleButton::PressScaleButton(QWidget* parent)
    : QAbstractButton(parent), m_pressAnimation(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_pressAnimation->setDuration(150);
    m_pressAnimation->setStartValue(1.0);
    m_pressAnimation->setEndValue(0.95);
    m_pressAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressScale = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        m_pressAnimation->setDirection(QAbstractAnimation::Forward);
        m_pressAnimation->start();
    });
    connect(this, &QAbstractButton::released, this, [this] {
        // If the press animation is still running, start() does nothing and the new direction
        // turns it round from its current scale, so a quick tap does not jump.
        m_pressAnimation->setDirection(QAbstractAnimation::Backward);
        m_pressAnimation->start();
    });
    connect(this, &QAbstractButton::clicked, this, [] { HapticUtils::lightFeedback(); });
}

void PressScaleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Moving the origin to the centre and back makes the box shrink evenly: at width 100 and scale
    // 0.95 its left edge goes from 0.5 to 2.975.
    painter.translate(box.center());
    painter.scale(m_pressScale, m_pressScale);
    painter.translate(-box.center());
    paintContent(painter, box);
}

bool PressScaleButton::event(QEvent* event) {
    if (event->type() == ZunoThemeChangeEvent::type()) {
        updateGeometry();
        update();
    }
    return QAbstractButton::event(event);
}
