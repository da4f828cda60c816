#include "core/env/env_manager.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "start/di/service_locator.h"
#include "start/initial_setup.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

#include "support/log_capture.h"
#include "support/task_outcome.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, EnvironmentThenLoggersLogInOrder) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    QCoro::waitFor(InitialSetup::instance().setupLoggers());

    EXPECT_EQ(capture.lines(),
              QStringList({
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Environment: prod"),
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Flavor: Not set"),
                  QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupLoggers: done"),
              }));
}

// The real thing: the keyring of scripts/test, the store in this program's application-support folder.
TEST(StartUp, InitOpensTheEncryptedCommonBoxAndRegistersTheLocalStores) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    const std::exception_ptr failure = failureOf(InitialSetup::instance().init());
    ASSERT_FALSE(failure) << errorTextOf(failure).toStdString();

    EXPECT_EQ(capture.lines().last(),
              QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupStorages: done"));
    ServiceLocator& locator = serviceLocator();
    const std::shared_ptr<Box> box = locator.get<Box>();
    EXPECT_EQ(box->name(), QStringLiteral("prod"));
    EXPECT_TRUE(box->isEncrypted());
    EXPECT_EQ(box, BoxStore::global().box(QStringLiteral("prod")));
    EXPECT_TRUE(BoxStore::global().isAdapterRegistered(4)) << "PublicChat, from PublicChatBoxService";
    EXPECT_TRUE(locator.isRegistered<FavoritesStorageService>());
    EXPECT_TRUE(locator.isRegistered<SavedMessagesStorageService>());
    ASSERT_TRUE(locator.isRegistered<BuildingBlocksStorageService>());
    ASSERT_FALSE(
        failureOf(locator.get<BuildingBlocksStorageService>()->add(QStringLiteral("through the container"))));
    EXPECT_EQ(locator.get<BuildingBlocksStorageService>()->getAll().size(), 1);
}

}  // namespace
