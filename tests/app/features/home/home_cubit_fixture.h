/*
 * Builds one engine and its services per test, with helpers that send messages and then look at
 * the outcome from several sides: the engine's state, the chats on the device, the rows in the
 * backend and the requests the gateway saw. The members are constructed first; the constructor
 * then opens the box, joins the overlay's two sides, signs the user in and makes the engine. It
 * does not call init, so a test that needs the model list does that itself. The services stay
 * while makeEngine swaps the engine, which is how a test plays an app restart.
 */
#pragma once

// The chat engine over real parts: the local gateway, the local backend on PostgreSQL with a signed-in
// user, a real encrypted box for the chats and snippets on the device, the overlay channel answered by a
// scripted host side, all on a fake clock.

#include "features/home/cubit/home_cubit.h"

#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/screen_context_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/models/chat_history.h"
#include "data/services/attachment_display_service.h"
#include "data/services/attachment_processing_service.h"
#include "data/services/attachment_validation_service.h"
#include "data/services/file_converter_service.h"
#include "data/services/open_router_service.h"
#include "data/services/text_enhancement_service.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "platform/backend/backend_client.h"
#include "platform/boxstore/box_store.h"

#include "app/data/gateway_test_support.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/gateway_gate.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/local_gateway.h"
#include "support/log_capture.h"
#include "support/png_bytes.h"
#include "support/task_outcome.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

/// A small PNG picture.
inline QByteArray pngBytes() {
    // QImage leaves new pixels uninitialised, so without the fill the encoded bytes could differ
    // from call to call.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encodePng(image);
}

class HomeCubitFixture : public ::testing::Test {
protected:
    HomeCubitFixture() {
        m_store.init(m_dir.filePath(QStringLiteral("boxes")));
        BoxRegistrar::registerAdapters(m_store);
        // The adapters go in before the box is opened, so no stored value is met without one.
        m_store.registerAdapter(std::make_shared<DurationAdapter>());
        const auto box = m_store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        // The locator hands out the box opened above. The services were built earlier, as members,
        // when the locator had no Box yet, so a service that asked for it in its constructor would
        // find none.
        locator.registerLazySingleton<Box>([box] { return box; });

        BinaryMessenger::connectPair(appSide, hostSide);
        // The handler reads `capture` when the call arrives, so a test can set it at any time
        // before the engine asks for the context. Until then the answer is a null QVariant.
        overlay.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<QVariant> {
            if (call.method == u"captureAppContext") {
                co_return capture;
            }
            // Other method names fail the way a channel without an implementation does.
            throw MissingPluginException(call.method, QString());
        });

