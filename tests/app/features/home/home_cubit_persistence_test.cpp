/*
 * Runs a chat cubit against a scripted local gateway and a local backend, then compares the copies
 * of a conversation: the list on screen, the copy on the device and the rows in the cloud. A
 * typical test scripts a reply, sends a prompt and reads the copies back by chat id. Tests about
 * overlapping actions hold the answer behind a gate, act while the request waits, then let the
 * task finish. Two parameterised suites put failed and textless answers through one body each. The
 * last tests follow captured application text and screenshots into the request and, for the
 * pictures, off the disk again.
 */
#include "app/features/home/home_cubit_fixture.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using HomeCubitPersistenceTest = HomeCubitFixture;

// Tests that script no reply expect this text on screen, on the device and, behind "assistant: ",
// in the cloud.
const QString kAnswerText = QString::fromLatin1(LocalGateway::kDefaultAnswer);

// Owner bits do not count: mode 0700 gives false, 0750 gives true through ReadGroup and ExeGroup.
// A path with no permission bits at all also gives false, so callers check the owner bits
// separately.
bool othersMayReach(const QString& path) {
    // Qt's ReadUser family, which describes the current user's own access, has to stay out of the
    // mask as well. With it, a file that only its owner can read would count as reachable.
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & others) != 0;
}

// The odd spacing separates what is kept as typed from what is normalised: the shown, stored and
// cloud texts keep every space, while the chat's name is trimmed and collapsed to "Plan a trip".
TEST_F(HomeCubitPersistenceTest, EveryExchangeReachesTheDeviceAndTheBackend) {
    ASSERT_EQ(send(QStringLiteral("  Plan   a trip  ")), nullptr);
    // The id is an optional that the next line dereferences, so the test has to stop here when no
    // chat was started.
    ASSERT_TRUE(cubit->state().chatId);
    const QString chatId = *cubit->state().chatId;
    EXPECT_EQ(shownContents(), (QStringList{"  Plan   a trip  ", kAnswerText}));
    EXPECT_FALSE(cubit->pendingUserMessage());
    std::optional<ChatHistory> stored = storedChat(chatId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Plan a trip"));
    // Compares the message models themselves, where the check of the shown contents covers only
    // their text.
    EXPECT_EQ(stored->messages, cubit->state().unifiedMessages);
    EXPECT_EQ(cloudMessages(chatId), (QStringList{"user:   Plan   a trip  ", "assistant: " + kAnswerText}));
    // The row is found by its text, so the prompt has to be given with its exact spaces.
    const QJsonObject userMetadata = cloudMetadataOfContent(QStringLiteral("  Plan   a trip  "));
    // No parameter was changed, so the defaults are expected, and they belong to the user's row.
    // The token usage sits on the answer's row instead.
    EXPECT_EQ(userMetadata.value(u"max_tokens").toInt(), 1000);
    EXPECT_DOUBLE_EQ(userMetadata.value(u"temperature").toDouble(), 1.0);
    EXPECT_TRUE(cloudMetadataOfContent(kAnswerText).contains(u"total_tokens"));

    // A second exchange has to extend the same chat. Two messages per exchange make four in both
    // stores; a new chat id or a repeated save of the first pair would break the lists or the
    // count.
    answerWith(QStringLiteral("Second answer"));
    ASSERT_EQ(send(QStringLiteral("And back?")), nullptr);
    EXPECT_EQ(cubit->state().chatId, chatId);
    EXPECT_EQ(storedContents(chatId),
              (QStringList{"  Plan   a trip  ", kAnswerText, "And back?", "Second answer"}));
    EXPECT_EQ(cloudMessages(chatId).size(), 4);
}

// One picture is an inline data URL and the other a web address, so both forms have to survive the
// way into the cloud metadata, in the order in which the gateway sent them.
TEST_F(HomeCubitPersistenceTest, TheBackendsCopyOfAnAnswerKeepsItsPictures) {
    const QStringList pictures{LocalGateway::tinyPngDataUrl(), QStringLiteral("https://pictures.test/a.png")};
    gateway.setCompletionReplies(
        {ScriptedReply::json(LocalGateway::imageCompletion(QStringLiteral("Here you are"), pictures))});
    ASSERT_EQ(send(QStringLiteral("Draw a boat")), nullptr);
    const QJsonArray kept = cloudMetadataOfContent(QStringLiteral("Here you are"))
                                .value(QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey))
                                .toArray();
    QStringList addresses;
    // Each entry goes back through the model's own parser, so the test depends on the entries
    // being readable again and not on their JSON layout.
    for (const QJsonValue& image : kept) {
        addresses.append(OpenRouterImageModel::fromJson(image.toObject()).imageUrl.url);
    }
    EXPECT_EQ(addresses, pictures);
}

