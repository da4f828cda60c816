#pragma once

#include "platform/desktop/running_application.h"

#include <QHash>
#include <QMetaObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>

class AccessibilityObserversDelegate;
class AxElement;
class AxObserver;
class X11Workspace;

/// How the observers treat a process.
enum class AppObservation { Observe, Ignored, OwnProgram };

/// This program for its own pid or its own name (also when neither has a name); Ignored when `ignoredNames`
/// holds the application's name (the empty text for none); else Observe.
AppObservation isIgnoredApp(qint32 pid, const QStringList& ignoredNames);
/// True when the application's accessibility answers: its focused element can be read.
bool isAccessibilityServerReady(qint32 pid);

/// Keeps the host subscribed to the accessibility notifications of the application the user works in: a
/// regular observer for each activated application, removed at its deactivation, and a persistent one
/// for minimise and restore that lasts until stop.
class AccessibilityObserversManager {
public:
    explicit AccessibilityObserversManager(X11Workspace& workspace);
    ~AccessibilityObserversManager();
    AccessibilityObserversManager(const AccessibilityObserversManager&) = delete;
    AccessibilityObserversManager& operator=(const AccessibilityObserversManager&) = delete;

    /// The process-wide manager over the shared workspace, created on first use.
    static AccessibilityObserversManager& shared();

    static const QStringList& observedNotifications();
    static const QStringList& persistentNotifications();

    /// Held weakly.
    void setDelegate(std::weak_ptr<AccessibilityObserversDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    /// Follows application activations; a second start does nothing.
    void start();
    /// Stops following them and removes every observer, also when never started.
    void stop();

    /// What the workspace reports; none stands for a report without an application.
    void appActivationReceived(const std::optional<RunningApplication>& application);
    void appDeactivationReceived(const std::optional<RunningApplication>& application);

    void startNotificationsObserver(qint32 pid, QStringList notifications);
    void stopNotificationsObserver(qint32 pid);
    void startPersistentNotificationsObserver(qint32 pid);
    void stopPersistentNotificationsObserver(qint32 pid);
    void stopOwnProcessObserver();

    bool isStarted() const { return m_isStarted; }
    const QStringList& ignoredAppNames() const { return m_ignoredAppNames; }
    QList<qint32> observedPids() const { return m_observers.keys(); }
    QList<qint32> persistentlyObservedPids() const { return m_persistentObservers.keys(); }

private:
    std::shared_ptr<AxObserver> makeObserver(qint32 pid, const char* signature, const QString& failure);
    void removeObserver(QHash<qint32, std::shared_ptr<AxObserver>>& observers, qint32 pid,
                        const QStringList& notifications, const char* signature, const QString& message);
    static void forEachApplicationElement(
        qint32 pid, const QStringList& notifications,
        const std::function<void(const AxElement&, const QString&)>& action);
    void observerCallback(const AxElement& element, const QString& notification);
    QString applicationReference(qint32 pid, const QString& fallbackName = QStringLiteral("Unknown")) const;
    void log(const char* level, const char* signature, const QString& message,
             std::source_location where = std::source_location::current()) const;

    X11Workspace& m_workspace;
    std::weak_ptr<AccessibilityObserversDelegate> m_delegate;
    QStringList m_ignoredAppNames;
    QHash<qint32, std::shared_ptr<AxObserver>> m_observers;
    QHash<qint32, std::shared_ptr<AxObserver>> m_persistentObservers;
    bool m_isStarted = false;
    QMetaObject::Connection m_activationObserver;
    QMetaObject::Connection m_deactivationObserver;
    // Deliveries wait in the event queue; they check this before reaching a manager that may be gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
