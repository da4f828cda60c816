#include "start/initial_setup.h"

#include "core/helpers/log_helper.h"
#include "core/logging/logger.h"
#include "data/local/box_storage_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/public_chat_box_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "start/di/service_locator.h"

namespace {

// The local stores; the full container fill comes with the rest of the services.
void registerLocalStores(ServiceLocator& locator) {
    locator.registerLazySingleton<FavoritesStorageService>(
        [] { return std::make_shared<FavoritesStorageService>(); });
    locator.registerLazySingleton<SavedMessagesStorageService>(
        [] { return std::make_shared<SavedMessagesStorageService>(); });
    locator.registerLazySingleton<BuildingBlocksStorageService>(
        [] { return std::make_shared<BuildingBlocksStorageService>(); });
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
    co_await setupStorages();
    logInfo(QStringLiteral("setupStorages: done"));
}

QCoro::Task<> InitialSetup::setupStorages() {
    co_await BoxStorageService::init();
    ServiceLocator& locator = serviceLocator();
    co_await locator.reset();
    co_await BoxStorageService::openCommonBox();
    registerLocalStores(locator);
    co_await PublicChatBoxService::initialize();
    co_await locator.allReady();
}
