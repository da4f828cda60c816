/*
 * Keeps one handler per kind of error in function-local statics, which the setters overwrite and
 * the report functions copy before calling. While a handler is empty, its report function returns
 * false.
 */
#include "core/helpers/error_hooks.h"

namespace {

ErrorHooks::FrameworkHandler& frameworkHandler() {
    static ErrorHooks::FrameworkHandler handler;
    return handler;
}

ErrorHooks::PlatformHandler& platformHandler() {
    static ErrorHooks::PlatformHandler handler;
    return handler;
}

}  // namespace

void ErrorHooks::setFrameworkErrorHandler(FrameworkHandler handler) {
    frameworkHandler() = std::move(handler);
}

void ErrorHooks::setPlatformErrorHandler(PlatformHandler handler) {
    platformHandler() = std::move(handler);
}

bool ErrorHooks::reportFrameworkError(const FrameworkError& error) {
    // A copy: the handler may replace itself while it runs.
    const FrameworkHandler handler = frameworkHandler();
    if (!handler) {
        return false;
    }
    handler(error);
    return true;
}

bool ErrorHooks::reportPlatformError(const QString& error, const QString& stackTrace) {
    const PlatformHandler handler = platformHandler();
    // The handler is tested first because calling an empty std::function throws
    // std::bad_function_call.
    return handler && handler(error, stackTrace);
}
