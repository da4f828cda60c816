#include "core/services/prompt_enhancement/service_logger.h"

#include "core/services/prompt_enhancement/prompt_enhancement_logger.h"

void ServiceLogger::info(const QString& message, const LogContext& context) const {
    PromptEnhancementLogger::info(m_serviceName, message, context);
}
