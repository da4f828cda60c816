#pragma once

#include "host/accessibility/tracked_window.h"

#include <QList>

#include <optional>

/// The application windows seen so far, each recorded once, in the order they were first seen.
class AccessibilityWindowsManager {
public:
    /// Records the standard window holding `element` (or the desktop element itself) and returns the
    /// record; none when no window can be found for it.
    std::optional<TrackedWindow> trackWindow(const AxElement& element, qint32 pid);
    /// Replaces the entry with the same pid and hash in place, else appends.
    void addOrUpdate(const TrackedWindow& window);
    /// The entries whose hash is the element's, whatever their process, in list order.
    QList<TrackedWindow> windowsMatching(const AxElement& element) const;
    /// The nearest standard window above `element`, else the process's window; never `element` itself.
    std::optional<AxElement> findStandardWindow(const AxElement& element, qint32 pid) const;

    const QList<TrackedWindow>& trackedWindows() const { return m_trackedWindows; }
    /// The list itself, for callers that drop windows which no longer answer.
    QList<TrackedWindow>& trackedWindows() { return m_trackedWindows; }

private:
    QList<TrackedWindow> m_trackedWindows;
};
