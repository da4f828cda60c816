#pragma once

#include <QString>

#include <functional>
#include <mutex>

enum class LogLevel { debug, info, warning, error };

/// The process-wide logging facility: every record at or above the threshold goes to one printer,
/// standard output unless replaced.
class Logger {
public:
    using Printer = std::function<void(const QString& line)>;

    static Logger& global();

    /// Lets records of `threshold` and above through to the printer.
    void configure(LogLevel threshold);
    /// Swaps the printer and returns the one it replaces.
    Printer setPrinter(Printer printer);
    void log(LogLevel level, const QString& text);

    /// "[" + the level's initial + "] " + the logger's name + ": " + text.
    static QString formatRecord(LogLevel level, const QString& text);
    /// Writes the line and a newline to standard output.
    static void printToStdout(const QString& line);

private:
    Logger();

    std::mutex m_mutex;
    LogLevel m_threshold = LogLevel::debug;
    Printer m_printer;
};