// The first exchange gives the chat an id and two stored messages before the held one starts. The
// late answer must then complete the old chat in both stores without touching the emptied screen.
TEST_F(HomeCubitPersistenceTest, AClearDuringTheRequestSendsTheAnswerToTheClearedChat) {
    ASSERT_EQ(send(QStringLiteral("first")), nullptr);
    const QString chatId = *cubit->state().chatId;
    const auto gate = std::make_shared<GatewayGate>();
    holdAnswers(gate);
    // The call returns while the request still waits for the gate. The task has to be kept,
    // because the stores may only be read after it has been awaited to its end.
    QCoro::Task<> running = sendHeld(QStringLiteral("second"));
    // Shows that the clear below falls within the running request. Without a pending message the
    // test would only cover a clear after a finished exchange.
    ASSERT_TRUE(cubit->pendingUserMessage());
    awaitTask(cubit->clearChat());
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty());
    EXPECT_FALSE(cubit->state().chatId);

    // The gate has to open before the task is awaited, since the task cannot get its answer while
    // the gate is closed.
    gate->open();
    awaitTask(std::move(running));
    // The same two checks as before the gate opened: the arriving answer must not bring the
    // cleared chat back on screen.
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty());
    EXPECT_FALSE(cubit->state().chatId);
    EXPECT_EQ(storedContents(chatId), (QStringList{"first", kAnswerText, "second", "Held answer"}));
    EXPECT_EQ(cloudMessages(chatId).size(), 4);
    const std::optional<ChatHistory> stored = storedChat(chatId);
    // Read after the late answer was stored, so saving that answer has to leave this mark in the
    // chat's metadata.
    EXPECT_EQ(stored->metadata.value(u"savedBeforeClearing"), true);

    // The gateway still answers through the gate, which is open by now, so this prompt gets "Held
    // answer" without a wait. It must start a chat with a new id and leave the old one at four
    // messages.
    ASSERT_EQ(send(QStringLiteral("new chat")), nullptr);
    EXPECT_NE(cubit->state().chatId, chatId);
    EXPECT_EQ(shownContents(), (QStringList{"new chat", "Held answer"}));
    EXPECT_EQ(storedContents(chatId).size(), 4);
}

// Like the clear above, but the screen is taken over by another chat. The answer belongs to the
// chat in which its prompt was sent, not to the one that is visible when it arrives.
TEST_F(HomeCubitPersistenceTest, AHistoryLoadDuringTheRequestKeepsTheLoadedChat) {
    const auto gate = std::make_shared<GatewayGate>();
    holdAnswers(gate);
    QCoro::Task<> running = sendHeld(QStringLiteral("question"));
    // Has to be read before the load, which replaces the id in the state; the checks of the first
    // chat's stores need it afterwards.
    const QString sentIn = *cubit->state().chatId;
    const QString loadedId = QStringLiteral("6f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f");
    const QList<UnifiedChatMessageModel> loaded{userMessage(QStringLiteral("old question"), clock),
                                                answerMessage(QStringLiteral("old answer"), clock)};
    showChat(loadedId, loaded);

    gate->open();
    awaitTask(std::move(running));
    EXPECT_EQ(cubit->state().chatId, loadedId);
    EXPECT_EQ(shownContents(), (QStringList{"old question", "old answer"}));
    EXPECT_EQ(storedContents(sentIn), (QStringList{"question", "Held answer"}));
    EXPECT_EQ(cloudMessages(sentIn), (QStringList{"user: question", "assistant: Held answer"}));
    const std::optional<ChatHistory> stored = storedChat(loadedId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->metadata.value(u"loadedFromHistory"), true);
}

