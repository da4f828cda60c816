#include "host/general/startup_gate.h"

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
        // The page's paint is still on its way to the screen: open once it has been handled.
        QTimer::singleShot(0, this, &StartupGate::open);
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
