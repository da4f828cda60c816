/*
 * Gives input bar tests a working set of cubits and services, built afresh for each test and taken
 * down in a fixed order. The constructor opens the box, fills the global service locator, scripts
 * the model catalogue and only then creates the cubits, which read from all of these. Widgets
 * under test belong in the harness's root, and the helpers press them, attach files, save snippets
 * or set favourites through the same objects the cubits use. Because the locator, navigator and
 * histories are global, the destructor must clear them before the next test registers its own.
 */
#pragma once

// The input bar's views over the real engine: the local gateway with a small catalogue, a real encrypted
// box for the snippets, favourites and tutorial flags in the app's own container, the overlay channel
// answered by the scripted host, all on a fake clock, in a dark window with English texts.

#include "features/home/cubit/home_cubit.h"

#include "core/di/service_locator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "core/services/screen_context_service.h"
#include "core/services/showcase_service.h"
#include "core/services/voting_tutorial_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/local/persona_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/services/attachment_display_service.h"
#include "data/services/attachment_processing_service.h"
#include "data/services/attachment_validation_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "data/services/open_router_service.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "platform/backend/backend_client.h"
#include "platform/boxstore/box_store.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"

#include "app/data/gateway_test_support.h"
#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_gateway.h"
#include "support/qt_printers.h"
#include "support/scripted_host.h"
#include "support/settle_events.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace input_bar_test {

inline const QString kTextModelId = QStringLiteral("openai/gpt-5-mini");
inline const QString kOtherTextModelId = QStringLiteral("anthropic/claude-sonnet-4");
inline const QString kImageModelId = QStringLiteral("google/gemini-2.5-flash-image");

// Clicks the widget's centre unless a point is given; (-1, -1) marks "no point", as it lies
// outside any widget. The assertions only leave this helper, so after a null or hidden widget the
// calling test is marked failed but runs on.
inline void pressWidget(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << qPrintable(widget->objectName());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at == QPoint(-1, -1) ? widget->rect().center() : at);
    settleEvents();
}

}  // namespace input_bar_test

