#pragma once

#include <QtGlobal>

struct RunningApplication;

/// Accessibility failures worth a log line; nothing leaves the machine.
class AnalyticsManager {
public:
    class Accessibility {
    public:
        /// "⚠️ Analytics: AX server initialization error for <name>".
        static void logServerInitializationError(const RunningApplication& application);
        /// "⚠️ Analytics: Observer error <code> for PID <pid>".
        static void logObserverError(qint32 errorCode, qint32 pid);
    };
};
