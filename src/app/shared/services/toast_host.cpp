/*
 * Keeps toasts as children of one root widget, each with its placement, its timed removal and the
 * control pressed before it appeared. Showing a toast places it, raises it and records it; its
 * expiry, or a later toast that clears the others, takes it off again. An event filter on the
 * whole application feeds two things: the last pressed control, which placement avoids, and the
 * presses over toast buttons, which are handed on because the toasts themselves let the mouse
 * through.
 */
#include "shared/services/toast_host.h"

#include "shared/widgets/zuno_message_toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Pixels left free between the control and the toast's visible card, not its outer margin.
constexpr int kCauseGap = 8;

// isAncestorOf is false for the widget itself, hence the separate equality test.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    return widget == ancestor || ancestor->isAncestorOf(widget);
}

}  // namespace

ToastHost::ToastHost(QWidget* root, Clock& clock) : QObject(root), m_root(root), m_clock(clock) {
    root->installEventFilter(this);
    // The presses of the whole window: which control was pressed last, and the presses over a toast's
    // buttons, which the toast's pass-through lets fall to the widget beneath.
    qApp->installEventFilter(this);
}

// The scheduled calls capture this host, so they are dropped before it goes.
ToastHost::~ToastHost() {
    for (Shown& shown : m_shown) {
        shown.expiry.reset();
    }
}

// Starts at the widget itself and climbs; a host is a direct child of its root, so deeper hosts of
// sibling areas are not picked up.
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
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cause is fixed now, so later presses do not move a toast that is already up.
    Shown shown{toast, placement, nullptr, m_lastPressed};
    QPointer<ZunoMessageToast> guard(toast);
    // The guard turns null if the toast is destroyed before its time, and the call then does
    // nothing.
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
    // The list is emptied before any toast is hidden, so events raised by hiding find no
    // half-removed entries.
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
            // The call may be the one running now, so it is held here past the erase and released
            // only on return.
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
    // Centred on both axes unless the alignment names an edge.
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
        // QRect's bottom is inclusive, hence the 1: a root 600 high and a toast 80 high give 520,
        // and the default offset of -30 lifts it to 490.
        y = area.bottom() + 1 - size.height();
    }
    QRect card(QPoint(x + shown.placement.offset.x(), y + shown.placement.offset.y()), size);
    // Above the control that caused it, else below it; where neither fits, where it was asked for.
    const QWidget* cause = shown.cause;
    // A press on the bare root is left out, since the root covers the whole area and no place
    // would be clear of it.
    if (cause != nullptr && cause->isVisible() && isInside(cause, m_root) && cause != m_root) {
        const QRect covered(cause->mapTo(m_root, QPoint(0, 0)), cause->size());
        const int margin = ZunoMessageToast::kOuterMargin;
        // Only the card inside the outer margin counts as covering the control.
        if (card.adjusted(margin, margin, -margin, -margin).intersects(covered)) {
            // With the control's top at 500, a height of 80 and a margin of 10 this is 422, so the
            // visible card ends at 492, 8 above the control.
            const int above = covered.top() - kCauseGap - size.height() + margin;
            const int below = covered.bottom() + 1 + kCauseGap - margin;
            // The margin may hang over the root's edge, the card may not.
            if (above >= area.top() - margin) {
                card.moveTop(above);
            } else if (below + size.height() <= area.bottom() + 1 + margin) {
                card.moveTop(below);
            }
        }
    }
    toast->move(card.topLeft());
}

bool ToastHost::passToToastButton(QWidget* receiver, QMouseEvent* event) {
    // Moves and the release go to the button that took the press, even when the pointer has left
    // it.
    QWidget* target = m_pressedButton;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        target = nullptr;
        const QPoint global = event->globalPosition().toPoint();
        // Newest first, as later toasts are raised above earlier ones.
        for (auto it = m_shown.rbegin(); it != m_shown.rend() && target == nullptr; ++it) {
            if (it->toast && it->toast->isVisible()) {
                target = it->toast->buttonAt(global);
            }
        }
        m_pressedButton = target;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Cleared for the next gesture; target still holds the button, so this release reaches it.
        m_pressedButton = nullptr;
    }
    // Events already bound for the button go their normal way.
    if (target == nullptr || isInside(receiver, target)) {
        return false;
    }
    const QPoint local = target->mapFromGlobal(event->globalPosition().toPoint());
    QWidget* deepest = target->childAt(local);
    QWidget* at = deepest != nullptr ? deepest : target;
    // The local position is recomputed for the new receiver; the rest is carried over.
    QMouseEvent handed(event->type(), at->mapFromGlobal(event->globalPosition()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    // sendEvent runs the application's filters again; the flag makes eventFilter ignore the handed
    // event.
    m_handingOver = true;
    QCoreApplication::sendEvent(at, &handed);
    m_handingOver = false;
    event->accept();
    return true;
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_root && type == QEvent::Resize) {
        for (const Shown& shown : m_shown) {
            if (shown.toast) {
                place(shown);
            }
        }
        return false;
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    // The application filter also sees mouse events sent to non-widgets such as QWindow.
    if (!mouse || m_handingOver || !watched->isWidgetType()) {
        return false;
    }
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != m_root->window()) {
        return false;
    }
    if (passToToastButton(receiver, static_cast<QMouseEvent*>(event))) {
        return true;
    }
    // A press handed to a toast has returned above, so it never becomes a cause.
    if (type == QEvent::MouseButtonPress && isInside(receiver, m_root)) {
        m_lastPressed = receiver;
    }
    return false;
}
