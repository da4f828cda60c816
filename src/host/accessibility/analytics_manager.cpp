#include "host/accessibility/analytics_manager.h"

#include "host/general/host_log.h"
#include "platform/desktop/running_application.h"

void AnalyticsManager::Accessibility::logServerInitializationError(const RunningApplication& application) {
    const QString name = !application.name.isEmpty() ? application.name : QStringLiteral("Unknown");
    HostLog::line(QStringLiteral("⚠️ Analytics: AX server initialization error for ") + name);
}

void AnalyticsManager::Accessibility::logObserverError(qint32 errorCode, qint32 pid) {
    HostLog::line(QStringLiteral("⚠️ Analytics: Observer error %1 for PID %2").arg(errorCode).arg(pid));
}
