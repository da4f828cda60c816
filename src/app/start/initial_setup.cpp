#include "start/initial_setup.h"

#include "core/config/app_config.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"
#include "core/package/package_info.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/showcase_service.h"
#include "data/local/box_storage_service.h"
#include "start/di/di.h"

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

QCoro::Task<> InitialSetup::init() {
    co_await setupInitialStart();
    logInfo(QStringLiteral("setupInitialStart: done"));
    co_await setupStorages();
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

QCoro::Task<> InitialSetup::setupStorages() {
    co_await BoxStorageService::init();
    co_await di::reinitApi();
    std::shared_ptr<ShowcaseService> showcase = serviceLocator().get<ShowcaseService>();
    co_await showcase->init();
}

QCoro::Task<> InitialSetup::setUpPostDog() {
    AnalyticsBackend::instance().productAnalytics().setup(
        AnalyticsBackend::productAnalyticsConfig(AppConfig::current()));
    co_return;
}
