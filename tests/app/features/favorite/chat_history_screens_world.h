/*
 * Builds a complete app around one signed-in user, and its constructor order matters:
 * configuration and sign-in come first, then the encrypted box, then the services resolved through
 * the locator, then the chat engine, and the window last. Tests fill the cloud side with SQL rows
 * and the device side through the chat store, then open the history tab and read the page's cubit.
 * Every timestamp comes from the one fake clock, so ages on the screens are exact. The destructor
 * takes the parts down before the members they point to are destroyed.
 */
#pragma once

// The history tab and the chat detail view as the app shows them: the app's router in a themed window
// with a toast host, the local backend on PostgreSQL with Ada signed in, the cloud history and the chats
// of a real encrypted box on the device, and the chat engine the detail view continues in, all on a
// fake clock.

#include "core/di/service_locator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/box_registrar.h"
#include "data/models/chat_history.h"
#include "data/services/attachment_display_service.h"
#include "data/services/supabase_service.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/favorite/page/chat_history_page.h"
#include "features/home/cubit/home_cubit.h"
#include "features/tab/cubit/tab_cubit.h"
#include "l10n/localization_scope.h"
#include "platform/backend/backend_client.h"
#include "platform/boxstore/box_store.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "app/shared/routed_window.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/theme_screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

struct ChatHistoryScreensWorld : RoutedScreensWorld {
    explicit ChatHistoryScreensWorld(QSize size = kDesktop) {
        // The locator is shared by the whole process, so it is emptied before this world registers
        // its own services.
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
        // The backend's storage is where the chats' pictures load from.
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                           backend.baseUrl().toString());
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
        // The backend gets the fake clock's time too, so its times and those of `ago()` lie on one
        // time line.
        backend.setNow(clock.now().toDateTime());
        const BackendResult<BackendSession> session = signInWithCode(backend, ada, adaId);
        // A constructor cannot use ASSERT, which returns from the function; a failed sign-in is
        // recorded and the construction goes on.
        EXPECT_TRUE(session.isOk()) << session.error().toString().toStdString();
        SupabaseService::setClient(&ada);

        boxStore.init(boxDir.path());
        BoxRegistrar::registerAdapters(boxStore);
        box = boxStore.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        ServiceLocator& locator = serviceLocator();
        // These factories capture `this` and run on first use, so the locator must not hand out
        // services after the world is gone; the destructor resets it for that reason.
        locator.registerLazySingleton<Box>([this] { return box; });
        locator.registerLazySingleton<ChatHistoryService>([this, &locator] {
            return std::make_shared<ChatHistoryService>(locator, clock, [this] { return adaId; });
        });
        locator.registerLazySingleton<CloudAttachmentManager>(
            [this] { return std::make_shared<CloudAttachmentManager>(ada, clock); });
        locator.registerLazySingleton<CloudHistoryService>([this, &locator] {
            return std::make_shared<CloudHistoryService>(ada, locator.get<CloudAttachmentManager>(), clock);
        });
        locator.registerLazySingleton<AttachmentDisplayService>(
            [] { return std::make_shared<AttachmentDisplayService>(); });
        // A factory rather than a singleton: each history page gets a fresh cubit with its own
        // loading state, over the same two shared services.
        locator.registerFactory<ChatHistoryCubit>([this, &locator] {
            return std::make_shared<ChatHistoryCubit>(locator.get<ChatHistoryService>(),
                                                      locator.get<CloudHistoryService>(), clock);
        });
        // Resolving the service here builds it at once. The engine, the history cubit and
        // `storeLocally()` then all work on this same instance, so a chat stored by a test is seen
        // by the screens.
        store = locator.get<ChatHistoryService>();

        HomeCubit::Services services;
        services.chatHistory = store;
        services.attachmentDisplay = locator.get<AttachmentDisplayService>();
        services.clock = &clock;
        engine = std::make_shared<HomeCubit>(services);