// The prompt stays on screen and on the device, but the backend gets no row at all: a user message
// without an answer is not sent there on its own.
TEST_F(HomeCubitPersistenceTest, CancelKeepsTheUserMessageAndSavesNothingToTheBackend) {
    const auto gate = std::make_shared<GatewayGate>();
    holdAnswers(gate);
    QCoro::Task<> running = sendHeld(QStringLiteral("long question"));
    // While the request runs, the last entry is the loading placeholder. Its removal shows later,
    // when the list holds nothing but the prompt.
    ASSERT_TRUE(cubit->state().unifiedMessages.last().isLoading);
    cubit->cancelCurrentRequest();
    // Awaited while the gate is still closed, so the cancel alone has to end the task. With the
    // gate opened first, an arriving answer could end it and hide a cancel that does nothing.
    awaitTask(std::move(running));
    gate->open();

    const QString chatId = *cubit->state().chatId;
    EXPECT_EQ(shownContents(), (QStringList{"long question"}));
    EXPECT_FALSE(cubit->pendingUserMessage());
    EXPECT_EQ(storedContents(chatId), (QStringList{"long question"}));
    EXPECT_EQ(cloudMessageCount(), 0);
    cubit->cancelCurrentRequest();  // nothing runs any more
}

// One row of the failure suite: the scripted reply and the texts expected from it. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct FailedAnswerCase {
    const char* name;
    ScriptedReply reply;
    // Given without the "Error: " prefix: the message's content carries the prefix, its
    // errorMessage does not.
    QString shownError;
    /// What of the gateway's own answer the log keeps, never the chat.
    QString logged;
};

// The fixture supplies the cubit and the local servers, and the parameter interface supplies
// GetParam() with the current row.
class HomeCubitFailedAnswerTest : public HomeCubitFixture,
                                  public ::testing::WithParamInterface<FailedAnswerCase> {};

// Runs a good, a failed and another good exchange. After the failure the device holds four
// messages and the cloud two; after the recovery the cloud holds four, because the failed pair is
// left out for good and not sent later.
TEST_P(HomeCubitFailedAnswerTest, AFailedAnswerIsShownAndOnlyTheNextExchangeIsSaved) {
    answerWith(QStringLiteral("First answer"));
    ASSERT_EQ(send(QStringLiteral("first")), nullptr);
    // Switched on so that the check below can show that a failed exchange switches it off again.
    cubit->toggleEnhancementMode();
    gateway.setCompletionReplies({GetParam().reply});
    // A null result is expected here too: a failed answer does not leave the send as an exception
    // but becomes a message in the chat.
    ASSERT_EQ(send(QStringLiteral("doomed")), nullptr);
    const QString chatId = *cubit->state().chatId;
    ASSERT_EQ(cubit->state().unifiedMessages.size(), 4);
    // Used only before the next send, which changes the list this reference comes from.
    const UnifiedChatMessageModel& error = cubit->state().unifiedMessages.last();
    EXPECT_TRUE(error.hasError);
    EXPECT_FALSE(error.isLoading);
    EXPECT_EQ(error.content, QStringLiteral("Error: ") + GetParam().shownError);
    EXPECT_EQ(error.errorMessage, GetParam().shownError);
    // The filter keeps lines that contain the text, so a fragment such as "Network error: " is
    // enough and the rest of the line may vary.
    EXPECT_FALSE(logs.lines().filter(GetParam().logged).isEmpty()) << "the gateway's words are logged";
    EXPECT_FALSE(cubit->pendingUserMessage());
    EXPECT_FALSE(cubit->state().isEnhancementEnabled);
    EXPECT_EQ(cloudMessageCount(), 2);
    EXPECT_EQ(storedContents(chatId).size(), 4);

    answerWith(QStringLiteral("Recovered"));
    ASSERT_EQ(send(QStringLiteral("again")), nullptr);
    EXPECT_EQ(cloudMessages(chatId),
              (QStringList{"user: first", "assistant: First answer", "user: again", "assistant: Recovered"}));
}

