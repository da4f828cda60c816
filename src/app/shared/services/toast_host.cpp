#include "shared/services/toast_host.h"

#include "shared/widgets/zuno_message_toast.h"

#include <QEvent>
#include <QWidget>

ToastHost::ToastHost(QWidget* root, Clock& clock) : QObject(root), m_root(root), m_clock(clock) {
    root->installEventFilter(this);
}

ToastHost::~ToastHost() {
    for (Shown& shown : m_shown) {
        shown.expiry.reset();
    }
}

ToastHost* ToastHost::find(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (auto* host = current->findChild<ToastHost*>(QString(), Qt::FindDirectChildrenOnly)) {
            return host;
        }
    }
    return nullptr;
}

void ToastHost::show(ZunoMessageToast* toast, std::chrono::milliseconds duration, ToastPlacement placement,
                     bool dismissOthers) {
    if (dismissOthers) {
        dismissAll();
    }
    toast->setParent(m_root);
    Shown shown{toast, placement, nullptr};
    QPointer<ZunoMessageToast> guard(toast);
    shown.expiry = m_clock.schedule(duration, [this, guard] {
        if (guard) {
            dismiss(guard);
        }
    });
    place(shown);
    toast->show();
    toast->raise();
    m_shown.push_back(std::move(shown));
}

void ToastHost::dismissAll() {
    std::vector<Shown> shown = std::move(m_shown);
    m_shown.clear();
    for (Shown& entry : shown) {
        entry.expiry.reset();
        if (entry.toast) {
            entry.toast->hide();
            entry.toast->deleteLater();
        }
    }
}

void ToastHost::dismiss(ZunoMessageToast* toast) {
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it->toast == toast) {
            std::unique_ptr<ScheduledCall> expiry = std::move(it->expiry);
            m_shown.erase(it);
            toast->hide();
            toast->deleteLater();
            return;
        }
    }
}

QList<ZunoMessageToast*> ToastHost::toasts() const {
    QList<ZunoMessageToast*> result;
    for (const Shown& shown : m_shown) {
        if (shown.toast) {
            result.append(shown.toast);
        }
    }
    return result;
}

void ToastHost::place(const Shown& shown) const {
    ZunoMessageToast* toast = shown.toast;
    toast->adjustSize();
    const QSize size = toast->sizeHint().expandedTo(toast->size());
    const QRect area = m_root->rect();
    int x = area.center().x() - size.width() / 2;
    int y = area.center().y() - size.height() / 2;
    const Qt::Alignment alignment = shown.placement.alignment;
    if (alignment & Qt::AlignLeft) {
        x = area.left();
    } else if (alignment & Qt::AlignRight) {
        x = area.right() - size.width();
    }
    if (alignment & Qt::AlignTop) {
        y = area.top();
    } else if (alignment & Qt::AlignBottom) {
        y = area.bottom() + 1 - size.height();
    }
    toast->move(x + shown.placement.offset.x(), y + shown.placement.offset.y());
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_root && event->type() == QEvent::Resize) {
        for (const Shown& shown : m_shown) {
            if (shown.toast) {
                place(shown);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
