#include "host/accessibility/accessibility_notifications_manager.h"

#include "host/accessibility/accessibility_notifications_delegate.h"
#include "host/accessibility/ax_queries.h"
#include "host/general/debug_manager.h"
#include "host/general/extensions/rect_extensions.h"
#include "host/general/host_log.h"
#include "platform/time/clock.h"

#include <QRectF>

namespace {

bool isTextEntryRole(const QVariant& role) {
    return role.metaType() == QMetaType::fromType<QString>() &&
           (role.toString() == QLatin1String("AXTextField") ||
            role.toString() == QLatin1String("AXTextArea"));
}

}  // namespace

AccessibilityNotificationsManager::AccessibilityNotificationsManager(Clock& clock) : m_clock(clock) {}

AccessibilityNotificationsManager::~AccessibilityNotificationsManager() = default;

const std::shared_ptr<AccessibilityNotificationsManager>& AccessibilityNotificationsManager::shared() {
    static const auto* manager = new std::shared_ptr<AccessibilityNotificationsManager>(
        new AccessibilityNotificationsManager(Clock::system()));
    return *manager;
}

void AccessibilityNotificationsManager::addDelegate(
    const std::shared_ptr<AccessibilityNotificationsDelegate>& delegate) {
    removeDelegate(delegate);
    m_delegates.append(delegate);
}

void AccessibilityNotificationsManager::removeDelegate(
    const std::shared_ptr<AccessibilityNotificationsDelegate>& delegate) {
    m_delegates.removeIf([&](const std::weak_ptr<AccessibilityNotificationsDelegate>& held) {
        return held.expired() || held.lock() == delegate;
    });
}

void AccessibilityNotificationsManager::forEachDelegate(
    const std::function<void(AccessibilityNotificationsDelegate&)>& call) {
    const QList<std::weak_ptr<AccessibilityNotificationsDelegate>> delegates = m_delegates;
    for (const std::weak_ptr<AccessibilityNotificationsDelegate>& held : delegates) {
        if (const std::shared_ptr<AccessibilityNotificationsDelegate> delegate = held.lock()) {
            call(*delegate);
        }
    }
}

void AccessibilityNotificationsManager::appActivated(const std::optional<QString>& name, qint32 pid) {
    HostLog::debug(QStringLiteral("Application activated: %1 %2")
                       .arg(name.value_or(QStringLiteral("Unknown")))
                       .arg(pid));
    m_currentSource = name;
    if (const std::optional<AxElement> window = windowOfProcess(pid)) {
        handleWindowActivation(*window, pid);
    }
}

void AccessibilityNotificationsManager::appDeactivated(const std::optional<QString>& name, qint32 pid) {
    HostLog::debug(QStringLiteral("Application deactivated: %1 %2")
                       .arg(name.value_or(QStringLiteral("Unknown")))
                       .arg(pid));
}

void AccessibilityNotificationsManager::notificationReceived(const QString& notification,
                                                             const AxElement& element, qint32 pid) {
    static const QStringList activations{QStringLiteral("AXFocusedWindowChanged"),
                                         QStringLiteral("AXMainWindowChanged"),
                                         QStringLiteral("AXWindowCreated"), QStringLiteral("AXWindowMoved"),
                                         QStringLiteral("AXWindowResized")};
    if (activations.contains(notification)) {
        handleWindowActivation(element, pid);
    } else if (notification == QLatin1String("AXWindowDeminiaturized")) {
        handleWindowRestored(element);
    } else if (notification == QLatin1String("AXWindowMiniaturized")) {
        handleWindowMinimized(element);
    } else if (notification == QLatin1String("AXUIElementDestroyed")) {
        handleElementDestroyed(element);
    } else if (notification == QLatin1String("AXTitleChanged")) {
        handleTitleChanged(element, pid);
    } else if (notification == QLatin1String("AXValueChanged")) {
        handleValueChanged(element);
    } else if (notification == QLatin1String("AXSelectedTextChanged") ||
               notification == QLatin1String("AXFocusedUIElementChanged")) {
        handleFocusChanged(element);
    }
}

