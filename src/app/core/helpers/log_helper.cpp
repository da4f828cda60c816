/*
 * Joins a prefix and the message into one line and passes it to the global Logger at the level its
 * function stands for. Debug lines are dropped before that when the environment is named prod.
 */
#include "core/helpers/log_helper.h"

#include "core/env/env_manager.h"
#include "core/logging/logger.h"

// The default argument in the header is evaluated at the call, so a wrapper has to pass its own
// caller on, or the line names the wrapper's file.
void logDebug(const QString& message, std::source_location caller) {
    if (EnvManager::instance().name() == QLatin1String("prod")) {
        return;
    }
    Logger::global().log(LogLevel::debug, logLine(getFileName(caller), message));
}

void logInfo(const QString& message, const QString& classType, std::source_location caller) {
    const QString prefix = classType.isEmpty() ? getFileName(caller) : classType;
    Logger::global().log(LogLevel::info, logLine(prefix, message));
}

void logWarning(const QString& message, std::source_location caller) {
    Logger::global().log(LogLevel::warning, logLine(getFileName(caller), message));
}

void logError(const QString& message, std::source_location caller) {
    Logger::global().log(LogLevel::error, logLine(getFileName(caller), message));
}

QString getFileName(std::source_location caller) {
    const char* file = caller.file_name();
    return file ? QString::fromUtf8(file) : QString();
}

QString logLine(const QString& prefix, const QString& message) {
    return prefix + QLatin1String(" | ") + message;
}
