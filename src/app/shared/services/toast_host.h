#pragma once

#include "platform/time/clock.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class ZunoMessageToast;
class QMouseEvent;
class QWidget;

/// Where a toast sits on the host's root widget: an edge or corner and an offset from it.
struct ToastPlacement {
    Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignHCenter;
    QPoint offset{0, -30};
};

/// The layer that shows toasts above a root widget for a given time, on the clock it was given. A toast
/// takes only the presses on its own buttons: every other press goes to what lies under it. It keeps
/// clear of the control last pressed in the root, the one that usually caused it.
class ToastHost : public QObject {
    Q_OBJECT

public:
    explicit ToastHost(QWidget* root, Clock& clock = Clock::system());
    ~ToastHost() override;

    /// The host of the nearest ancestor of `widget` that has one, or nullptr.
    static ToastHost* find(const QWidget* widget);

    QWidget* root() const { return m_root; }

    /// Shows `toast` (reparented to the root) for `duration`; with `dismissOthers` every toast on screen
    /// goes first.
    void show(ZunoMessageToast* toast, std::chrono::milliseconds duration, ToastPlacement placement = {},
              bool dismissOthers = true);
    /// Removes every toast on screen.
    void dismissAll();

    QList<ZunoMessageToast*> toasts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QPointer<ZunoMessageToast> toast;
        ToastPlacement placement;
        std::unique_ptr<ScheduledCall> expiry;
        /// The control the toast keeps clear of.
        QPointer<QWidget> cause;
    };

    void dismiss(ZunoMessageToast* toast);
    void place(const Shown& shown) const;
    /// Hands a press, move or release meant for a toast's button to it; false for any other.
    bool passToToastButton(QWidget* receiver, QMouseEvent* event);

    QWidget* m_root;
    Clock& m_clock;
    std::vector<Shown> m_shown;
    QPointer<QWidget> m_lastPressed;
    /// The button of a toast the current press went to; the move and the release follow it there.
    QPointer<QWidget> m_pressedButton;
    bool m_handingOver = false;
};
