#include "core/di/service_locator.h"
#include "core/env/env_manager.h"
#include "core/errors/uncaught_error_handler.h"
#include "core/helpers/exception_text.h"
#include "core/models/app_mode.h"
#include "core/services/overlay_manager_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/home/widgets/overlay_home_wrapper.h"
#include "features/tab/page/tab_page.h"
#include "features/voice/widgets/voice_overlay.h"
#include "start/app_main.h"
#include "start/global_constants.h"
#include "start/initial_setup.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

#include "support/log_capture.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QCoroTask>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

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
TEST(StartUp, InitOpensTheEncryptedCommonBoxAndFillsTheContainer) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    const std::exception_ptr failure = failureOf(InitialSetup::instance().init());
    ASSERT_FALSE(failure) << exceptionText(failure).toStdString();

    EXPECT_TRUE(capture.lines().contains(
        QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupStorages: done")));
    EXPECT_EQ(capture.lines().last(),
              QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setUpPostDog: done"));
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

QStringList messagesOf(const QStringList& lines) {
    QStringList messages;
    for (const QString& line : lines) {
        messages.append(line.section(QStringLiteral(" | "), 1));
    }
    return messages;
}

// The whole start on a real engine, keyring and box store; only the done lines are checked for order.
TEST(StartUp, RunsItsStepsInOrderThenShowsTheRootApp) {
    LogCapture capture;
    Engine engine;
    QCoro::waitFor(appMain(engine));

    QStringList done;
    for (const QString& message : messagesOf(capture.lines())) {
        if (message.startsWith(QStringLiteral("Environment:")) ||
            message.startsWith(QStringLiteral("Flavor:")) || message.endsWith(QStringLiteral(": done"))) {
            done.append(message);
        }
    }
    EXPECT_EQ(done,
              QStringList({QStringLiteral("Environment: prod"), QStringLiteral("Flavor: Not set"),
                           QStringLiteral("setupLoggers: done"), QStringLiteral("setupInitialStart: done"),
                           QStringLiteral("setupStorages: done"), QStringLiteral("setUpPostDog: done")}));
    auto* root = qobject_cast<ZunoApp*>(engine.view().rootWidget());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), QStringLiteral("zunoApp"));
    EXPECT_EQ(GlobalConstants::navState(), root->mainRouter().router().navigator())
        << "the global navigator key is not the root app's router";
    EXPECT_EQ(root->mainRouter().router().currentLocation(), QStringLiteral("/home"));
    EXPECT_TRUE(serviceLocator().isRegistered<FavoritesStorageService>());

    // The overlay manager came up before the root app: the built-in tray icon loads, the window is in
    // the normal mode, and the tab shell and the layout wrapper follow the manager's mode.
    EXPECT_FALSE(QPixmap(QStringLiteral(":/assets/icons/tray_icon.png")).isNull());
    for (const QString& message : messagesOf(capture.lines())) {
        EXPECT_FALSE(message.startsWith(QStringLiteral("Tray icon not found"))) << message.toStdString();
    }
    OverlayManagerService& overlay = OverlayManagerService::instance();
    EXPECT_EQ(overlay.currentMode(), AppMode::normal);
    ASSERT_EQ(root->mainRouter().modeNotifier(), overlay.modeNotifier());
    auto* tabPage = root->findChild<TabPage*>();
    ASSERT_NE(tabPage, nullptr);
    EXPECT_NE(tabPage->scaffold(), nullptr);
    auto* wrapper = root->findChild<OverlayHomeWrapper*>();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(root->findChild<VoiceOverlay*>(), nullptr);
    overlay.modeNotifier()->setValue(AppMode::overlay);
    EXPECT_EQ(tabPage->scaffold(), nullptr);
    EXPECT_TRUE(wrapper->showsSidePanel());
    overlay.modeNotifier()->setValue(AppMode::normal);
    EXPECT_NE(tabPage->scaffold(), nullptr);
    EXPECT_FALSE(wrapper->showsSidePanel());

    // Going, the root app's voice overlay asks the host to stop dictating: let that call end.
    engine.view().setRootWidget(nullptr);
    settleEvents(10);
}

// A box store that cannot make its folder fails for good after its retries: nothing after it runs.
TEST(StartUp, AFailedStepStopsBeforeTheRootAppAndReachesTheUncaughtErrorHandler) {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());

    std::vector<QString> reported;
    const UncaughtErrorHandler::Handler before = UncaughtErrorHandler::setHandler(
        [&reported](std::exception_ptr error) { reported.push_back(exceptionText(error)); });
    LogCapture capture;
    Engine engine;
    QCoro::waitFor(appMain(engine));
    UncaughtErrorHandler::setHandler(before);
    qputenv("XDG_DATA_HOME", previous);

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("after 3 retries"))) << reported[0].toStdString();
    EXPECT_EQ(engine.view().rootWidget(), nullptr);
    const QStringList messages = messagesOf(capture.lines());
    EXPECT_TRUE(messages.contains(QStringLiteral("setupInitialStart: done")));
    EXPECT_FALSE(messages.contains(QStringLiteral("setupStorages: done")));
    EXPECT_FALSE(messages.contains(QStringLiteral("setUpPostDog: done")));
}

}  // namespace