void AccessibilityNotificationsManager::notifyWithScreen(
    const TrackedWindow& window,
    const std::function<void(AccessibilityNotificationsDelegate&, QScreen*)>& call) {
    forEachDelegate([&](AccessibilityNotificationsDelegate& delegate) {
        const std::optional<QPointF> position = axPosition(window.element);
        const std::optional<QSizeF> size = axSize(window.element);
        if (!position || !size) {
            return;
        }
        if (QScreen* screen = findScreen(QRectF(*position, *size))) {
            call(delegate, screen);
        }
    });
}

void AccessibilityNotificationsManager::handleWindowActivation(const AxElement& element, qint32 pid) {
    const std::optional<TrackedWindow> window = m_windowsManager.trackWindow(element, pid);
    if (!window) {
        return;
    }
    notifyWithScreen(*window, [&](AccessibilityNotificationsDelegate& delegate, QScreen* screen) {
        delegate.windowActivated(window->element, screen);
    });
}

void AccessibilityNotificationsManager::handleWindowRestored(const AxElement& element) {
    const QList<TrackedWindow> matching = m_windowsManager.windowsMatching(element);
    if (matching.isEmpty()) {
        return;
    }
    const TrackedWindow& window = matching.first();
    notifyWithScreen(window, [&](AccessibilityNotificationsDelegate& delegate, QScreen* screen) {
        delegate.windowRestored(window.element, screen);
    });
}

void AccessibilityNotificationsManager::handleWindowMinimized(const AxElement& element) {
    const QList<TrackedWindow> matching = m_windowsManager.windowsMatching(element);
    if (!matching.isEmpty()) {
        forEachDelegate([&](AccessibilityNotificationsDelegate& delegate) {
            delegate.windowMinimized(matching.first());
        });
    }
}

void AccessibilityNotificationsManager::handleElementDestroyed(const AxElement& element) {
    for (const TrackedWindow& entry : m_windowsManager.windowsMatching(element)) {
        if (axAttribute(entry.element, AxAttribute::kRole).metaType() == QMetaType::fromType<QString>()) {
            continue;
        }
        QList<TrackedWindow>& tracked = m_windowsManager.trackedWindows();
        const qsizetype index = tracked.indexOf(entry);
        if (index < 0) {
            return;
        }
        const TrackedWindow removed = tracked.takeAt(index);
        forEachDelegate(
            [&](AccessibilityNotificationsDelegate& delegate) { delegate.windowClosed(removed); });
    }
}

void AccessibilityNotificationsManager::handleTitleChanged(const AxElement& element, qint32 pid) {
    if (const std::optional<TrackedWindow> window = m_windowsManager.trackWindow(element, pid)) {
        forEachDelegate(
            [&](AccessibilityNotificationsDelegate& delegate) { delegate.windowTitleChanged(*window); });
    }
}

void AccessibilityNotificationsManager::handleValueChanged(const AxElement& element) {
    if (!isTextEntryRole(axAttribute(element, AxAttribute::kRole))) {
        return;
    }
    // Replacing the handle cancels the pending check; the manager owns it, so it never outlives us.
    m_valueDebounceWorkItem = m_clock.schedule(kValueDebounce, [] {
        DebugManager& debug = DebugManager::shared();
        debug.setDebugText(QStringLiteral("Debug information moved to ContextFetchingService"));
        debug.printDebugText();
    });
}

void AccessibilityNotificationsManager::handleFocusChanged(const AxElement& element) {
    if (const std::optional<qint32> pid = element.pid()) {
        const AppObservation observation = isIgnoredApp(*pid, {});
        forEachDelegate([&](AccessibilityNotificationsDelegate& delegate) {
            delegate.focusedElementChanged(*pid, observation);
        });
    }
}
