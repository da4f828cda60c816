#include "host/accessibility/accessibility_windows_manager.h"

#include "host/accessibility/ax_queries.h"

namespace {

// Deeper than any real interface; stops a tree whose parents loop from hanging the host.
constexpr int kMaxWindowClimb = 256;

}  // namespace

std::optional<TrackedWindow> AccessibilityWindowsManager::trackWindow(const AxElement& element, qint32 pid) {
    if (isFinderDesktop(element)) {
        const TrackedWindow desktop{element, pid, element.hash(), QString()};
        addOrUpdate(desktop);
        return desktop;
    }
    const std::optional<AxElement> window =
        isStandardWindow(element) ? std::optional<AxElement>(element) : findStandardWindow(element, pid);
    if (!window) {
        return std::nullopt;
    }
    const TrackedWindow record{*window, pid, window->hash(), windowDisplayTitle(*window)};
    addOrUpdate(record);
    return record;
}

void AccessibilityWindowsManager::addOrUpdate(const TrackedWindow& window) {
    for (TrackedWindow& entry : m_trackedWindows) {
        if (entry == window) {
            entry = window;
            return;
        }
    }
    m_trackedWindows.append(window);
}

QList<TrackedWindow> AccessibilityWindowsManager::windowsMatching(const AxElement& element) const {
    const std::size_t hash = element.hash();
    QList<TrackedWindow> matching;
    for (const TrackedWindow& entry : m_trackedWindows) {
        if (entry.hash == hash) {
            matching.append(entry);
        }
    }
    return matching;
}

std::optional<AxElement> AccessibilityWindowsManager::findStandardWindow(const AxElement& element,
                                                                         qint32 pid) const {
    AxElement current = element;
    for (int level = 0; level < kMaxWindowClimb; ++level) {
        std::optional<AxElement> parent = axElement(current, AxAttribute::kParent);
        if (!parent) {
            break;
        }
        current = *parent;
        if (isStandardWindow(current)) {
            return current;
        }
    }
    return windowOfProcess(pid);
}
