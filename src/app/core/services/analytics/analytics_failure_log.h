#pragma once

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <source_location>

/// Logs `message` with the text of the exception being handled; call it inside a catch block.
inline void logAnalyticsFailure(const QString& message,
                                std::source_location caller = std::source_location::current()) {
    logError(message + QStringLiteral(": ") + exceptionText(std::current_exception()), caller);
}
