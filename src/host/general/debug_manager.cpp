/*
 * Keeps one debug text for the whole process, which reaches the host log only through
 * printDebugText().
 */
#include "host/general/debug_manager.h"

#include "host/general/host_log.h"

DebugManager& DebugManager::shared() {
    static DebugManager manager;
    return manager;
}

void DebugManager::printDebugText() const {
    if (!m_debugText.isEmpty()) {
        HostLog::line(QStringLiteral("📊 Debug: ") + m_debugText);
    }
}