        router = std::make_shared<MainRouter>(nullptr, nullptr);
        router->setClock(clock);
        CubitScope* scope = frameRoutedWindow(root, theme, tabs);
        scope->provide<HomeCubit>(engine, false);
        toasts = showRoutedWindow(root.get(), *router, clock, size);
    }

    ~ChatHistoryScreensWorld() {
        // The window goes first, while the engine and the services its widgets use still exist.
        // The base class's members outlive the ones declared here, so leaving the window to them
        // would be too late.
        closeWindow();
        engine->close();
        QCoro::waitFor(serviceLocator().reset());
        // `SupabaseService` holds a plain pointer to `ada`, which has to be cleared before that
        // member is destroyed.
        SupabaseService::setClient(nullptr);
        settleEvents();
    }

    /// Lets the event loop run until `done` holds, for answers of the local backend; false when it does
    /// not within 30 seconds (a thousand messages under the sanitizers on a busy machine take a while).
    template <typename Condition>
    static bool waitFor(Condition done) {
        return QTest::qWaitFor(done, 30000);
    }

    /// Opens the history tab and waits until its first load from the cloud has ended.
    ChatHistoryPage* openHistoryTab() {
        router->router().go(QStringLiteral("/chat-history"));
        settleEvents();
        auto* page = find<ChatHistoryPage>(QStringLiteral("chatHistoryPage"));
        EXPECT_NE(page, nullptr);
        // EXPECT does not stop the function, so a missing page comes back as null and the caller
        // has to check for it.
        if (page) {
            waitFor([page] { return !page->cubit().state().isLoading; });
            settleEvents();
        }
        return page;
    }

    // `updatedAt` fills both updated_at and last_message_at, as %4 stands twice in the statement.
    // The values go between single quotes as they are, so a quote within a title has to be doubled
    // by the caller.
    void seedCloudChat(const QString& id, const QString& title, const QString& updatedAt) {
        backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title, created_at, "
                                          "updated_at, last_message_at) values ('%1', '%2', '%3', "
                                          "'2025-02-01T08:00:00Z', '%4', '%4')")
                               .arg(id, adaId, title, updatedAt));
    }

    /// A message row of Ada's; answers its id.
    QString seedCloudMessage(const QString& sessionId, const QString& role, const QString& content,
                             const QString& createdAt, const QString& modelName = {}) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // %7 stands without quotes because its value brings its own: an empty model name becomes
        // the SQL word null, while a name such as abc becomes 'abc'.
        backend.executeSql(
            QStringLiteral("insert into public.chat_messages (id, session_id, user_id, role, content, "
                           "created_at, model_name) values ('%1', '%2', '%3', '%4', '%5', '%6', %7)")
                .arg(id, sessionId, adaId, role, content, createdAt,
                     modelName.isEmpty() ? QStringLiteral("null") : u'\'' + modelName + u'\''));
        return id;
    }

    /// A chat kept on the device, `count` user messages "<id> message <n>" long.
    ChatHistory localChat(const QString& id, const QString& name, bool isPrivate, int count,
                          Timestamp updatedAt, const QList<AttachmentModel>& lastAttachments = {}) {
        QList<UnifiedChatMessageModel> messages;
        for (int n = 0; n < count; ++n) {
            messages.append(UnifiedChatMessageModel::fromUser(QStringLiteral("%1 message %2").arg(id).arg(n),
                                                              {}, std::nullopt, clock));
        }
        // All messages share one timestamp, so their order in the chat rests on their place in the
        // list alone.
        for (UnifiedChatMessageModel& message : messages) {
            message.timestamp = updatedAt;
        }
        // Only the last message carries the attachments, and a chat with `count` 0 ignores them,
        // since an empty list has no last element. The flag is a separate field and has to be set
        // along with the list.
        if (!messages.isEmpty() && !lastAttachments.isEmpty()) {
            messages.last().attachments = lastAttachments;
            messages.last().hasAttachments = true;
        }
        ChatHistory chat = ChatHistory::create(id, messages, QJsonObject(), name, clock);
        // Set after `create()`, so the dates given by the caller win. A chat updated at 12:00
        // counts as created at 11:00.
        chat.isPrivate = isPrivate;
        chat.createdAt = updatedAt + -std::chrono::hours(1);
        chat.updatedAt = updatedAt;
        return chat;
    }

    void storeLocally(const ChatHistory& chat) { awaitTask(store->saveChatHistory(chat)); }

    /// A PNG picture of `width` × `height` in `color` in the test's folder, as an image attachment.
    AttachmentModel imageAttachment(const QString& name, const QColor& color) {
        // The size is fixed at 120 × 90 pixels; callers choose the name and the colour.
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(color);
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        // The picture is saved before this line, so the size read from the disk is that of the
        // finished PNG.
        return AttachmentModel::fromFile(name, path, QFile(path).size(), QStringLiteral("image/png"), {},
                                         clock);
    }

    Timestamp ago(std::chrono::hours span) const { return clock.now() + -span; }

    /// A left-button drag on `widget` from `from` by `by`, in steps, as a mouse or touchpad gives it.
    static void drag(QWidget* widget, QPoint from, QPoint by, bool release = true) {
        const auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        constexpr int kSteps = 8;
        // Multiplying before dividing makes the last step land exactly on `from + by`: a drag by
        // 80 moves to 10, 20 and so on up to 80.
        for (int step = 1; step <= kSteps; ++step) {
            send(QEvent::MouseMove, from + by * step / kSteps, Qt::LeftButton);
        }
        // With `release` false the button stays down, so a test can look at the screen in
        // mid-drag.
        if (release) {
            send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        }
        settleEvents();
    }

    // The order of the members matters: `ada` reads the backend's URL and key and points to the
    // clock, so both stand before it and outlive it. `boxDir` likewise outlives `boxStore`, whose
    // files lie in it.
    FakeClock clock{*Timestamp::parseIso8601(QStringLiteral("2025-03-20T12:00:00Z"))};
    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);
    BackendClient ada{BackendConfig{backend.baseUrl(), backend.anonKey()}, nullptr, &clock};
    QTemporaryDir boxDir;
    QTemporaryDir files;
    BoxStore boxStore;
    std::shared_ptr<Box> box;
    std::shared_ptr<ChatHistoryService> store;
    std::shared_ptr<HomeCubit> engine;
};
