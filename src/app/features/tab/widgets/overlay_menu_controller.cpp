/*
 * Keeps the sidebar's open flag and one linear progress value, from which slide and fade are each
 * computed through their own curve. open() and close() set the flag at once and then let runTo()
 * move the progress, so isOpen() tells the target and progress() where the panel stands.
 */
#include "features/tab/widgets/overlay_menu_controller.h"

#include <QPointF>
#include <QVariantAnimation>

OverlayMenuController::OverlayMenuController(QObject* parent) : QObject(parent) {
    m_fadeCurve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
}

void OverlayMenuController::initializeAnimations() {
    if (m_animation) {
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kDurationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        Q_EMIT animationTick();
    });
}

double OverlayMenuController::slideOffset() const {
    // Halfway, InOutCubic gives 0.5, so the offset is -1.08 * 0.5 = -0.54 of the panel's width.
    return kClosedOffset * (1.0 - m_slideCurve.valueForProgress(m_progress));
}

double OverlayMenuController::fadeValue() const {
    return m_fadeCurve.valueForProgress(m_progress);
}

void OverlayMenuController::open() {
    if (m_isOpen) {
        return;
    }
    m_isOpen = true;
    runTo(1.0);
    Q_EMIT changed();
}

void OverlayMenuController::close() {
    if (!m_isOpen) {
        return;
    }
    m_isOpen = false;
    runTo(0.0);
    Q_EMIT changed();
}

void OverlayMenuController::toggle() {
    if (m_isOpen) {
        close();
    } else {
        open();
    }
}

void OverlayMenuController::runTo(double end) {
    if (!m_animation) {
        m_progress = end;
        Q_EMIT animationTick();
        return;
    }
    // Reversing mid-way starts from where the panel stands, at the matching share of the duration.
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(end);
    // Closing from progress 0.4 takes 300 * 0.4 = 120 ms; the floor of 1 keeps the duration above
    // zero when the progress already stands at `end`.
    m_animation->setDuration(qMax(1, qRound(kDurationMs * qAbs(end - m_progress))));
    m_animation->start();
}