// Replies 503 and 500 share one sentence, while 429 and 404 have their own. The last row has code
// 429 inside its body and still expects the sentence for an unreadable answer, not the one of
// rate_limited.
INSTANTIATE_TEST_SUITE_P(
    Failures, HomeCubitFailedAnswerTest,
    ::testing::Values(
        FailedAnswerCase{
            "gateway_status", LocalGateway::errorReply(503, QStringLiteral("Provider down")),
            QStringLiteral("The AI service had a problem and could not answer. Please try again."),
            QStringLiteral("OpenRouter API error (503): {code: 503, message: Provider down}")},
        FailedAnswerCase{"rate_limited", LocalGateway::errorReply(429, QStringLiteral("Slow down")),
                         QStringLiteral("The model is busy right now. Please wait a moment and try again."),
                         QStringLiteral("OpenRouter API error (429)")},
        FailedAnswerCase{
            "unknown_model", LocalGateway::errorReply(404, QStringLiteral("No such model")),
            QStringLiteral("This model is not available at the moment. Please choose another model."),
            QStringLiteral("No such model")},
        FailedAnswerCase{
            "body_that_is_no_json", ScriptedReply::text(QStringLiteral("<html>oops</html>"), 500),
            QStringLiteral("The AI service had a problem and could not answer. Please try again."),
            QStringLiteral("OpenRouter API error (500)")},
        FailedAnswerCase{
            "connection_dropped",
            [] {
                // Setting a field takes statements, while the list of rows takes expressions, so a
                // lambda called on the spot builds this reply.
                ScriptedReply dropped;
                dropped.dropConnection = true;
                return dropped;
            }(),
            QStringLiteral("The AI service could not be reached or did not answer in time. Please "
                           "check your internet connection and try again."),
            QStringLiteral("Network error: ")},
        FailedAnswerCase{"error_object_without_choices",
                         ScriptedReply::json(LocalGateway::errorObject(429, QStringLiteral("Rate limited"))),
                         QStringLiteral("The model sent no answer that could be read. Please try again."),
                         QStringLiteral("Rate limited")}),
    [](const ::testing::TestParamInfo<FailedAnswerCase>& info) { return std::string(info.param.name); });

// Answers without text as the hosted gateway sends them: a refusal, and reasoning models that spent their
// tokens before writing.
struct TextlessAnswerCase {
    const char* name;
    QJsonObject answer;
    // The same text is expected on screen, on the device and in the cloud, so what stands in for
    // the missing answer is saved like any other answer.
    QString shown;
};

// A fixture class of its own, because GoogleTest ties a parameterised fixture to one parameter
// type.
class HomeCubitTextlessAnswerTest : public HomeCubitFixture,
                                    public ::testing::WithParamInterface<TextlessAnswerCase> {};

// Unlike the failures above, an answer without text is a normal message: it carries no error flag,
// and its exchange reaches the backend.
TEST_P(HomeCubitTextlessAnswerTest, IsShownAsWhyAndTheChatGoesOnBeingSaved) {
    gateway.setCompletionReplies({ScriptedReply::json(GetParam().answer)});
    ASSERT_EQ(send(QStringLiteral("Tell me a secret")), nullptr);
    const QString chatId = *cubit->state().chatId;
    const UnifiedChatMessageModel& answer = cubit->state().unifiedMessages.last();
    EXPECT_EQ(answer.content, GetParam().shown);
    EXPECT_FALSE(answer.hasError);
    EXPECT_EQ(storedContents(chatId), (QStringList{"Tell me a secret", GetParam().shown}));

    // The second exchange shows that a textless answer does not block later saves of the whole
    // chat. The log check at the end catches a refused save that the send itself does not report.
    answerWith(QStringLiteral("Fine, here is one."));
    ASSERT_EQ(send(QStringLiteral("Then a fact")), nullptr);
    EXPECT_EQ(storedContents(chatId),
              (QStringList{"Tell me a secret", GetParam().shown, "Then a fact", "Fine, here is one."}));
    EXPECT_EQ(cloudMessages(chatId), (QStringList{"user: Tell me a secret", "assistant: " + GetParam().shown,
                                                  "user: Then a fact", "assistant: Fine, here is one."}));
    EXPECT_TRUE(logs.lines().filter(QStringLiteral("Cannot save invalid chat history")).isEmpty());
}

