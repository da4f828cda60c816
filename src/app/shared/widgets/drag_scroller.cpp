/*
 * Turns a left-button drag over a scroll area into horizontal scrolling by filtering the events of
 * the viewport and the widgets below it. A press is recorded and passed on; once the pointer has
 * moved far enough, the pressed child is sent a release and later moves set the scroll bar. The
 * press state is shared by these steps and ends with the button's release.
 */
#include "shared/widgets/drag_scroller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollBar>

DragScroller::DragScroller(QAbstractScrollArea* area) : QObject(area), m_area(area) {
    watch(area->viewport());
}

void DragScroller::watch(QObject* object) {
    if (!object->isWidgetType()) {
        return;
    }
    object->installEventFilter(this);
    // Covers the widgets that exist already; later ones arrive through ChildAdded. Qt keeps a
    // filter only once per object, so watching a widget again does not deliver its events twice.
    for (QObject* child : object->children()) {
        watch(child);
    }
}

void DragScroller::letGoOfPressedChild() {
    QWidget* child = m_pressed;
    if (child == nullptr || child == m_area->viewport()) {
        return;
    }
    const QPointF outside(-1, -1);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, child->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, QGuiApplication::keyboardModifiers());
    // m_dragging is already set here, so without this flag eventFilter() would take the made-up
    // release for the end of the drag and swallow it before the child sees it. sendEvent() returns
    // after delivery, so the flag covers just this event.
    m_lettingGo = true;
    QCoreApplication::sendEvent(child, &release);
    m_lettingGo = false;
}

bool DragScroller::eventFilter(QObject* watched, QEvent* event) {
    if (m_lettingGo) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::ChildAdded:
            watch(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::MouseButtonPress: {
            // A press the child leaves alone travels on to its parents, which see it again: the first
            // receiver is the one to let go of when a drag starts.
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton && (!m_pressed || press->timestamp() != m_pressTimestamp)) {
                m_pressed = static_cast<QWidget*>(watched);
                m_pressTimestamp = press->timestamp();
                m_dragging = false;
                m_pressAt = press->globalPosition().toPoint();
                m_startValue = m_area->horizontalScrollBar()->value();
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!m_pressed || !(move->buttons() & Qt::LeftButton)) {
                break;
            }
            // Global positions are used because the children move under the pointer while the area
            // scrolls.
            const QPoint moved = move->globalPosition().toPoint() - m_pressAt;
            if (!m_dragging && moved.manhattanLength() >= QApplication::startDragDistance()) {
                m_dragging = true;
                letGoOfPressedChild();
            }
            if (m_dragging) {
                // Counted from the value at the press, not from the previous move: with a start
                // value of 100, a pointer 30 to the left gives 130.
                m_area->horizontalScrollBar()->setValue(m_startValue - moved.x());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !m_pressed) {
                break;
            }
            m_pressed = nullptr;
            if (m_dragging) {
                m_dragging = false;
                // The child already got its release when the drag began, so this one is kept from
                // it.
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
