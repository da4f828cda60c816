#pragma once

#include <QCoroTask>

/// The middle of the start-up sequence; one process-wide instance.
class InitialSetup {
public:
    static InitialSetup& instance();

    /// Lets every level through to standard output, then logs "setupLoggers: done".
    QCoro::Task<> setupLoggers();
    /// Prepares the storage and the service container, then logs "setupStorages: done". Throws when the
    /// box store or the common box cannot be brought up.
    QCoro::Task<> init();

private:
    InitialSetup() = default;

    QCoro::Task<> setupStorages();
};
