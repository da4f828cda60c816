/*
 * Checks a chat cubit piece by piece: which inputs change its state, which messages and parameters
 * a prompt puts on the wire, and which sentences its static functions return. The state tests call
 * the cubit directly and count its stateChanged signals where a call without effect must stay
 * silent. The request tests prepare a chat and its options, send a prompt and read the last body
 * that the local gateway received. The text tests at the end use static functions alone and
 * therefore run without the fixture.
 */
#include "app/features/home/home_cubit_fixture.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "features/home/cubit/app_screenshot_store.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <stdexcept>

namespace {

using HomeCubitTest = HomeCubitFixture;

// ---- State and input operations

TEST_F(HomeCubitTest, FreshEngineIsEmptyAndInitResetsParametersAndOldScreenshots) {
    // Has to come first: the comparison with a default-built state holds only before an operation
    // has run.
    EXPECT_EQ(cubit->state(), HomeState{});
    EXPECT_FALSE(cubit->state().chatId);
    EXPECT_TRUE(cubit->state().showModelsBanner);

    // The folder and both files have to exist before init runs, because init is what sweeps old
    // screenshots.
    QDir().mkpath(screenshotFolder());
    // The two names test the limits of the sweep: the file named like an app screenshot goes, and
    // a file with another name in the same folder stays.
    const QString leftover = screenshotFolder() + QStringLiteral("/app_screenshot_17.png");
    const QString unrelated = screenshotFolder() + QStringLiteral("/notes.txt");
    for (const QString& path : {leftover, unrelated}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Parameters and portal are moved away from their defaults, so that init has something to
    // reset and the checks below cannot pass by chance.
    cubit->updateModelParameters(AIModelParameters().copyWith({.temperature = 0.3, .maxTokens = 20}));
    cubit->toggleParametersPortal();
    awaitTask(cubit->init());
    EXPECT_EQ(cubit->state().modelParameters, AIModelParameters());
    EXPECT_FALSE(cubit->state().isParametersPortalVisible);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(unrelated));
}

TEST_F(HomeCubitTest, InputOperationsPublishOnlyWhatChanged) {
    // The spy records one entry for each signal, so its size is the number of published states so
    // far.
    QSignalSpy published(cubit.get(), &CubitBase::stateChanged);
    // The text is trimmed before it is kept. Only spaces therefore count as no message at all, and
    // "  Be brief.  " becomes "Be brief.".
    cubit->setSystemMessage(QStringLiteral("   "));
    EXPECT_EQ(cubit->systemMessage(), std::nullopt);
    cubit->setSystemMessage(QStringLiteral("  Be brief.  "));
    EXPECT_EQ(cubit->systemMessage(), QStringLiteral("Be brief."));
    cubit->clearSystemMessage();
    EXPECT_EQ(cubit->state().systemMessage, std::nullopt);

    // The four calls that follow ask for what is already so: no context, both portals closed,
    // nothing selected. None of them may publish a state, so the count has to stay the same.
    const qsizetype before = published.size();
    cubit->clearCurrentAppContext();
    cubit->closeParametersPortal();
    cubit->closeAttachmentPortal();
    cubit->clearSavedContextSelection();
    EXPECT_EQ(published.size(), before);

    // Toggled twice, the portal is closed again. The attachment portal, toggled once from closed,
    // ends up open.
    cubit->toggleParametersPortal();
    cubit->toggleParametersPortal();
    EXPECT_FALSE(cubit->state().isParametersPortalVisible);
    cubit->toggleAttachmentPortal();
    EXPECT_TRUE(cubit->state().isAttachmentPortalVisible);
    cubit->toggleWebSearch();
    cubit->toggleEnhancementMode();
    EXPECT_TRUE(cubit->state().isWebSearchEnabled);
    EXPECT_TRUE(cubit->state().isEnhancementEnabled);

    // New ids are appended in the order given, and known ones are skipped without moving. The
    // first call gives b, a; the second adds only c, which makes b, a, c; removing a leaves b, c.
    cubit->addSavedContextIds({QStringLiteral("b"), QStringLiteral("a")});
    cubit->addSavedContextIds({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")});
    EXPECT_EQ(cubit->state().selectedSavedContextIds, (QStringList{"b", "a", "c"}));
    cubit->removeSavedContextId(QStringLiteral("a"));
    EXPECT_EQ(cubit->state().selectedSavedContextIds, (QStringList{"b", "c"}));

    // Dictated and prefilled texts hand over a second time only after the input bar cleared them.
    cubit->triggerInputCommit();
    EXPECT_TRUE(cubit->state().shouldCommitInput);
    cubit->resetCommitInput();
    cubit->updateVoiceInputText(QStringLiteral("hello"));
    // Counted after the first "hello". The repeat adds nothing, while clearing the text and
    // setting it again publish one state each, hence plus two.
    const qsizetype afterFirst = published.size();
    cubit->updateVoiceInputText(QStringLiteral("hello"));
    EXPECT_EQ(published.size(), afterFirst);
    cubit->updateVoiceInputText(std::nullopt);
    cubit->updateVoiceInputText(QStringLiteral("hello"));
    EXPECT_EQ(published.size(), afterFirst + 2);
    cubit->updatePrefilledInputText(QStringLiteral("Improve this"));
    EXPECT_EQ(cubit->state().prefilledInputText, QStringLiteral("Improve this"));
    cubit->updatePrefilledInputText(std::nullopt);
    EXPECT_EQ(cubit->state().prefilledInputText, std::nullopt);
}

TEST_F(HomeCubitTest, AppContextIsCapturedOrLeftAsItWas) {
    // No capture has been set yet, so loading has to leave the context empty rather than fill it
    // with blank values.
    awaitTask(cubit->loadCurrentAppContext());
    EXPECT_FALSE(cubit->state().currentAppContext);

    capture = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Editor")},
                          {QStringLiteral("windowTitle"), QStringLiteral("plan.md")},
                          {QStringLiteral("text"), QStringLiteral("Ship on Friday")}};
    awaitTask(cubit->loadCurrentAppContext());
    ASSERT_TRUE(cubit->state().currentAppContext);
    EXPECT_EQ(cubit->state().currentAppContext->label(), QStringLiteral("Editor – plan.md"));

    // An invalid variant stands for a capture that yields nothing. The context loaded before has
    // to survive it; only the explicit clear removes it.
    capture = QVariant();
    awaitTask(cubit->loadCurrentAppContext());
    EXPECT_TRUE(cubit->state().currentAppContext);
    cubit->clearCurrentAppContext();
    EXPECT_FALSE(cubit->state().currentAppContext);
}

// ---- The request

enum class Earlier { user, answer, error, loading, system };

// One row: the chat before the prompt, the options for the send, and the exact "role: text" lines
// the request must hold, in order. The name becomes part of the test's name, so it must be unique
// and free of spaces.
struct WindowCase {
    const char* name;
    // Oldest first, as in the chat, because the window is cut from the front of this list.
    QList<std::pair<Earlier, const char*>> earlier;
    std::optional<QString> systemMessage;
    // Saved and selected in this order, which is also their order in the request.
    QStringList snippets;
    std::optional<QString> persona;
    QStringList expected;
};

class HomeCubitWindowTest : public HomeCubitFixture, public ::testing::WithParamInterface<WindowCase> {};

// Turns a row into a chat, sends "now" and compares the whole list of messages, so a surplus,
// missing or misplaced one fails. The default model is checked with each row too.
TEST_P(HomeCubitWindowTest, RequestCarriesTheRecentWindow) {
    const WindowCase& row = GetParam();
    QList<UnifiedChatMessageModel> earlier;
    for (const auto& [kind, text] : row.earlier) {
        const QString content = QString::fromUtf8(text);
        switch (kind) {
            case Earlier::user:
                earlier.append(userMessage(content, clock));
                break;
            case Earlier::answer:
                earlier.append(answerMessage(content, clock));
                break;
            case Earlier::error:
                // The second argument marks loading and the third an error. Swapped, the two cases
                // would build each other's message.
                earlier.append(UnifiedChatMessageModel::fromAssistant(content, false, true, content,
                                                                      QStringLiteral("Assistant"), clock));
                break;
            case Earlier::loading:
                earlier.append(UnifiedChatMessageModel::fromAssistant(content, true, false, std::nullopt,
                                                                      QStringLiteral("Assistant"), clock));
                break;
            // The braces are required, since the case declares a variable. A system message is
            // made from a user message, so both its role and its isMine flag have to be changed.
            case Earlier::system: {
                UnifiedChatMessageModel system = userMessage(content, clock);
                system.role = ChatRole::system;
                system.isMine = false;
                earlier.append(system);
                break;
            }
        }
    }
    // Rows without earlier messages show no chat, so their prompt starts one of its own.
    if (!earlier.isEmpty()) {
        showChat(QStringLiteral("0b9d1a3e-64a5-4f39-9a8e-2f3c5d7e9a01"), earlier);
    }
    cubit->setSystemMessage(row.systemMessage);
    for (const QString& snippet : row.snippets) {
        // The id exists only once the snippet is saved, so each one is saved first and selected
        // afterwards.
        const SavedMessage saved = awaitTask(savedMessages->save(snippet));
        cubit->addSavedContextIds({saved.id});
    }
    ASSERT_EQ(send(QStringLiteral("now"), std::nullopt, row.persona), nullptr);
    EXPECT_EQ(lastRequestMessages(), row.expected);
    EXPECT_EQ(lastBody().value(u"model").toString(), QLatin1String(HomeCubit::kDefaultModelId));
}

// The window holds six messages with the prompt, counted from the newest. Six earlier ones lose
// u1, and snippets use up places: four earlier, two snippets and the prompt make seven, so u1
// goes. An error takes a place but is not sent: of a1, u2, the error, u3 and a3, four remain. The
// system message comes first, while the persona comes as a system message right before the prompt.
INSTANTIATE_TEST_SUITE_P(
    Windows, HomeCubitWindowTest,
    ::testing::Values(
        WindowCase{"none_earlier", {}, {}, {}, {}, {"user: now"}},
        WindowCase{"one_earlier", {{Earlier::user, "u1"}}, {}, {}, {}, {"user: u1", "user: now"}},
        WindowCase{"two_earlier",
                   {{Earlier::user, "u1"}, {Earlier::answer, "a1"}},
                   {},
                   {},
                   {},
                   {"user: u1", "assistant: a1", "user: now"}},
        WindowCase{"six_earlier_keep_five",
                   {{Earlier::user, "u1"},
                    {Earlier::answer, "a1"},
                    {Earlier::user, "u2"},
                    {Earlier::answer, "a2"},
                    {Earlier::user, "u3"},
                    {Earlier::answer, "a3"}},
                   {},
                   {},
                   {},
                   {"assistant: a1", "user: u2", "assistant: a2", "user: u3", "assistant: a3", "user: now"}},
        WindowCase{"error_counts_in_the_window",
                   {{Earlier::user, "u1"},
                    {Earlier::answer, "a1"},
                    {Earlier::user, "u2"},
                    {Earlier::error, "Error: boom"},
                    {Earlier::user, "u3"},
                    {Earlier::answer, "a3"}},
                   {},
                   {},
                   {},
                   {"assistant: a1", "user: u2", "user: u3", "assistant: a3", "user: now"}},
        WindowCase{"loading_and_system_left_out",
                   {{Earlier::user, "u1"}, {Earlier::system, "s1"}, {Earlier::loading, "thinking"}},
                   {},
                   {},
                   {},
                   {"user: u1", "user: now"}},
        WindowCase{
            "snippets_push_history_out",
            {{Earlier::user, "u1"}, {Earlier::answer, "a1"}, {Earlier::user, "u2"}, {Earlier::answer, "a2"}},
            {},
            {"snippet one", " snippet two "},
            {},
            {"assistant: a1", "user: u2", "assistant: a2", "user: snippet one", "user:  snippet two ",
             "user: now"}},
        WindowCase{"blank_system_message", {}, QStringLiteral("   "), {}, {}, {"user: now"}},
        WindowCase{"padded_system_message",
                   {{Earlier::user, "u1"}},
                   QStringLiteral("  Be brief.  "),
                   {},
                   {},
                   {"system: Be brief.", "user: u1", "user: now"}},
        WindowCase{"persona_before_the_prompt",
                   {{Earlier::user, "u1"}},
                   {},
                   {},
                   QStringLiteral("A cheerful pirate"),
                   {"user: u1", "system: You are writing as the following persona:\nA cheerful pirate",
                    "user: now"}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Sends once with defaults and once with changed values. The first body shows that options without
// a value are left out entirely rather than sent as null or zero.
TEST_F(HomeCubitTest, ParametersReachTheWireAndTheCloudRecord) {
    answerWith(QStringLiteral("Defaults"));
    ASSERT_EQ(send(QStringLiteral("first")), nullptr);
    EXPECT_EQ(lastBody().value(u"max_tokens").toInt(), 1000);
    EXPECT_FALSE(lastBody().contains(u"top_k"));
    EXPECT_FALSE(lastBody().contains(u"seed"));
    EXPECT_FALSE(lastBody().contains(u"plugins"));

    // Only the named fields change; the others keep their defaults. The values differ from the
    // defaults, so a parameter that is dropped on the way shows up.
    cubit->updateModelParameters(AIModelParameters().copyWith(
        {.temperature = 0.4, .maxTokens = 256, .topK = 40, .seed = 7, .webSearchResults = 3}));
    // The result count alone does not turn the search on. The toggle does, and it shows in the
    // body twice: as the ":online" suffix of the model and as the "web" plugin with its
    // max_results.
    cubit->toggleWebSearch();
    ASSERT_EQ(send(QStringLiteral("second")), nullptr);
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value(u"max_tokens").toInt(), 256);
    EXPECT_EQ(body.value(u"top_k").toInt(), 40);
    EXPECT_EQ(body.value(u"seed").toInt(), 7);
    EXPECT_DOUBLE_EQ(body.value(u"temperature").toDouble(), 0.4);
    EXPECT_TRUE(body.value(u"model").toString().endsWith(QLatin1String(":online")));
    const QJsonObject web = body.value(u"plugins").toArray().first().toObject();
    EXPECT_EQ(web.value(u"id").toString(), QStringLiteral("web"));
    EXPECT_EQ(web.value(u"max_results").toInt(), 3);

    // The record is looked up by the second prompt's text, so it has to carry the values sent with
    // that prompt and not the defaults of the first.
    const QJsonObject recorded = cloudMetadataOfContent(QStringLiteral("second"));
    EXPECT_EQ(recorded.value(u"max_tokens").toInt(), 256);
    EXPECT_EQ(recorded.value(u"top_k").toInt(), 40);
    EXPECT_EQ(recorded.value(u"seed").toInt(), 7);
    EXPECT_DOUBLE_EQ(recorded.value(u"temperature").toDouble(), 0.4);
}

// ---- Texts

TEST(HomeCubitTexts, LoadingTextCountsTheAttachments) {
    // Zero has a sentence of its own, one takes the singular and two the plural.
    EXPECT_EQ(HomeCubit::loadingText(0), QStringLiteral("Oh buddy, let me think..."));
    EXPECT_EQ(HomeCubit::loadingText(1), QStringLiteral("Processing your message with 1 attachment..."));
    EXPECT_EQ(HomeCubit::loadingText(2), QStringLiteral("Processing your message with 2 attachments..."));
}

// The order of the checks matters where several words match: "Connection timeout" gives the
// network sentence because that check comes before the one for timeouts, while "TimeoutException
// after 60 s" has no network word. Case is ignored and parts of words count, so "OAuth" and
// "Unauthorized" both give the sign-in sentence.
TEST(HomeCubitTexts, ErrorTextFollowsTheFirstMatchingWord) {
    const QString fallback = QStringLiteral("Fallback");
    // Exception pointers keep the concrete type. The last row needs this, because a StorageError
    // answers with its own user text and not through the search for words.
    const struct {
        std::exception_ptr failure;
        QString expected;
    } rows[] = {
        {std::make_exception_ptr(GeneralException(QStringLiteral("Network error: refused"))),
         QStringLiteral("Network connection error. Please check your internet connection and try again.")},
        {std::make_exception_ptr(std::runtime_error("Connection timeout")),
         QStringLiteral("Network connection error. Please check your internet connection and try again.")},
        {std::make_exception_ptr(std::runtime_error("TimeoutException after 60 s")),
         QStringLiteral("Operation timed out. Please try again.")},
        {std::make_exception_ptr(std::runtime_error("Unauthorized")),
         QStringLiteral("Authentication error. Please sign in again.")},
        {std::make_exception_ptr(std::runtime_error("OAuth refused")),
         QStringLiteral("Authentication error. Please sign in again.")},
        {std::make_exception_ptr(std::runtime_error("File missing")),
         QStringLiteral("File storage error. Please try again or select a different file.")},
        {std::make_exception_ptr(std::runtime_error("Bad value")), fallback},
        {std::make_exception_ptr(StorageError::quotaExceeded()),
         StorageError::quotaExceeded().userFriendlyMessage()},
    };
    // The rows have no names, so the exception's text is printed to tell which one failed.
    for (const auto& row : rows) {
        EXPECT_EQ(HomeCubit::getErrorMessage(row.failure, fallback), row.expected)
            << exceptionText(row.failure).toStdString();
    }
}

// The flag says whether attachments came with the message. With it, the failure's words may add a
// sentence in front of the general error text; without it, only the general text remains.
TEST(HomeCubitTexts, APreparationFailureSaysWhatFailedWhenAttachmentsCame) {
    const auto failure = [](const char* text) { return std::make_exception_ptr(std::runtime_error(text)); };
    const QString unexpected = QStringLiteral("An unexpected error occurred");
    const QString network =
        QStringLiteral("Network connection error. Please check your internet connection and try again.");
    // Prefix and general text are chosen separately. "Socket" calls for the network prefix but
    // matches no general sentence, so the unexpected-error text follows it. "Network unreachable"
    // matches in both and gets prefix and network sentence.
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("Socket closed by peer"), true),
              QStringLiteral("Network error while processing attachments. ") + unexpected);
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("Network unreachable"), true),
              QStringLiteral("Network error while processing attachments. ") + network);
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("Base64 encoding broke"), true),
              QStringLiteral("Attachment processing failed. ") + unexpected);
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("PDF is locked"), true),
              QStringLiteral("Attachment processing failed. ") + unexpected);
    // No word points to the network or to an attachment, so no prefix is added even though
    // attachments came. The next line shows the reverse: a telling word, but no attachments.
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("Odd state"), true), unexpected);
    EXPECT_EQ(HomeCubit::preparationFailureMessage(failure("Socket closed"), false), unexpected);
}

}  // namespace