// A refusal is shown in the gateway's own words. Without one the finish reason decides: "length"
// gives the sentence about the token limit, "stop" the plain one.
INSTANTIATE_TEST_SUITE_P(
    Answers, HomeCubitTextlessAnswerTest,
    ::testing::Values(TextlessAnswerCase{"refusal",
                                         LocalGateway::textlessCompletion(
                                             QJsonValue::Null, QStringLiteral("I can't share that."),
                                             QStringLiteral("stop")),
                                         QStringLiteral("I can't share that.")},
                      TextlessAnswerCase{
                          "tokens_spent_on_reasoning",
                          LocalGateway::textlessCompletion(QString(), std::nullopt, QStringLiteral("length")),
                          QStringLiteral("The model returned no text: it reached its token limit before "
                                         "writing an answer.")},
                      TextlessAnswerCase{"null_content_without_reason",
                                         LocalGateway::textlessCompletion(QJsonValue::Null, std::nullopt,
                                                                          QStringLiteral("stop")),
                                         QStringLiteral("The model returned no text.")}),
    [](const ::testing::TestParamInfo<TextlessAnswerCase>& info) { return std::string(info.param.name); });

// Answers without text were once kept with empty content.
TEST_F(HomeCubitPersistenceTest, AStoredChatWithAnAnswerWithoutTextOpensAndGoesOn) {
    // The finish reason has to be set along with the missing text, since the sentence expected on
    // screen is chosen by it.
    UnifiedChatMessageModel empty = answerMessage(QString(), clock);
    empty.finishReason = QStringLiteral("length");
    showChat(QStringLiteral("old"), {userMessage(QStringLiteral("Think hard"), clock), empty});
    EXPECT_EQ(shownContents(), (QStringList{"Think hard",
                                            "The model returned no text: it reached its token "
                                            "limit before writing an answer."}));

    // Two loaded and two new messages make four. If the textless answer made the chat unfit for
    // saving, the stored count would stay behind.
    ASSERT_EQ(send(QStringLiteral("Try again")), nullptr);
    EXPECT_EQ(storedContents(QStringLiteral("old")).size(), 4);
}

// Clears three times: before there is a chat, with one exchange, and again on the emptied screen.
// Only the middle call has something to store.
TEST_F(HomeCubitPersistenceTest, ClearingTwiceStoresTheChatOnce) {
    awaitTask(cubit->clearChat());
    EXPECT_FALSE(cubit->state().chatId);
    ASSERT_EQ(send(QStringLiteral("remember me")), nullptr);
    const QString chatId = *cubit->state().chatId;
    awaitTask(cubit->clearChat());
    std::optional<ChatHistory> stored = storedChat(chatId);
    ASSERT_TRUE(stored);
    // Prompt and answer make two; the number is written to the metadata when the chat is cleared.
    EXPECT_EQ(stored->metadata.value(u"finalMessageCount").toInt(), 2);
    const Timestamp firstClear = stored->updatedAt;

    // The clock has to move between the clears. At an unchanged time a second save would carry the
    // same updatedAt and go unnoticed.
    clock.advance(std::chrono::minutes(1));
    awaitTask(cubit->clearChat());
    EXPECT_EQ(storedChat(chatId)->updatedAt, firstClear);
    EXPECT_FALSE(
        logs.lines().filter(QStringLiteral("No messages or chat ID to save before clearing")).isEmpty());
}

