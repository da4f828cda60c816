#include "host/accessibility/observers/accessibility_observers_manager.h"

#include "host/accessibility/analytics_manager.h"
#include "host/accessibility/ax_queries.h"
#include "host/accessibility/observers/accessibility_observers_delegate.h"
#include "host/general/log_shim.h"
#include "platform/desktop/ax_element.h"
#include "platform/desktop/ax_observer.h"
#include "platform/desktop/x11_workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {

// Lists of application names; nothing is ignored or spared "AXSelectedTextChanged" today.
const QStringList kSelectedTextExcludedAppNames;

std::optional<QString> nameOfApplication(const std::optional<RunningApplication>& application) {
    if (!application || application->name.isEmpty()) {
        return std::nullopt;
    }
    return application->name;
}

}  // namespace

AppObservation isIgnoredApp(qint32 pid, const QStringList& ignoredNames) {
    const std::optional<QString> name = nameOfApplication(X11Workspace::shared().applicationWithPid(pid));
    const std::optional<QString> ownName = QString::fromLatin1(X11Workspace::kOwnName);
    if (pid == static_cast<qint32>(QCoreApplication::applicationPid()) || name == ownName) {
        return AppObservation::OwnProgram;
    }
    return ignoredNames.contains(name.value_or(QString())) ? AppObservation::Ignored
                                                           : AppObservation::Observe;
}

bool isAccessibilityServerReady(qint32 pid) {
    const std::optional<RunningApplication> application = X11Workspace::shared().applicationWithPid(pid);
    if (application && application->bundleId.startsWith(QLatin1String("com.apple."))) {
        return true;
    }
    const AxElement element = AxElement::application(pid);
    axAttribute(element, AxAttribute::kRole);
    return axAttribute(element, AxAttribute::kFocusedUIElement).isValid();
}

AccessibilityObserversManager::AccessibilityObserversManager(X11Workspace& workspace)
    : m_workspace(workspace) {}

AccessibilityObserversManager::~AccessibilityObserversManager() {
    QObject::disconnect(m_activationObserver);
    QObject::disconnect(m_deactivationObserver);
}

AccessibilityObserversManager& AccessibilityObserversManager::shared() {
    static auto* manager = new AccessibilityObserversManager(X11Workspace::shared());
    return *manager;
}

const QStringList& AccessibilityObserversManager::observedNotifications() {
    static const QStringList names{
        QStringLiteral("AXFocusedWindowChanged"),    QStringLiteral("AXMainWindowChanged"),
        QStringLiteral("AXSelectedTextChanged"),     QStringLiteral("AXValueChanged"),
        QStringLiteral("AXFocusedUIElementChanged"), QStringLiteral("AXWindowMoved"),
        QStringLiteral("AXWindowResized"),           QStringLiteral("AXWindowCreated"),
        QStringLiteral("AXUIElementDestroyed"),      QStringLiteral("AXTitleChanged")};
    return names;
}

const QStringList& AccessibilityObserversManager::persistentNotifications() {
    static const QStringList names{QStringLiteral("AXWindowDeminiaturized"),
                                   QStringLiteral("AXWindowMiniaturized")};
    return names;
}

void AccessibilityObserversManager::log(const char* level, const char* signature, const QString& message,
                                        std::source_location where) const {
    LogShim::write(level, QFileInfo(QString::fromUtf8(where.file_name())).fileName(),
                   static_cast<int>(where.line()), QString::fromLatin1(signature), message);
}

QString AccessibilityObserversManager::applicationReference(qint32 pid, const QString& fallbackName) const {
    const std::optional<QString> name = nameOfApplication(m_workspace.applicationWithPid(pid));
    return QStringLiteral("`%1` (%2)").arg(name.value_or(fallbackName)).arg(pid);
}

void AccessibilityObserversManager::start() {
    if (m_isStarted) {
        return;
    }
    m_isStarted = true;
    m_activationObserver = QObject::connect(
        &m_workspace, &X11Workspace::applicationActivated,
        [this](const RunningApplication& application) { appActivationReceived(application); });
    m_deactivationObserver = QObject::connect(
        &m_workspace, &X11Workspace::applicationDeactivated,
        [this](const RunningApplication& application) { appDeactivationReceived(application); });
}

