#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

/// Lets a left-button drag anywhere over `area`'s viewport scroll it sideways, as a finger would, while
/// a click (press and release without moving the start-drag distance) still reaches the child under the
/// pointer. The child sees the press; once the pointer has moved far enough the child gets a release
/// outside itself, so it lets go without acting, and the drag's later moves and release reach no child.
/// Owned by the area.
class DragScroller : public QObject {
    Q_OBJECT

public:
    explicit DragScroller(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void letGoOfPressedChild();

    // The area owns this filter, so it outlives it; a guarded pointer would be read as the area while its
    // destructor removes its children, when it is no longer one.
    QAbstractScrollArea* m_area = nullptr;
    QPointer<QWidget> m_pressed;
    bool m_dragging = false;
    bool m_lettingGo = false;
    QPoint m_pressAt;
    quint64 m_pressTimestamp = 0;
    int m_startValue = 0;
};
