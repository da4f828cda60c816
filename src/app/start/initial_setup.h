#pragma once

#include <QCoroTask>

/// The middle of the start-up sequence; one process-wide instance.
class InitialSetup {
public:
    static InitialSetup& instance();

    /// Lets every level through to standard output, then logs "setupLoggers: done".
    QCoro::Task<> setupLoggers();
    /// Reads the package information, brings up the storage and the service container and the tutorial
    /// state, then product analytics, logging a line after each. Throws when the box store, the common
    /// box or a step of the container's fill fails.
    QCoro::Task<> init();

private:
    InitialSetup() = default;

    QCoro::Task<> setupInitialStart();
    QCoro::Task<> setupStorages();
    QCoro::Task<> setUpPostDog();
};
