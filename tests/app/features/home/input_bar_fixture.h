#pragma once

// The input bar's views over the real engine: the local gateway with a small catalogue, a real encrypted
// box for the snippets, favourites and tutorial flags in the app's own container, the overlay channel
// answered by the scripted host, all on a fake clock, in a dark window with English texts.

#include "features/home/cubit/home_cubit.h"

#include "core/di/service_locator.h"
#include "core/services/screen_context_service.h"
#include "core/services/showcase_service.h"
#include "core/services/voting_tutorial_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/services/open_router_service.h"
#include "platform/boxstore/box_store.h"
#include "shared/services/dialogs.h"
#include "shared/services/sheets.h"

#include "app/data/gateway_test_support.h"
#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_gateway.h"
#include "support/scripted_host.h"
#include "support/settle_events.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace input_bar_test {

inline const QString kTextModelId = QStringLiteral("openai/gpt-5-mini");
inline const QString kOtherTextModelId = QStringLiteral("anthropic/claude-sonnet-4");
inline const QString kImageModelId = QStringLiteral("google/gemini-2.5-flash-image");

inline void pressWidget(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << qPrintable(widget->objectName());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
    settleEvents();
}

}  // namespace input_bar_test

class InputBarFixture : public ::testing::Test {
protected:
    explicit InputBarFixture(QSize windowSize = {800, 900}, ZunoThemeData theme = ZunoTheme::darkThemeData())
        : harness(windowSize, std::move(theme)) {
        m_store.init(m_dir.filePath(QStringLiteral("boxes")));
        BoxRegistrar::registerAdapters(m_store);
        m_store.registerAdapter(std::make_shared<DurationAdapter>());
        const auto box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        ServiceLocator& locator = serviceLocator();
        locator.registerLazySingleton<Box>([box] { return box; });
        locator.registerLazySingleton<SavedMessagesStorageService>(
            [this] { return std::make_shared<SavedMessagesStorageService>(serviceLocator(), clock); });
        locator.registerLazySingleton<VotingTutorialService>(
            [] { return std::make_shared<VotingTutorialService>(); });
        locator.registerLazySingleton<ShowcaseService>([this] { return showcase; });
        for (const char* key : {VotingTutorialSettings::kHasSeenBattleModeTutorial,
                                VotingTutorialSettings::kHasSeenSideBySideTutorial}) {
            QSettings().remove(QString::fromLatin1(key));
        }
        Dialogs::clearHistory();
        Sheets::clearHistory();

        using input_bar_test::kImageModelId;
        using input_bar_test::kOtherTextModelId;
        using input_bar_test::kTextModelId;
        gateway.setModels({LocalGateway::model(kTextModelId, QStringLiteral("GPT-5 Mini")),
                           LocalGateway::model(kImageModelId, QStringLiteral("Image Model"),
                                               {QStringLiteral("text"), QStringLiteral("image")},
                                               {QStringLiteral("image"), QStringLiteral("text")}),
                           LocalGateway::model(kOtherTextModelId, QStringLiteral("Claude Sonnet 4"))});
        HomeCubit::Services services;
        services.gateway = std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
        services.favorites = favorites;
        services.modelSelection = std::make_shared<ModelSelectionStorageService>(serviceLocator());
        services.savedMessages = serviceLocator().get<SavedMessagesStorageService>();
        services.screenContext = screenContext;
        services.screenshotFolder = m_dir.filePath(QStringLiteral("screenshots"));
        services.clock = &clock;
        cubit = std::make_shared<HomeCubit>(std::move(services));
        awaitTask(cubit->getProvidersAndModels());
        awaitTask(showcase->init());
    }

    ~InputBarFixture() override {
        harness.root.reset();
        cubit.reset();
        QCoreApplication::processEvents();
        Dialogs::clearHistory();
        Sheets::clearHistory();
        QCoro::waitFor(serviceLocator().reset());
    }

    /// Saves a snippet and returns its id.
    QString saveSnippet(const QString& content) {
        return awaitTask(serviceLocator().get<SavedMessagesStorageService>()->save(content)).id;
    }

    /// Makes the two text models favourites and reloads the catalogue, as the catalogue's star does.
    void favouriteTwoModels() {
        awaitTask(favorites->saveFavorite(input_bar_test::kTextModelId));
        awaitTask(favorites->saveFavorite(input_bar_test::kOtherTextModelId));
        awaitTask(cubit->getProvidersAndModels());
        ASSERT_EQ(cubit->state().favoriteModels.size(), 2);
    }

    QTemporaryDir m_dir;
    BoxStore m_store;
    FakeClock clock;
    ScriptedHost host;
    LocalGateway gateway;
    KitHarness harness;
    std::shared_ptr<ScreenContextService> screenContext =
        std::make_shared<ScreenContextService>(&host.app, &clock);
    std::shared_ptr<FavoritesStorageService> favorites =
        std::make_shared<FavoritesStorageService>(serviceLocator());
    std::shared_ptr<ShowcaseService> showcase = std::make_shared<ShowcaseService>(&m_store);
    std::shared_ptr<HomeCubit> cubit;
};
