/*
 * Passes uncaught failures to one replaceable handler, or to the log while none is installed.
 */
#include "core/errors/uncaught_error_handler.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

namespace {

UncaughtErrorHandler::Handler& installed() {
    static UncaughtErrorHandler::Handler handler;
    return handler;
}

}  // namespace

void UncaughtErrorHandler::report(std::exception_ptr error) {
    if (const Handler& handler = installed()) {
        handler(error);
        return;
    }
    logError(QStringLiteral("Uncaught error: %1").arg(exceptionText(error)));
}

UncaughtErrorHandler::Handler UncaughtErrorHandler::setHandler(Handler handler) {
    // The old handler is moved out before the new one goes in, so a caller can keep it and restore
    // it with another call.
    Handler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}
