#pragma once

#include "core/env/env_key.h"

#include <QCoroTask>

#include <optional>

/// The environment the app runs in; it names the storage and decides whether debug lines are written.
class EnvManager {
public:
    static EnvManager& instance();

    /// Sets the environment to prod and logs it.
    QCoro::Task<> init();
    /// The current environment's name; "prod" while none is set.
    QString name() const;
    std::optional<EnvKey> env() const { return m_env; }

private:
    EnvManager() = default;

    std::optional<EnvKey> m_env;
};
