#pragma once

#include "platform/desktop/ax_element.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

/// Accessibility notifications of one process: window changes from the window manager, focus, value and
/// selection changes from its AT-SPI tree. Notifications are delivered only while the observer is
/// attached, for the names added on the process's application element, on the calling thread.
class AxObserver {
public:
    /// Called with the element that changed and the notification's name.
    using Callback = std::function<void(const AxElement& element, const QString& notification)>;

    /// The error code a creation fails with when the process has no tree on the accessibility bus.
    static constexpr qint32 kCannotCompleteError = -25204;

    /// An observer of `pid`; none, with `errorCode` set, when the process is not on the accessibility bus.
    static std::unique_ptr<AxObserver> create(qint32 pid, Callback callback, qint32* errorCode);
    ~AxObserver();
    AxObserver(const AxObserver&) = delete;
    AxObserver& operator=(const AxObserver&) = delete;

    /// Starts delivering `notification`; false when `element` is not the application of this process.
    bool addNotification(const AxElement& element, const QString& notification);
    /// Stops delivering `notification`; false when it was not added.
    bool removeNotification(const AxElement& element, const QString& notification);
    /// Starts and stops delivery as a whole.
    void attach() { m_attached = true; }
    void detach() { m_attached = false; }

    qint32 pid() const { return m_pid; }
    /// Hands `notification` on when it is added and the observer is attached.
    void deliver(const AxElement& element, const QString& notification) const;

private:
    AxObserver(qint32 pid, Callback callback) : m_pid(pid), m_callback(std::move(callback)) {}

    qint32 m_pid;
    Callback m_callback;
    QSet<QString> m_notifications;
    bool m_attached = false;
};
