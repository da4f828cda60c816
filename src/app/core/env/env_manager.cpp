/*
 * Holds the process-wide environment, which init() sets to prod; name() gives the same answer
 * before init() has run.
 */
#include "core/env/env_manager.h"

#include "core/helpers/log_helper.h"

EnvManager& EnvManager::instance() {
    static EnvManager manager;
    return manager;
}

QCoro::Task<> EnvManager::init() {
    m_env = EnvKey::prod;
    logInfo(QLatin1String("Environment: ") + name());
    logInfo(QStringLiteral("Flavor: Not set"));
    co_return;
}

QString EnvManager::name() const {
    return envKeyName(m_env.value_or(EnvKey::prod));
}
