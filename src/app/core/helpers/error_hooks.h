#pragma once

#include <QString>

#include <functional>

/// An error the UI toolkit layer reports (a failure while building or painting a screen).
struct FrameworkError {
    QString error;
    QString stackTrace;
    /// The part of the app that reported it.
    QString library;
    /// What was going on, as text; may be empty.
    QString context;
    /// Whether the error is one the user need not hear about.
    bool silent = false;
};

/// The process-wide hooks that uncaught errors go to. One handler each; the handler set last receives the
/// errors. UI thread only.
class ErrorHooks {
public:
    using FrameworkHandler = std::function<void(const FrameworkError&)>;
    /// Returns whether it handled the error.
    using PlatformHandler = std::function<bool(const QString& error, const QString& stackTrace)>;

    static void setFrameworkErrorHandler(FrameworkHandler handler);
    static void setPlatformErrorHandler(PlatformHandler handler);

    /// Hands `error` to the framework handler; false when none is set.
    static bool reportFrameworkError(const FrameworkError& error);
    /// Hands an uncaught error to the platform handler; false when none is set or it did not handle it.
    static bool reportPlatformError(const QString& error, const QString& stackTrace = {});
};
