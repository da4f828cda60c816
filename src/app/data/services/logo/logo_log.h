#pragma once

#include "core/env/env_manager.h"
#include "core/logging/logger.h"

#include <QString>

namespace LogoLog {
/// The logo services' lines: debug level, straight to the app-wide logger without a file prefix, and
/// only outside the production environment.
inline void debug(const QString& text) {
    if (EnvManager::instance().name() == QLatin1String("prod")) {
        return;
    }
    Logger::global().log(LogLevel::debug, text);
}
}  // namespace LogoLog
