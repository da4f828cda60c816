#include "start/initial_setup.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"
#include "core/package/package_info.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/showcase_service.h"
#include "data/local/box_keyring_error.h"
#include "data/local/box_storage_service.h"
#include "platform/config/app_config.h"
#include "start/di/di.h"

#include <optional>

namespace {

// A desktop window has no device orientation to lock; the step stays in its place in the sequence.
QCoro::Task<> requestPortraitOrientations() {
    co_return;
}

}  // namespace

InitialSetup& InitialSetup::instance() {
    static InitialSetup setup;
    return setup;
}

QCoro::Task<> InitialSetup::setupLoggers() {
    Logger::global().configure(LogLevel::debug);
    logInfo(QStringLiteral("setupLoggers: done"));
    co_return;
}

QCoro::Task<> InitialSetup::init(KeyringWait waitForRetry) {
    co_await setupInitialStart();
    logInfo(QStringLiteral("setupInitialStart: done"));
    co_await setupStorages(std::move(waitForRetry));
    logInfo(QStringLiteral("setupStorages: done"));
    co_await setUpPostDog();
    logInfo(QStringLiteral("setUpPostDog: done"));
}

QCoro::Task<> InitialSetup::setupInitialStart() {
    try {
        PackageInfo::setCurrent(PackageInfo::fromPlatform());
    } catch (...) {
        logInfo(QStringLiteral("The package information could not be read: %1")
                    .arg(exceptionText(std::current_exception())));
    }
    co_await requestPortraitOrientations();
}

QCoro::Task<> InitialSetup::setupStorages(KeyringWait waitForRetry) {
    co_await BoxStorageService::init();
    // The store stays set up while the keyring refuses: only the container, which opens the common box,
    // is built again.
    for (;;) {
        std::optional<SecureStoreError> keyringRefusal;
        try {
            co_await di::reinitApi();
        } catch (const BoxKeyringError& error) {
            if (!waitForRetry) {
                throw;
            }
            keyringRefusal = error.keyringError();
        }
        if (!keyringRefusal) {
            break;
        }
        // Made before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<> retry = waitForRetry(*keyringRefusal);
        co_await retry;
    }
    std::shared_ptr<ShowcaseService> showcase = serviceLocator().get<ShowcaseService>();
    co_await showcase->init();
}

QCoro::Task<> InitialSetup::setUpPostDog() {
    AnalyticsBackend::instance().productAnalytics().setup(
        AnalyticsBackend::productAnalyticsConfig(AppConfig::current()));
    co_return;
}
