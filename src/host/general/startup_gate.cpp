#include "host/general/startup_gate.h"

#include <QAbstractEventDispatcher>
#include <QChildEvent>
#include <QTimer>

#include <utility>

StartupGate& StartupGate::shared() {
    static StartupGate gate;
    return gate;
}

void StartupGate::holdUntilFirstPage(QWidget& view, int fallbackMs) {
    m_open = false;
    m_view = &view;
    view.installEventFilter(this);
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
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        if (auto* page = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            page->installEventFilter(this);
        }
    } else if (watched != m_view && event->type() == QEvent::Paint && !m_open) {
        // The painted page reaches the X server when the event loop is about to wait, where Qt sends
        // what it has queued: the held work runs after that, or it would keep the page from the screen.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                &StartupGate::open, Qt::SingleShotConnection);
    }
    return false;
}

void StartupGate::open() {
    if (m_open) {
        return;
    }
    m_open = true;
    if (m_view) {
        m_view->removeEventFilter(this);
        for (QWidget* page : m_view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            page->removeEventFilter(this);
        }
    }
    for (Held& held : std::exchange(m_held, {})) {
        if (held.context) {
            QTimer::singleShot(0, held.context, std::move(held.work));
        }
    }
}
