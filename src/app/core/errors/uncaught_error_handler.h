#pragma once

#include <exception>
#include <functional>

/// The process-wide end of every failure that nothing caught. Until crash reporting installs its own
/// handler, the failure is logged at error level.
class UncaughtErrorHandler {
public:
    using Handler = std::function<void(std::exception_ptr)>;

    /// Hands `error` to the installed handler.
    static void report(std::exception_ptr error);
    /// Installs `handler` and returns the one it replaces; an empty handler restores the logging one.
    static Handler setHandler(Handler handler);
};
