/*
 * Formats records and hands those at or above the threshold to the current printer. One mutex
 * guards both settings and stays locked while the printer runs, so records from several threads
 * come out one after another. A printer must therefore not call log, configure or setPrinter on
 * the same logger.
 */
#include "core/logging/logger.h"

#include <cstdio>

namespace {

constexpr char kLoggerName[] = "quillox";

QChar levelInitial(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return u'D';
        case LogLevel::info:
            return u'I';
        case LogLevel::warning:
            return u'W';
        case LogLevel::error:
            return u'E';
    }
    return u'?';
}

}  // namespace

Logger::Logger() : m_printer(&Logger::printToStdout) {}

Logger& Logger::global() {
    static Logger logger;
    return logger;
}

void Logger::configure(LogLevel threshold) {
    std::lock_guard lock(m_mutex);
    m_threshold = threshold;
}

Logger::Printer Logger::setPrinter(Printer printer) {
    std::lock_guard lock(m_mutex);
    // After the swap the parameter holds the previous printer, which the caller can put back
    // later.
    std::swap(m_printer, printer);
    return printer;
}

void Logger::log(LogLevel level, const QString& text) {
    std::lock_guard lock(m_mutex);
    // Relies on LogLevel being declared from least to most severe. An empty printer silences the
    // logger.
    if (level < m_threshold || !m_printer) {
        return;
    }
    m_printer(formatRecord(level, text));
}

QString Logger::formatRecord(LogLevel level, const QString& text) {
    return QStringLiteral("[%1] %2: %3").arg(levelInitial(level), QLatin1String(kLoggerName), text);
}

void Logger::printToStdout(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Makes the line appear at once even when standard output is buffered, as in a pipe.
    std::fflush(stdout);
}
