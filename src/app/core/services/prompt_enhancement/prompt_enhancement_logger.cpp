/*
 * Builds one line of text from service, message and context and passes it to the common log helper
 * under a fixed source name.
 */
#include "core/services/prompt_enhancement/prompt_enhancement_logger.h"

#include "core/helpers/log_helper.h"

#include <QStringList>

ServiceLogger PromptEnhancementLogger::forService(const QString& serviceName) {
    return ServiceLogger(serviceName);
}

void PromptEnhancementLogger::info(const QString& serviceName, const QString& message,
                                   const LogContext& context) {
    logInfo(line(serviceName, message, context), QStringLiteral("PromptEnhancementLogger"));
}

QString PromptEnhancementLogger::line(const QString& serviceName, const QString& message,
                                      const LogContext& context) {
    // One `arg` call fills both places, so a "%2" inside the service name stays as it is.
    QString text = QStringLiteral("[PromptEnhancement] [%1] %2").arg(serviceName, message);
    if (!context.isEmpty()) {
        QStringList pairs;
        for (const auto& [key, value] : context) {
            pairs.append(key + u'=' + value);
        }
        // Pairs a=1 and b=2 add " | Context: {a=1, b=2}"; values are not escaped.
        text += QLatin1String(" | Context: {") + pairs.join(QLatin1String(", ")) + u'}';
    }
    return text;
}