        const BackendResult<BackendSession> session =
            signInWithCode(backend, ada, QString::fromLatin1(LocalBackend::kAdaId));
        // An ASSERT macro returns from the function and so does not compile in a constructor; a
        // failed sign-in is recorded here and the test body still runs.
        EXPECT_TRUE(session.isOk());
        // Forgets the sign-in's own traffic, so a test that looks at the recorded requests sees
        // just what came after.
        backend.clearRequests();
        makeEngine();
    }

    ~HomeCubitFixture() override {
        // Releases the engine while the gateway, the backend and the services are still alive,
        // then lets already queued events run against them before the members are destroyed.
        cubit.reset();
        QCoreApplication::processEvents();
    }

    // Replaces the engine but keeps the services, the box and the session, so whatever the old
    // engine stored is there for the new one. The new engine has not been initialised yet; call
    // init to load its models.
    void makeEngine() {
        HomeCubit::Services services;
        services.gateway = gatewayService;
        services.attachmentProcessing = attachmentProcessing;
        services.fileConverter = fileConverter;
        services.attachmentDisplay = attachmentDisplay;
        services.backend = &ada;
        // The trailing slash matters to QUrl: a relative path resolved against an address without
        // it would replace the `v1` segment.
        services.storageAddress = QUrl(backend.baseUrl().toString() + QStringLiteral("/storage/v1/"));
        services.chatHistory = chatHistory;
        services.savedMessages = savedMessages;
        services.cloudHistory = cloudHistory;
        services.screenContext = screenContext;
        services.uploader = uploader;
        services.favorites = favorites;
        services.modelSelection = modelSelection;
        services.textEnhancement = textEnhancement;
        services.screenshotFolder = screenshotFolder();
        services.clock = &clock;
        cubit = std::make_shared<HomeCubit>(std::move(services));
    }

    // Lies beside the boxes in the temporary folder and is removed with it. Nothing here creates
    // it.
    QString screenshotFolder() const { return m_dir.filePath(QStringLiteral("screenshots")); }

    /// Sends `text`; the failure the send ended with, or null.
    std::exception_ptr send(const QString& text,
                            std::optional<QList<AttachmentModel>> attachments = std::nullopt,
                            std::optional<QString> persona = std::nullopt) {
        // The optionals are passed on as they came, so no attachments argument and an empty list
        // stay distinguishable to createChat.
        return failureOf(cubit->createChat(text, std::move(attachments), std::move(persona)));
    }

    /// Starts a send and returns once its request has reached the gateway.
    QCoro::Task<> sendHeld(const QString& text) {
        // Counted before createChat is called, because a QCoro task starts running at the call and
        // may already have sent its request when it returns. With 2 earlier bodies the wait ends
        // at the third. This function is no coroutine itself, so the wait is over before the
        // caller gets the task.
        const qsizetype before = gateway.completionBodies().size();
        QCoro::Task<> task = cubit->createChat(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gateway.completionBodies().size() > before; }, 10000));
        return task;
    }

    /// Runs the event loop until `count` completion requests have reached the gateway.
    bool waitForCompletions(qsizetype count) {
        // `count` is a total since the fixture was built, not a number of further requests: after
        // two sends, 3 waits for one more. The result is false if ten seconds pass first.
        return QTest::qWaitFor([&] { return gateway.completionBodies().size() >= count; }, 10000);
    }

    /// Lets the gateway's answers through only once `gate` opens.
    void holdAnswers(const std::shared_ptr<GatewayGate>& gate,
                     QString answer = QStringLiteral("Held answer")) {
        // The handler holds its own share of the gate, so the gate lives as long as the handler
        // does, even if the test drops its pointer.
        gateway.setCompletionHandler([gate, answer](const QJsonObject&) {
            gate->pass();
            return ScriptedReply::json(LocalGateway::completion(answer));
        });
    }

    void answerWith(const QString& content) {
        gateway.setCompletionReplies({ScriptedReply::json(LocalGateway::completion(content))});
    }

    // At least one completion request must have arrived, since last() on an empty list is
    // undefined.
    QJsonObject lastBody() const { return gateway.completionBodies().last(); }

    /// "role: text" for each message of the last request; parts lists as their text parts.
    QStringList lastRequestMessages() const {
        QStringList lines;
        for (const QJsonValue& value : lastBody().value(u"messages").toArray()) {
            const QJsonObject message = value.toObject();
            // toString gives an empty string for an array, so a message made of parts starts empty
            // and collects the parts' texts without a separator. A part with no text adds nothing:
            // a text part "Look" and a picture from the user become "user: Look".
            QString text = message.value(u"content").toString();
            if (message.value(u"content").isArray()) {
                for (const QJsonValue& part : message.value(u"content").toArray()) {
                    text += part.toObject().value(u"text").toString();
                }
            }
            lines.append(message.value(u"role").toString() + QStringLiteral(": ") + text);
        }
        return lines;
    }

    QStringList shownContents() const {
        QStringList contents;
        for (const UnifiedChatMessageModel& message : cubit->state().unifiedMessages) {
            contents.append(message.content);
        }
        return contents;
    }

    std::optional<ChatHistory> storedChat(const QString& chatId) {
        return awaitTask(chatHistory->getChatHistory(chatId));
    }

    // The list is empty both for a chat that is not stored and for one stored without messages.
    QStringList storedContents(const QString& chatId) {
        QStringList contents;
        if (const std::optional<ChatHistory> chat = storedChat(chatId)) {
            for (const UnifiedChatMessageModel& message : chat->messages) {
                contents.append(message.content);
            }
        }
        return contents;
    }

    /// "role: content" of the backend's `chat_messages` rows of `sessionId`, oldest first.
    QStringList cloudMessages(const QString& sessionId) {
        QStringList lines;
        // Rows with the same created_at are ordered by role descending, which puts "user" before
        // "assistant", so a question stays ahead of an answer stamped at the same instant.
        const QJsonArray rows = backend.selectRows(
            QStringLiteral("select role, content from public.chat_messages where session_id = $1 "
                           "order by created_at, role desc"),
            {sessionId});
        for (const QJsonValue& row : rows) {
            lines.append(row[u"role"].toString() + QStringLiteral(": ") + row[u"content"].toString());
        }
        return lines;
    }

    /// The metadata of the backend's message row with `content`.
    QJsonObject cloudMetadataOfContent(const QString& content) {
        // The search covers all sessions and sets no order, so `content` should occur in one row.
        // Without a match the result is an empty object.
        const QJsonArray rows = backend.selectRows(
            QStringLiteral("select metadata from public.chat_messages where content = $1"), {content});
        return rows.isEmpty() ? QJsonObject() : rows.first()[u"metadata"].toObject();
    }

    int cloudMessageCount() {
        return backend.selectRows(QStringLiteral("select id from public.chat_messages")).size();
    }

    /// The log lines above debug level.
    QStringList linesAboveDebug() const {
        QStringList lines;
        for (const QString& line : logs.lines()) {
            if (!line.startsWith(QLatin1String("[D]"))) {
                lines.append(line);
            }
        }
        return lines;
    }

    // A static function cannot reach the fixture's clock, so the caller passes it in.
    static UnifiedChatMessageModel userMessage(const QString& text, const Clock& clock) {
        return UnifiedChatMessageModel::fromUser(text, {}, std::nullopt, clock);
    }
    static UnifiedChatMessageModel answerMessage(const QString& text, const Clock& clock) {
        return UnifiedChatMessageModel::fromAssistant(text, false, false, std::nullopt,
                                                      QStringLiteral("Assistant"), clock);
    }

    /// Takes up a stored chat of `messages` under `chatId`.
    void showChat(const QString& chatId, const QList<UnifiedChatMessageModel>& messages) {
        // The history is built in memory and handed straight to the engine; this helper does not
        // put it in the box. A failed ASSERT here leaves just the helper, and the calling test
        // goes on.
        const ChatHistory history = ChatHistory::create(chatId, messages, {}, QStringLiteral("Shown"), clock);
        ASSERT_EQ(failureOf(cubit->startFromHistory(history)), nullptr);
    }

    // The order of the members matters. They are built from top to bottom and destroyed in
    // reverse, so the folder outlives the store, and the clock, locator and client outlive the
    // services that are given them.
    QTemporaryDir m_dir;
    BoxStore m_store;
    ServiceLocator locator;
    FakeClock clock;
    LogCapture logs;
    LocalGateway gateway;
    LocalBackend backend;
    // Reads the address and key from `backend`, which therefore has to be declared above it.
    BackendClient ada{BackendConfig{backend.baseUrl(), backend.anonKey()}};
    BinaryMessenger appSide;
    BinaryMessenger hostSide;
    MethodChannel overlay{QStringLiteral("com.halvorix.overlay"), hostSide};
    /// What the host answers to a capture.
    QVariant capture;

    std::shared_ptr<OpenRouterService> gatewayService =
        std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
    // The user id is the one the constructor signs in with, so device and cloud data belong to the
    // same user.
    std::shared_ptr<ChatHistoryService> chatHistory = std::make_shared<ChatHistoryService>(
        locator, clock, [] { return QString::fromLatin1(LocalBackend::kAdaId); });
    std::shared_ptr<SavedMessagesStorageService> savedMessages =
        std::make_shared<SavedMessagesStorageService>(locator, clock);
    // Shared by the engine and the cloud history service below.
    std::shared_ptr<CloudAttachmentManager> uploader = std::make_shared<CloudAttachmentManager>(ada, clock);
    std::shared_ptr<CloudHistoryService> cloudHistory =
        std::make_shared<CloudHistoryService>(ada, uploader, clock);
    std::shared_ptr<AttachmentProcessingService> attachmentProcessing =
        std::make_shared<AttachmentProcessingService>(std::make_shared<AttachmentValidationService>(),
                                                      AttachmentNetworkService(clock),
                                                      ImageAttachmentService());
    std::shared_ptr<FileConverterService> fileConverter = std::make_shared<FileConverterService>(ada);
    std::shared_ptr<AttachmentDisplayService> attachmentDisplay =
        std::make_shared<AttachmentDisplayService>();
    std::shared_ptr<ScreenContextService> screenContext =
        std::make_shared<ScreenContextService>(&appSide, &clock);
    std::shared_ptr<FavoritesStorageService> favorites = std::make_shared<FavoritesStorageService>(
        locator, [] { return QString::fromLatin1(LocalBackend::kAdaId); });
    std::shared_ptr<ModelSelectionStorageService> modelSelection =
        std::make_shared<ModelSelectionStorageService>(locator);
    std::shared_ptr<TextEnhancementService> textEnhancement =
        std::make_shared<TextEnhancementService>(gatewayService);
    // Empty until makeEngine runs at the end of the constructor.
    std::shared_ptr<HomeCubit> cubit;
};