void AccessibilityObserversManager::stop() {
    m_isStarted = false;
    QObject::disconnect(m_activationObserver);
    QObject::disconnect(m_deactivationObserver);
    for (const qint32 pid : m_observers.keys()) {
        stopNotificationsObserver(pid);
    }
    for (const qint32 pid : m_persistentObservers.keys()) {
        stopPersistentNotificationsObserver(pid);
    }
    stopOwnProcessObserver();
}

void AccessibilityObserversManager::appActivationReceived(
    const std::optional<RunningApplication>& application) {
    constexpr char signature[] = "appActivationReceived(notification:)";
    if (!application) {
        log("ERROR", signature,
            QStringLiteral("Cannot subscribe to notifications - no NSRunningApplication found"));
        return;
    }
    if (isIgnoredApp(application->pid, m_ignoredAppNames) != AppObservation::Observe) {
        return;
    }
    log("INFO", signature,
        QStringLiteral("Application %1 activated").arg(applicationReference(application->pid)));
    if (!isAccessibilityServerReady(application->pid)) {
        log("ERROR", signature, QStringLiteral("AXServer not fully initialized"));
        AnalyticsManager::Accessibility::logServerInitializationError(*application);
    }
    if (const std::shared_ptr<AccessibilityObserversDelegate> delegate = m_delegate.lock()) {
        delegate->appActivated(nameOfApplication(application), application->pid);
    }
    startNotificationsObserver(application->pid, observedNotifications());
    startPersistentNotificationsObserver(application->pid);
}

void AccessibilityObserversManager::appDeactivationReceived(
    const std::optional<RunningApplication>& application) {
    constexpr char signature[] = "appDeactivationReceived(notification:)";
    if (!application) {
        log("ERROR", signature,
            QStringLiteral("Cannot unsubscribe to notifications - no NSRunningApplication found"));
        return;
    }
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (frontmost && isIgnoredApp(frontmost->pid, m_ignoredAppNames) == AppObservation::OwnProgram) {
        log("DEBUG", signature,
            QStringLiteral("Tessal is active, ignoring deactivation of ") +
                applicationReference(application->pid));
        return;
    }
    if (isIgnoredApp(application->pid, m_ignoredAppNames) != AppObservation::Observe) {
        return;
    }
    log("INFO", signature,
        QStringLiteral("Application %1 deactivated").arg(applicationReference(application->pid)));
    if (const std::shared_ptr<AccessibilityObserversDelegate> delegate = m_delegate.lock()) {
        delegate->appDeactivated(nameOfApplication(application), application->pid);
    }
    stopNotificationsObserver(application->pid);
}

void AccessibilityObserversManager::startNotificationsObserver(qint32 pid, QStringList notifications) {
    constexpr char signature[] = "startNotificationsObserver(for:notifications:)";
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        const std::weak_ptr<int> alive = m_lifetime;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, pid, notifications] {
            if (alive.lock()) {
                startNotificationsObserver(pid, notifications);
            }
        });
        return;
    }
    stopNotificationsObserver(pid);
    log("INFO", signature, QStringLiteral("Registering observers for ") + applicationReference(pid));
    const std::shared_ptr<AxObserver> observer =
        makeObserver(pid, signature, QStringLiteral("Failed to register observer for "));
    if (!observer) {
        return;
    }
    m_observers.insert(pid, observer);
    const std::optional<QString> name = nameOfApplication(m_workspace.applicationWithPid(pid));
    if (kSelectedTextExcludedAppNames.contains(name.value_or(QString()))) {
        notifications.removeAll(QStringLiteral("AXSelectedTextChanged"));
    }
    forEachApplicationElement(pid, notifications,
                              [&](const AxElement& application, const QString& notification) {
                                  observer->addNotification(application, notification);
                              });
    observer->attach();
    log("INFO", signature, QStringLiteral("Observer registered for ") + applicationReference(pid));
}

