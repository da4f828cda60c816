#pragma once

#include "platform/desktop/ax_element.h"

#include <QString>

#include <optional>

/// Receives what the accessibility observers see of the applications the user works in.
class AccessibilityObserversDelegate {
public:
    virtual ~AccessibilityObserversDelegate() = default;

    /// An observed application became active, before its observers are made.
    virtual void appActivated(const std::optional<QString>& name, qint32 pid) = 0;
    /// An observed application stopped being active, before its regular observer is removed.
    virtual void appDeactivated(const std::optional<QString>& name, qint32 pid) = 0;
    /// A notification of an observed application, on the main thread.
    virtual void notificationReceived(const QString& notification, const AxElement& element, qint32 pid) = 0;
};
