/*
 * Eases a value towards a target: animateTo notes the start, the target and the time, and each
 * frame computes the value and schedules the next until the duration has passed.
 */
#include "features/onboarding/page/eased_transition.h"

#include "shared/utils/frame_ticker.h"

#include <QEasingCurve>

#include <algorithm>

EasedTransition::EasedTransition(Clock& clock, std::chrono::milliseconds duration,
                                 std::function<void(double)> onValue, double value)
    : m_clock(clock),
      m_duration(duration),
      m_onValue(std::move(onValue)),
      m_value(value),
      m_from(value),
      m_to(value) {}

void EasedTransition::animateTo(double target) {
    // Asking again for the target under way must not restart the easing.
    if (target == m_to && (isRunning() || m_value == target)) {
        return;
    }
    m_from = m_value;
    m_to = target;
    m_startedAt = m_clock.monotonic();
    m_next = m_clock.schedule(std::min(FrameTicker::kFrame, m_duration), [this] { frame(); });
}

void EasedTransition::jumpTo(double value) {
    m_next.reset();
    m_value = m_from = m_to = value;
}

double EasedTransition::easeInOut(double progress) {
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

void EasedTransition::frame() {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.monotonic() - m_startedAt);
    if (elapsed >= m_duration) {
        m_next.reset();
        m_value = m_to;
    } else {
        m_value = m_from + (m_to - m_from) * easeInOut(double(elapsed.count()) / double(m_duration.count()));
        // The last wait is cut to the time left: at 190 of 200 ms it is at most 10 ms.
        m_next = m_clock.schedule(std::min(FrameTicker::kFrame, m_duration - elapsed), [this] { frame(); });
    }
    // Comes after m_next is set, so an animateTo or jumpTo made from the callback is not
    // overwritten here.
    m_onValue(m_value);
}