void AccessibilityObserversManager::startPersistentNotificationsObserver(qint32 pid) {
    constexpr char signature[] = "startPersistentNotificationsObserver(for:)";
    if (m_persistentObservers.contains(pid)) {
        log("DEBUG", signature,
            QStringLiteral("Persistent observer already registered for ") + applicationReference(pid));
        return;
    }
    log("INFO", signature,
        QStringLiteral("Registering persistent observers for ") + applicationReference(pid));
    const std::shared_ptr<AxObserver> observer =
        makeObserver(pid, signature, QStringLiteral("Failed to register persistent observer for "));
    if (!observer) {
        return;
    }
    m_persistentObservers.insert(pid, observer);
    forEachApplicationElement(pid, persistentNotifications(),
                              [&](const AxElement& application, const QString& notification) {
                                  observer->addNotification(application, notification);
                              });
    observer->attach();
    log("INFO", signature, QStringLiteral("Persistent observer registered for ") + applicationReference(pid));
}

void AccessibilityObserversManager::stopNotificationsObserver(qint32 pid) {
    removeObserver(m_observers, pid, observedNotifications(), "stopNotificationsObserver(for:)",
                   QStringLiteral("Stopped observing notifications for "));
}

void AccessibilityObserversManager::stopPersistentNotificationsObserver(qint32 pid) {
    removeObserver(m_persistentObservers, pid, persistentNotifications(),
                   "stopPersistentNotificationsObserver(for:)",
                   QStringLiteral("Stopped observing persistent notifications for "));
}

std::shared_ptr<AxObserver> AccessibilityObserversManager::makeObserver(qint32 pid, const char* signature,
                                                                        const QString& failure) {
    qint32 errorCode = 0;
    std::shared_ptr<AxObserver> observer = AxObserver::create(
        pid, [this](const AxElement& element, const QString& name) { observerCallback(element, name); },
        &errorCode);
    if (!observer) {
        log("ERROR", signature, failure + applicationReference(pid));
        AnalyticsManager::Accessibility::logObserverError(errorCode, pid);
    }
    return observer;
}

void AccessibilityObserversManager::removeObserver(QHash<qint32, std::shared_ptr<AxObserver>>& observers,
                                                   qint32 pid, const QStringList& notifications,
                                                   const char* signature, const QString& message) {
    const std::shared_ptr<AxObserver> observer = observers.value(pid);
    if (!observer) {
        return;
    }
    observer->detach();
    forEachApplicationElement(pid, notifications,
                              [&](const AxElement& application, const QString& notification) {
                                  observer->removeNotification(application, notification);
                              });
    observers.remove(pid);
    log("INFO", signature, message + applicationReference(pid));
}

// Each registration addresses a freshly made application element whose role is read first, so a
// process whose accessibility has gone answers each one afresh.
void AccessibilityObserversManager::forEachApplicationElement(
    qint32 pid, const QStringList& notifications,
    const std::function<void(const AxElement&, const QString&)>& action) {
    for (const QString& notification : notifications) {
        const AxElement application = AxElement::application(pid);
        axAttribute(application, AxAttribute::kRole);
        action(application, notification);
    }
}

void AccessibilityObserversManager::stopOwnProcessObserver() {
    const auto ownPid = static_cast<qint32>(QCoreApplication::applicationPid());
    stopNotificationsObserver(ownPid);
    log("INFO", "stopOwnProcessObserver()",
        QStringLiteral("Stopped own process observer for ") +
            applicationReference(ownPid, QStringLiteral("Tessal")));
}

void AccessibilityObserversManager::observerCallback(const AxElement& element, const QString& notification) {
    const std::weak_ptr<int> alive = m_lifetime;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, element, notification] {
        if (!alive.lock()) {
            return;
        }
        const std::optional<qint32> pid = element.pid();
        const std::shared_ptr<AccessibilityObserversDelegate> delegate = m_delegate.lock();
        if (!pid || !delegate) {
            return;
        }
        delegate->notificationReceived(notification, element, *pid);
    });
}
