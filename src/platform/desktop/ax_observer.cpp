#include "platform/desktop/ax_observer.h"

#include "platform/desktop/x11_workspace.h"

#include <QCoreApplication>
#include <QList>

#include <atspi/atspi.h>

namespace {

// AT-SPI events and the notification each stands for; a focus event counts only when focus arrives.
struct ObservedAtspiEvent {
    const char* type;
    const char* notification;
};
constexpr ObservedAtspiEvent kObservedAtspiEvents[] = {
    {"object:text-changed", "AXValueChanged"},
    {"object:property-change:accessible-value", "AXValueChanged"},
    {"object:text-selection-changed", "AXSelectedTextChanged"},
    {"object:state-changed:focused", "AXFocusedUIElementChanged"},
};

QStringList notificationsOfWindowChange(X11Workspace::WindowChange change) {
    switch (change) {
        case X11Workspace::WindowChange::Created:
            return {QStringLiteral("AXWindowCreated")};
        case X11Workspace::WindowChange::Destroyed:
            return {QStringLiteral("AXUIElementDestroyed")};
        case X11Workspace::WindowChange::Moved:
            return {QStringLiteral("AXWindowMoved")};
        case X11Workspace::WindowChange::Resized:
            return {QStringLiteral("AXWindowResized")};
        case X11Workspace::WindowChange::Minimized:
            return {QStringLiteral("AXWindowMiniaturized")};
        case X11Workspace::WindowChange::Restored:
            return {QStringLiteral("AXWindowDeminiaturized")};
        case X11Workspace::WindowChange::TitleChanged:
            return {QStringLiteral("AXTitleChanged")};
        case X11Workspace::WindowChange::Activated:
            return {QStringLiteral("AXFocusedWindowChanged"), QStringLiteral("AXMainWindowChanged")};
    }
    return {};
}

// The listeners are shared by every observer and exist only while one does, so an idle host
// receives no accessibility traffic.
struct AxObserverRegistry {
    QList<AxObserver*> observers;
    AtspiEventListener* listener = nullptr;
    QMetaObject::Connection windowChanges;
};

AxObserverRegistry& axObserverRegistry() {
    static AxObserverRegistry registry;
    return registry;
}

void deliverToObservers(qint32 pid, const AxElement& element, const QStringList& notifications) {
    // A callback may end observers; deliver to the ones alive now.
    const QList<AxObserver*> observers = axObserverRegistry().observers;
    for (AxObserver* observer : observers) {
        if (observer->pid() != pid || !axObserverRegistry().observers.contains(observer)) {
            continue;
        }
        for (const QString& notification : notifications) {
            observer->deliver(element, notification);
        }
    }
}

// Runs inside libatspi's dispatch of the connection the event came on, where a call to the application
// would wait for that very dispatch to end, for ever. So it keeps only what the event carries and leaves
// every question to the application for the event loop's next turn.
void onAtspiObserverEvent(AtspiEvent* event, void*) {
    QString notification;
    for (const ObservedAtspiEvent& observed : kObservedAtspiEvents) {
        if (qstrncmp(event->type, observed.type, qstrlen(observed.type)) == 0) {
            notification = QString::fromLatin1(observed.notification);
        }
    }
    const bool focusLost = notification == QLatin1String("AXFocusedUIElementChanged") && event->detail1 == 0;
    if (!notification.isEmpty() && !focusLost && event->source) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [element = AxElement::accessible(event->source), notification] {
                if (axObserverRegistry().observers.isEmpty()) {
                    return;
                }
                if (const std::optional<qint32> pid = element.pid()) {
                    deliverToObservers(*pid, element, {notification});
                }
            },
            Qt::QueuedConnection);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void startAxObserverListeners(AxObserverRegistry& registry) {
    registry.listener = atspi_event_listener_new(onAtspiObserverEvent, nullptr, nullptr);
    for (const ObservedAtspiEvent& observed : kObservedAtspiEvents) {
        GError* error = nullptr;
        atspi_event_listener_register(registry.listener, observed.type, &error);
        g_clear_error(&error);
    }
    registry.windowChanges = QObject::connect(
        &X11Workspace::shared(), &X11Workspace::windowChanged,
        [](X11Workspace::WindowId window, qint32 pid, X11Workspace::WindowChange change) {
            deliverToObservers(pid, AxElement::window(window, pid), notificationsOfWindowChange(change));
        });
}

void stopAxObserverListeners(AxObserverRegistry& registry) {
    for (const ObservedAtspiEvent& observed : kObservedAtspiEvents) {
        GError* error = nullptr;
        atspi_event_listener_deregister(registry.listener, observed.type, &error);
        g_clear_error(&error);
    }
    g_object_unref(registry.listener);
    registry.listener = nullptr;
    QObject::disconnect(registry.windowChanges);
}

}  // namespace

std::unique_ptr<AxObserver> AxObserver::create(qint32 pid, Callback callback, qint32* errorCode) {
    if (!AxElement::application(pid)
             .attribute(QString::fromLatin1(AxAttribute::kFocusedUIElement))
             .isValid()) {
        if (errorCode) {
            *errorCode = kCannotCompleteError;
        }
        return nullptr;
    }
    std::unique_ptr<AxObserver> observer(new AxObserver(pid, std::move(callback)));
    AxObserverRegistry& registry = axObserverRegistry();
    if (registry.observers.isEmpty()) {
        startAxObserverListeners(registry);
    }
    registry.observers.append(observer.get());
    return observer;
}

AxObserver::~AxObserver() {
    AxObserverRegistry& registry = axObserverRegistry();
    registry.observers.removeAll(this);
    if (registry.observers.isEmpty() && registry.listener) {
        stopAxObserverListeners(registry);
    }
}

bool AxObserver::addNotification(const AxElement& element, const QString& notification) {
    if (element.kind() != AxElement::Kind::Application || element.pid() != m_pid) {
        return false;
    }
    m_notifications.insert(notification);
    return true;
}

bool AxObserver::removeNotification(const AxElement& element, const QString& notification) {
    if (element.kind() != AxElement::Kind::Application || element.pid() != m_pid) {
        return false;
    }
    return m_notifications.remove(notification);
}

void AxObserver::deliver(const AxElement& element, const QString& notification) const {
    if (m_attached && m_notifications.contains(notification)) {
        m_callback(element, notification);
    }
}