// Derive from this and put the views into harness.root. Members are destroyed in reverse order, so
// the directory, store, clock and gateway at the top outlast the services and cubits that refer to
// them.
class InputBarFixture : public ::testing::Test {
protected:
    explicit InputBarFixture(QSize windowSize = {800, 900}, ZunoThemeData theme = ZunoTheme::darkThemeData())
        : harness(windowSize, std::move(theme)) {
        m_store.init(m_dir.filePath(QStringLiteral("boxes")));
        // The adapters are registered before the box is opened, so they are in place for whatever
        // it holds.
        BoxRegistrar::registerAdapters(m_store);
        m_store.registerAdapter(std::make_shared<DurationAdapter>());
        const auto box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        ServiceLocator& locator = serviceLocator();
        // The lambda holds its own copy of the box handle, so the registration stays valid after
        // this constructor returns.
        locator.registerLazySingleton<Box>([box] { return box; });
        // Built on the first request and shared from then on. The factory captures the fixture, so
        // the locator must be reset before the fixture is gone, which the destructor does.
        locator.registerLazySingleton<SavedMessagesStorageService>(
            [this] { return std::make_shared<SavedMessagesStorageService>(serviceLocator(), clock); });
        locator.registerLazySingleton<VotingTutorialService>(
            [] { return std::make_shared<VotingTutorialService>(); });
        // This and the next registration hand out the fixture's own instances, so a view that asks
        // the locator and a test that uses the member work on the same object.
        locator.registerLazySingleton<ShowcaseService>([this] { return showcase; });
        locator.registerLazySingleton<ScreenContextService>([this] { return screenContext; });
        toasts = new ToastHost(harness.root.get(), clock);
        GlobalMessageService::setNavigator(harness.root.get());
        for (const char* key : {VotingTutorialSettings::kHasSeenBattleModeTutorial,
                                VotingTutorialSettings::kHasSeenSideBySideTutorial}) {
            // QSettings outlives the test process, so both flags are removed to start every test
            // as a user who has seen neither tutorial.
            QSettings().remove(QString::fromLatin1(key));
        }
        Dialogs::clearHistory();
        Sheets::clearHistory();

        using input_bar_test::kImageModelId;
        using input_bar_test::kOtherTextModelId;
        using input_bar_test::kTextModelId;
        // Set before the cubit asks for its models below. The image model is the one with explicit
        // modality lists; the two text models use the helper's defaults.
        gateway.setModels({LocalGateway::model(kTextModelId, QStringLiteral("GPT-5 Mini")),
                           LocalGateway::model(kImageModelId, QStringLiteral("Image Model"),
                                               {QStringLiteral("text"), QStringLiteral("image")},
                                               {QStringLiteral("image"), QStringLiteral("text")}),
                           LocalGateway::model(kOtherTextModelId, QStringLiteral("Claude Sonnet 4"))});
        // Has to follow the registrations above, because engineServices() takes the saved messages
        // service from the locator.
        cubit = std::make_shared<HomeCubit>(engineServices());
        // Awaited so that the catalogue is already in the cubit's state when a test body begins.
        awaitTask(cubit->getProvidersAndModels());
        awaitTask(showcase->init());
        attachments = std::make_shared<FileAttachmentCubit>(
            std::make_shared<FilePickerService>(
                FilePickerServiceOptions{m_dir.filePath(QStringLiteral("cache")), 41'943'040, &clock}),
            std::make_shared<FileValidationService>(), std::make_shared<PermissionService>(), &clock);
        personas =
            std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(serviceLocator()), clock);
        // The context analysis gets a gateway client of its own, aimed at the same local gateway
        // as the home cubit's.
        contexts = std::make_shared<ContextCubit>(
            std::make_shared<ContextAnalysisService>(
                std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway))),
            clock);
    }

    /// The engine's services over the fixture's gateway, box and clock, as every start of the app makes them.
    HomeCubit::Services engineServices() {
        HomeCubit::Services services;
        services.gateway = std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
        services.favorites = favorites;
        services.modelSelection = std::make_shared<ModelSelectionStorageService>(serviceLocator());
        services.savedMessages = serviceLocator().get<SavedMessagesStorageService>();
        services.screenContext = screenContext;
        services.attachmentProcessing = std::make_shared<AttachmentProcessingService>(
            std::make_shared<AttachmentValidationService>(), AttachmentNetworkService(clock),
            ImageAttachmentService());
        services.attachmentDisplay = std::make_shared<AttachmentDisplayService>();
        services.chatHistory = std::make_shared<ChatHistoryService>(serviceLocator(), clock,
                                                                    [] { return QStringLiteral("typist"); });
        // Nobody is signed in: the cloud copies are skipped, as on a first start without an account.
        services.uploader = uploader;
        services.cloudHistory = std::make_shared<CloudHistoryService>(backend, uploader, clock);
        services.screenshotFolder = m_dir.filePath(QStringLiteral("screenshots"));
        services.clock = &clock;
        return services;
    }

    /// A text file named `name` (and holding it, so no two are duplicates), attached as a drop does.
    void attachTextFile(const QString& name) {
        const QByteArray content = "Notes of " + name.toUtf8();
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before processing so that the buffered bytes are on disk when the file is
        // examined.
        file.close();
        const qsizetype before = attachments->state().attachmentCount();
        awaitTask(attachments->processSelectedFiles({QFileInfo(file.fileName())}));
        // The count is compared with the one before, so files may be attached one after another; a
        // file that was refused fails here, not later in the test.
        ASSERT_EQ(attachments->state().attachmentCount(), before + 1);
    }

    /// The texts of the toasts on screen.
    QStringList toastTexts() const {
        // A toast without a message adds an empty text, so the list keeps one entry per toast and
        // its size can be checked.
        QStringList texts;
        for (ZunoMessageToast* toast : toasts->toasts()) {
            texts.append(toast->options().message.value_or(QString()));
        }
        return texts;
    }

    // The order matters: the navigator lets go of the root before the root is destroyed, and the
    // widgets go before the cubit they may be showing. Events queued by that are run while the
    // services still exist, and the locator is emptied last.
    ~InputBarFixture() override {
        GlobalMessageService::setNavigator(nullptr);
        harness.root.reset();
        cubit.reset();
        QCoreApplication::processEvents();
        Dialogs::clearHistory();
        Sheets::clearHistory();
        // The reset is asynchronous and is waited for, since its factories refer to this fixture
        // and the next test registers the same types again.
        QCoro::waitFor(serviceLocator().reset());
    }

    /// Saves a snippet and returns its id.
    QString saveSnippet(const QString& content) {
        // Goes through the locator's shared instance, the same one the home cubit was given, so
        // the snippet is there for the views too.
        return awaitTask(serviceLocator().get<SavedMessagesStorageService>()->save(content)).id;
    }

    /// Makes the two text models the only favourites and reloads the catalogue, as the catalogue's star does.
    void favouriteTwoModels() {
        // Whatever is stored already is removed first, so that the count checked at the end is
        // exactly two.
        for (const QString& id : favorites->getFavoritesModel()) {
            awaitTask(favorites->removeFavorite(id));
        }
        awaitTask(favorites->saveFavorite(input_bar_test::kTextModelId));
        awaitTask(favorites->saveFavorite(input_bar_test::kOtherTextModelId));
        // The cubit's state is not assumed to follow the storage by itself; the reload brings the
        // new favourites into it.
        awaitTask(cubit->getProvidersAndModels());
        ASSERT_EQ(cubit->state().favoriteModels.size(), 2);
    }

    // Declared first and so removed last, after the store and everything else that keeps files in
    // it.
    QTemporaryDir m_dir;
    BoxStore m_store;
    FakeClock clock;
    ScriptedHost host;
    LocalGateway gateway;
    KitHarness harness;
    // Aimed at a closed port on the local machine, so a call to the backend fails without leaving
    // it.
    BackendClient backend{
        BackendConfig{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(gateway_test::closedPort())),
                      QStringLiteral("anon"), QUrl()}};
    std::shared_ptr<CloudAttachmentManager> uploader =
        std::make_shared<CloudAttachmentManager>(backend, clock);
    std::shared_ptr<ScreenContextService> screenContext =
        std::make_shared<ScreenContextService>(&host.app, &clock);
    // Built before the constructor body registers the box, so it must not be used until that has
    // happened. The chat history service is given the same "typist" answer.
    std::shared_ptr<FavoritesStorageService> favorites =
        std::make_shared<FavoritesStorageService>(serviceLocator(), [] { return QStringLiteral("typist"); });
    // Takes the store before it is initialised; its own init() is awaited in the constructor once
    // the store is ready.
    std::shared_ptr<ShowcaseService> showcase = std::make_shared<ShowcaseService>(&m_store);
    // This and the next three stay null until the constructor has filled the locator and the
    // catalogue.
    std::shared_ptr<HomeCubit> cubit;
    std::shared_ptr<FileAttachmentCubit> attachments;
    std::shared_ptr<PersonaCubit> personas;
    std::shared_ptr<ContextCubit> contexts;
    // A plain pointer, set in the constructor on the harness's root; use it only while that root
    // exists.
    ToastHost* toasts = nullptr;
};
