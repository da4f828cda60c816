/*
 * Recognises a downward drag from the events of the whole application. A left press at the scroll
 * top sets m_pressAt, moves then either start the pull or drop the press, and the release clears
 * the state and may run the refresh.
 */
#include "shared/widgets/pull_to_refresh.h"

#include "shared/widgets/zuno_loading.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// Pixels the pointer may stray before a drag gets a direction.
constexpr int kPullSlop = 6;
constexpr int kPullIndicatorTravel = 48;

}  // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<void()> onRefresh)
    : QObject(area), m_area(area), m_onRefresh(std::move(onRefresh)) {
    m_indicator = new ZunoLoading(10, area);
    m_indicator->setObjectName(QStringLiteral("pullToRefreshIndicator"));
    m_indicator->hide();
    // The cards and fields inside the area come and go, so the application's events are watched.
    qApp->installEventFilter(this);
}

PullToRefresh::~PullToRefresh() {
    qApp->removeEventFilter(this);
}

// The scroll bars lie outside the viewport, so dragging one is not a pull. The area is null once
// it has been destroyed.
bool PullToRefresh::isInArea(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_area && (widget == m_area->viewport() || m_area->viewport()->isAncestorOf(widget));
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && isInArea(watched) &&
                m_area->verticalScrollBar()->value() == 0) {
                // Global positions stay comparable when later events come from another widget.
                m_pressAt = mouse->globalPosition().toPoint();
                m_distance = 0;
            }
            break;
        }
        case QEvent::MouseMove: {
            if (!m_pressAt || !isInArea(watched)) {
                break;
            }
            const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - *m_pressAt;
            // A move of 4 across and 10 down starts a pull; 10 across and 3 down drops the press
            // until the next one.
            if (!m_pulling && delta.y() > kPullSlop && delta.y() > qAbs(delta.x())) {
                m_pulling = true;
            } else if (!m_pulling && qAbs(delta.x()) > kPullSlop) {
                m_pressAt.reset();
            }
            if (m_pulling) {
                showPull(qMax(0, delta.y()));
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_pressAt) {
                break;
            }
            const bool pulled = m_pulling;
            const bool trigger = m_pulling && m_distance >= kTriggerDistance;
            // The results are read before this clears them, and the refresh runs with no pull
            // active.
            reset();
            if (trigger && m_onRefresh) {
                m_onRefresh();
            }
            // A pull is no tap: the control under the pointer does not get its release.
            return pulled;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void PullToRefresh::showPull(int distance) {
    m_distance = distance;
    // The spinner follows in proportion, 24 pixels for a drag of 40, and stops at 48, while
    // m_distance keeps the full drag.
    const int travel = qMin(distance, kTriggerDistance) * kPullIndicatorTravel / kTriggerDistance;
    m_indicator->move((m_area->width() - m_indicator->width()) / 2, travel);
    m_indicator->show();
    m_indicator->raise();
}

void PullToRefresh::reset() {
    m_pressAt.reset();
    m_pulling = false;
    m_distance = 0;
    m_indicator->hide();
}
