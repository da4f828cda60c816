#include "host/general/startup_gate.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>

#include <utility>

StartupGate& StartupGate::shared() {
    static StartupGate gate;
    return gate;
}

void StartupGate::holdUntilFirstPage(QWidget& view, int settleMs, int fallbackMs) {
    m_open = false;
    m_view = &view;
    m_settleMs = settleMs;
    // A page's paint goes to the widgets that show, often not its root: watch every widget below the view.
    qApp->installEventFilter(this);
    QTimer::singleShot(fallbackMs, this, &StartupGate::open);
}

void StartupGate::whenOpen(QObject* context, std::function<void()> work) {
    if (m_open) {
        QTimer::singleShot(0, context, std::move(work));
        return;
    }
    m_held.push_back({context, std::move(work)});
}

bool StartupGate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_open && m_view && watched != m_view && watched->isWidgetType() &&
        m_view->isAncestorOf(static_cast<QWidget*>(watched))) {
        // The painted page reaches the X server when the event loop is about to wait, where Qt sends
        // what it has queued: the held work runs after that, or it would keep the page from the screen.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &StartupGate::pageShown, Qt::ConnectionType(Qt::UniqueConnection | Qt::SingleShotConnection));
    }
    return false;
}

void StartupGate::pageShown() {
    qApp->removeEventFilter(this);
    QTimer::singleShot(m_settleMs, this, &StartupGate::open);
}

void StartupGate::open() {
    if (m_open) {
        return;
    }
    m_open = true;
    qApp->removeEventFilter(this);
    for (Held& held : std::exchange(m_held, {})) {
        if (held.context) {
            QTimer::singleShot(0, held.context, std::move(held.work));
        }
    }
}
