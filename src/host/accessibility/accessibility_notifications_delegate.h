#pragma once

#include "host/accessibility/observers/accessibility_observers_manager.h"
#include "host/accessibility/tracked_window.h"

class QScreen;

/// Receives the window events the accessibility notifications of other applications stand for.
class AccessibilityNotificationsDelegate {
public:
    virtual ~AccessibilityNotificationsDelegate() = default;

    /// A window gained focus, became main, was created, moved or resized; `screen` shows it.
    virtual void windowActivated(const AxElement& window, QScreen* screen) = 0;
    /// A window came back from being minimised.
    virtual void windowRestored(const AxElement& window, QScreen* screen) = 0;
    virtual void windowMinimized(const TrackedWindow& window) = 0;
    /// A tracked window was destroyed; it is no longer tracked.
    virtual void windowClosed(const TrackedWindow& window) = 0;
    virtual void windowTitleChanged(const TrackedWindow& window) = 0;
    /// The focused element or the selected text of `pid` changed.
    virtual void focusedElementChanged(qint32 pid, AppObservation observation) = 0;
};
