#pragma once

#include "host/accessibility/accessibility_windows_manager.h"
#include "host/accessibility/observers/accessibility_observers_delegate.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityNotificationsDelegate;
class QScreen;
class Clock;
class ScheduledCall;

/// Decides what the accessibility notifications of other applications do: keeps the list of windows
/// seen, passes window events on to its delegates and debounces value changes of text fields.
class AccessibilityNotificationsManager final : public AccessibilityObserversDelegate {
public:
    /// How long a text field's value has to stay unchanged before it is looked at.
    static constexpr std::chrono::milliseconds kValueDebounce{500};

    explicit AccessibilityNotificationsManager(Clock& clock);
    ~AccessibilityNotificationsManager() override;

    /// The process-wide manager on the system clock, created on first use.
    static const std::shared_ptr<AccessibilityNotificationsManager>& shared();

    void appActivated(const std::optional<QString>& name, qint32 pid) override;
    void appDeactivated(const std::optional<QString>& name, qint32 pid) override;
    void notificationReceived(const QString& notification, const AxElement& element, qint32 pid) override;

    /// Delegates are held weakly; adding one twice keeps one entry.
    void addDelegate(const std::shared_ptr<AccessibilityNotificationsDelegate>& delegate);
    void removeDelegate(const std::shared_ptr<AccessibilityNotificationsDelegate>& delegate);

    AccessibilityWindowsManager& windowsManager() { return m_windowsManager; }
    const std::optional<QString>& currentSource() const { return m_currentSource; }

private:
    void handleWindowActivation(const AxElement& element, qint32 pid);
    void notifyWithScreen(const TrackedWindow& window,
                          const std::function<void(AccessibilityNotificationsDelegate&, QScreen*)>& call);
    void forEachDelegate(const std::function<void(AccessibilityNotificationsDelegate&)>& call);
    void handleWindowRestored(const AxElement& element);
    void handleWindowMinimized(const AxElement& element);
    void handleElementDestroyed(const AxElement& element);
    void handleTitleChanged(const AxElement& element, qint32 pid);
    void handleValueChanged(const AxElement& element);
    void handleFocusChanged(const AxElement& element);

    Clock& m_clock;
    AccessibilityWindowsManager m_windowsManager;
    std::optional<QString> m_currentSource;
    std::unique_ptr<ScheduledCall> m_valueDebounceWorkItem;
    QList<std::weak_ptr<AccessibilityNotificationsDelegate>> m_delegates;
};
