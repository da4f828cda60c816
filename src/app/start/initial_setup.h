#pragma once

#include "platform/securestore/secure_store_error.h"

#include <QCoroTask>

#include <functional>

/// The middle of the start-up sequence; one process-wide instance.
class InitialSetup {
public:
    /// Shows the user why the keyring keeps the common box closed; completes when the user asks to try
    /// again.
    using KeyringWait = std::function<QCoro::Task<>(SecureStoreError)>;

    static InitialSetup& instance();

    /// Lets every level through to standard output, then logs "setupLoggers: done".
    QCoro::Task<> setupLoggers();
    /// Reads the package information, brings up the storage and the service container and the tutorial
    /// state, then product analytics, logging a line after each. Throws when the box store, the common
    /// box or a step of the container's fill fails. With `waitForRetry`, a keyring that keeps the common
    /// box closed does not end it: `waitForRetry` gets the keyring's error, and when it completes the
    /// container is built again, for as long as the keyring refuses.
    QCoro::Task<> init(KeyringWait waitForRetry = {});

private:
    InitialSetup() = default;

    QCoro::Task<> setupInitialStart();
    QCoro::Task<> setupStorages(KeyringWait waitForRetry);
    QCoro::Task<> setUpPostDog();
};
