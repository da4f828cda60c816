#pragma once

#include "platform/desktop/ax_element.h"

#include <QString>

#include <cstddef>

/// A window the accessibility handling has seen. Two records are the same window when pid and hash agree.
struct TrackedWindow {
    AxElement element;
    qint32 pid = 0;
    std::size_t hash = 0;
    /// "title - application name" when recorded; empty for the file manager's desktop.
    QString title;

    bool operator==(const TrackedWindow& other) const { return pid == other.pid && hash == other.hash; }
};

inline std::size_t qHash(const TrackedWindow& window, std::size_t seed = 0) {
    return ::qHash(window.hash, seed);
}
