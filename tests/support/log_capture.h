/*
 * Swaps a capturing printer into the global logger on construction and puts the previous one back
 * on destruction, so nested captures have to end in reverse order.
 */
#pragma once

#include "core/logging/logger.h"

#include <QStringList>

/// Collects the lines the process-wide logger prints while it lives.
class LogCapture {
public:
    LogCapture() {
        m_previous = Logger::global().setPrinter([this](const QString& line) { m_lines.append(line); });
    }
    ~LogCapture() { Logger::global().setPrinter(std::move(m_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    Logger::Printer m_previous;
};
