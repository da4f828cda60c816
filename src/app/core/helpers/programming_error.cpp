#include "core/helpers/programming_error.h"

#include "core/helpers/log_helper.h"

#include <QLoggingCategory>

namespace {

// Off up to critical level unless a filter rule turns it on, so the app's log holds each report once.
Q_LOGGING_CATEGORY(programmingErrors, kProgrammingErrorCategory, QtFatalMsg)

}  // namespace

void reportProgrammingError(const QString& message, std::source_location caller) {
    logError(message, caller);
    qCCritical(programmingErrors, "%s", qUtf8Printable(message));
}
