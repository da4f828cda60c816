#pragma once

#include "core/services/prompt_enhancement/service_logger.h"

#include <QString>

/// The log lines of the prompt-enhancement services.
class PromptEnhancementLogger {
public:
    /// The logger of the service named `serviceName` ("MemoryManager").
    static ServiceLogger forService(const QString& serviceName);

    /// Writes `line(serviceName, message, context)` at info level, "PromptEnhancementLogger" standing in
    /// for the calling file.
    static void info(const QString& serviceName, const QString& message, const LogContext& context = {});
    /// "[PromptEnhancement] [<service>] <message>", then " | Context: {key=value, ...}" when `context`
    /// is not empty.
    static QString line(const QString& serviceName, const QString& message, const LogContext& context);
};
