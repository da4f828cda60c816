#include "start/initial_setup.h"

#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"

InitialSetup& InitialSetup::instance() {
    static InitialSetup setup;
    return setup;
}

QCoro::Task<> InitialSetup::setupLoggers() {
    Logger::global().configure(LogLevel::debug);
    logInfo(QStringLiteral("setupLoggers: done"));
    co_return;
}
