#pragma once

#include <QString>

#include <source_location>

/// Lines in the form "[LEVEL] [file:line] signature - message", written through HostLog.
class LogShim {
public:
    static void debug(const QString& message, std::source_location where = std::source_location::current());
    static void info(const QString& message, std::source_location where = std::source_location::current());
    static void error(const QString& message, std::source_location where = std::source_location::current());
    /// The same line with every part given, for a caller that names its own place.
    static void write(const char* level, const QString& fileName, int line, const QString& signature,
                      const QString& message);
};
