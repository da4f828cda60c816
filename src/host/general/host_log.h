#pragma once

#include <QString>

#include <functional>

/// The host's log: plain lines on standard output. Lines that carry user content (window titles) go
/// through debug(), written only while QUILLOX_HOST_DEBUG=1.
class HostLog {
public:
    using Printer = std::function<void(const QString& line)>;

    /// Writes one line.
    static void line(const QString& text);
    /// Writes one line when the debug level is on.
    static void debug(const QString& text);
    /// True while QUILLOX_HOST_DEBUG is 1.
    static bool debugEnabled();
    /// Sends lines to `printer` instead of standard output (an empty one restores it); returns the previous.
    static Printer setPrinter(Printer printer);
};