// Of the three selected snippets one is deleted and one is blank, so a single snippet goes out,
// ahead of the prompt.
TEST_F(HomeCubitPersistenceTest, ADeletedSnippetIsSkippedAndTheSelectionEmptied) {
    const SavedMessage kept = awaitTask(savedMessages->save(QStringLiteral("Use metric units.")));
    const SavedMessage gone = awaitTask(savedMessages->save(QStringLiteral("Answer in French.")));
    const SavedMessage blank = awaitTask(savedMessages->save(QStringLiteral("   ")));
    cubit->addSavedContextIds({gone.id, kept.id, blank.id});
    // Removed after it was selected, so the cubit holds an id that no longer leads to a text when
    // the prompt is sent.
    awaitTask(savedMessages->remove(gone.id));
    ASSERT_EQ(send(QStringLiteral("How far is it?")), nullptr);
    EXPECT_EQ(lastRequestMessages(), (QStringList{"user: Use metric units.", "user: How far is it?"}));
    // The whole selection is used up by the send, including the ids whose snippets were skipped.
    EXPECT_TRUE(cubit->state().selectedSavedContextIds.isEmpty());
    // The snippet becomes a message of the chat itself, which makes three entries instead of two.
    EXPECT_EQ(shownContents(), (QStringList{"Use metric units.", "How far is it?", kAnswerText}));
}

// Guards against needless copies of long chats: history, state and store must refer to one list,
// not to equal ones.
TEST_F(HomeCubitPersistenceTest, AChatFromTheHistoryIsOneListOnScreenAndInTheStore) {
    QList<UnifiedChatMessageModel> messages;
    for (int index = 0; index < 20; ++index) {
        messages.append(userMessage(QStringLiteral("Question %1").arg(index), clock));
    }
    const ChatHistory history =
        ChatHistory::create(QStringLiteral("long"), messages, {}, QStringLiteral("Long"), clock);
    awaitTask(cubit->startFromHistory(history));
    ASSERT_EQ(cubit->state().unifiedMessages.size(), 20);
    // True only while both lists point to the same data block. Equal lists in separate memory
    // fail, and so does a list that detached through a write or a mutable access on the way.
    EXPECT_TRUE(cubit->state().unifiedMessages.isSharedWith(history.messages));
    const std::optional<ChatHistory> stored = storedChat(QStringLiteral("long"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->metadata.value(u"loadedFromHistory").toBool());
    EXPECT_TRUE(stored->messages.isSharedWith(cubit->state().unifiedMessages));
}

TEST_F(HomeCubitPersistenceTest, AnInvalidHistoryIsRefusedInTheChat) {
    ChatHistory invalid = ChatHistory::create(QStringLiteral("c1"), {}, {}, QStringLiteral("Broken"), clock);
    // The id is removed after creation, so the history is invalid for this one reason when the
    // cubit receives it.
    invalid.chatId.clear();
    // Takes the exception out of the task as a value, so that the test can examine its text and go
    // on to the chat.
    const std::exception_ptr failure = failureOf(cubit->startFromHistory(invalid));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(exceptionText(failure).startsWith(QLatin1String("Invalid ChatHistory: ")));
    // The failure is reported twice: thrown to the caller and shown as the chat's only message,
    // where the exception's text follows a prefix.
    ASSERT_EQ(cubit->state().unifiedMessages.size(), 1);
    EXPECT_TRUE(cubit->state().unifiedMessages.first().content.startsWith(
        QLatin1String("Error loading chat history: Invalid ChatHistory: ")));
}

// ---- Application context and its screenshot

TEST_F(HomeCubitPersistenceTest, CapturedTextTravelsAsAMessageBeforeThePrompt) {
    // Sets what the next capture returns. Application name and window title are joined to "Mailer
    // – Draft to Ben", which stands in brackets above the captured text in the request.
    capture = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Mailer")},
                          {QStringLiteral("windowTitle"), QStringLiteral("Draft to Ben")},
                          {QStringLiteral("text"), QStringLiteral("Dear Ben, the invoice is late.")}};
    awaitTask(cubit->loadCurrentAppContext());
    ASSERT_EQ(send(QStringLiteral("Reply politely")), nullptr);
    EXPECT_EQ(lastRequestMessages(),
              (QStringList{"user: [Mailer – Draft to Ben]\n\nDear Ben, the invoice is late.",
                           "user: Reply politely"}));
    // The context stays for the next prompt.
    EXPECT_TRUE(cubit->state().currentAppContext);

    // User content never shows above debug level.
    for (const QString& line : linesAboveDebug()) {
        // The texts looked for include parts of the prompt, the captured text, the application
        // name and the window title. A line that contains one of them fails the test and is
        // printed.
        for (const char* secret :
             {"Reply politely", "invoice", "Mailer", "Draft to Ben", "Hello from the local"}) {
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
        }
    }
}

// Follows one picture through its life: written to a private file, sent inline, uploaded in the
// background, then deleted from the folder while the chat keeps its inline copy.
TEST_F(HomeCubitPersistenceTest, AScreenshotTravelsInlineAndItsFileGoesOnceUploaded) {
    const QByteArray png = pngBytes();
    // The capture holds both a text and a picture. The picture takes precedence, and the text must
    // not appear in the request.
    capture = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Viewer")},
                          {QStringLiteral("windowTitle"), QStringLiteral("chart")},
                          {QStringLiteral("text"), QStringLiteral("not sent")},
                          {QStringLiteral("screenshotBytes"), png}};
    awaitTask(cubit->loadCurrentAppContext());
    const auto gate = std::make_shared<GatewayGate>();
    holdAnswers(gate);
    // Held so that the message, the file and its permissions can be examined before the exchange
    // is complete.
    QCoro::Task<> running = sendHeld(QStringLiteral("What does it show?"));

    // Message and attachment are copied, not referenced: the state changes when the answer
    // arrives, and the path and inline data are needed until the end.
    const UnifiedChatMessageModel user = cubit->state().unifiedMessages.first();
    ASSERT_EQ(user.attachments.size(), 1);
    const AttachmentModel shot = user.attachments.first();
    EXPECT_EQ(shot.name, QStringLiteral("Viewer_screenshot.png"));
    EXPECT_EQ(shot.mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(shot.type, AttachmentType::image);
    EXPECT_EQ(shot.base64Data,
              QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    EXPECT_EQ(QFileInfo(shot.path).absolutePath(), QDir(screenshotFolder()).absolutePath());
    EXPECT_FALSE(othersMayReach(screenshotFolder()));
    EXPECT_FALSE(othersMayReach(shot.path));
    // Asks for both owner bits together. It also keeps the two checks above from passing on a file
    // that has no permission bits at all.
    EXPECT_TRUE(
        QFileInfo(shot.path).permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Only the picture goes: no message of the captured text.
    const QJsonArray messages = lastBody().value(u"messages").toArray();
    // One message with two parts is expected; the picture is the second, at index 1. A separate
    // message for the captured text would make the count two.
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray parts = messages.first()[u"content"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(1)[u"type"].toString(), QStringLiteral("image_url"));

    gate->open();
    awaitTask(std::move(running));
    // Queued for the background upload, the file stays until that has run.
    EXPECT_TRUE(QFile::exists(shot.path));
    // Waits on two clocks: the event loop runs for up to 20000 ms of real time, and each poll
    // moves the test clock on by one second for work that is timed by it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(std::chrono::seconds(1));
            return !QFile::exists(shot.path);
        },
        20000));
    // One row shows that the file went because it was uploaded and not merely because it was
    // deleted.
    EXPECT_EQ(backend.selectRows(QStringLiteral("select file_name from public.chat_attachments")).size(), 1);
    // The chat on the device still shows the picture from its inline copy.
    const std::optional<ChatHistory> stored = storedChat(*cubit->state().chatId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->messages.first().attachments.first().base64Data, shot.base64Data);
}

// No upload follows a failed exchange, so nothing needs the file any longer. The folder is checked
// right after the send, without the wait of the test above.
TEST_F(HomeCubitPersistenceTest, AScreenshotOfAFailedExchangeGoesAtOnce) {
    capture = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Viewer")},
                          {QStringLiteral("screenshotBytes"), pngBytes()}};
    awaitTask(cubit->loadCurrentAppContext());
    gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("Down"))});
    ASSERT_EQ(send(QStringLiteral("Look")), nullptr);
    // Lists plain files only, so the folder itself may remain.
    EXPECT_TRUE(QDir(screenshotFolder()).entryList(QDir::Files).isEmpty());
}

}  // namespace
