// The history tab's state holder against the local backend and a real encrypted box: loading the cloud
// chats, filtering, sorting and deleting on both sides.

#include "features/favorite/cubit/chat_history_cubit.h"

#include "app/core/cloud_history_fixture.h"
#include "core/di/service_locator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "data/local/box_registrar.h"
#include "platform/boxstore/box_store.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Seeds chats as SQL rows in the backend and as records in the device box, awaits one of the
// cubit's coroutines, then reads its published state, log lines and recorded requests. Two reads
// feed the list: loadSavedChats takes the cloud chats, while refreshFromStorage brings in the
// chats kept on the device and lets a matching cloud row decide title, privacy and message count.
// Filters and sorting then derive filteredChatHistories without touching savedChatHistories.
// Seeding has to come before the load or refresh that should see it. Time comes from the fixture's
// clock, shared by store, cubit and the chats built here.
QStringList idsOf(const QList<ChatHistory>& chats) {
    QStringList ids;
    for (const ChatHistory& chat : chats) {
        ids.append(chat.chatId);
    }
    return ids;
}

// The parse result is dereferenced without a check, so pass only well-formed ISO 8601 literals.
Timestamp at(const char* isoText) {
    return *Timestamp::parseIso8601(QString::fromLatin1(isoText));
}

// Adds the device side to the cloud fixture: a temporary box, the store that uses it and the cubit
// under test. The members are built in declaration order before the constructor body runs, so
// store and cubit exist before the box is registered; this works because the box is only looked up
// later, through the locator.
class ChatHistoryCubitTest : public CloudHistoryFixture {
protected:
    ChatHistoryCubitTest() {
        boxStore.init(boxDir.path());
        BoxRegistrar::registerAdapters(boxStore);
        // The adapters are registered before the box is opened, so that it can already read and
        // write the stored types. The box lives in boxDir, a temporary directory of this one test.
        const std::shared_ptr<Box> box =
            boxStore.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        // The lambda holds its own shared pointer, so the locator hands out this very box and
        // keeps it alive until reset. A test that asks the locator for the box writes to the same
        // storage as the service.
        locator.registerLazySingleton<Box>([box] { return box; });
    }

    // The order matters: the cubit is closed first so it publishes nothing more, and the locator
    // is then reset and awaited while the members it may still need exist, since they are
    // destroyed only after this body.
    ~ChatHistoryCubitTest() override {
        cubit.close();
        QCoro::waitFor(locator.reset());
    }

    /// A chat row of Ada's with the given last activity.
    void seedCloudChat(const QString& id, const QString& title, const QString& lastMessageAt,
                       const QString& extraColumns = {}, const QString& extraValues = {}) {
        // extraColumns and extraValues are spliced in behind existing entries, so both must start
        // with a comma and match in number, as in ", message_count" with ", 1". Values go in
        // unescaped, so an apostrophe in a title must be doubled. All six arguments are replaced
        // in one pass, so a percent sign in a title is not expanded again.
        backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title, created_at, "
                                          "updated_at, last_message_at%1) values ('%2', '%3', '%4', "
                                          "'2025-02-01T08:00:00Z', '2025-02-02T09:00:00Z', '%5'%6)")
                               .arg(extraColumns, id, adaId, title, lastMessageAt, extraValues));
    }

    // The session must be seeded under the same id for the chat to be listed with this message.
    // The text is quoted but not escaped, as in seedCloudChat.
    void seedCloudMessage(const QString& sessionId, const QString& role, const QString& content,
                          const QString& createdAt) {
        backend.executeSql(
            QStringLiteral("insert into public.chat_messages (session_id, user_id, role, content, "
                           "created_at) values ('%1', '%2', '%3', '%4', '%5')")
                .arg(sessionId, adaId, role, content, createdAt));
    }

    /// A chat of `count` user messages "<id> message <n>" stored on the device.
    ChatHistory localChat(const QString& id, const QString& name, bool isPrivate, int count,
                          Timestamp createdAt, Timestamp updatedAt) {
        QList<UnifiedChatMessageModel> messages;
        for (int n = 0; n < count; ++n) {
            // Numbering starts at 0, so message n is also at index n. The messages take their time
            // from the clock, not from createdAt or updatedAt, so a chat built as old still has
            // recent activity unless a test moves its message times.
            messages.append(UnifiedChatMessageModel::fromUser(QStringLiteral("%1 message %2").arg(id).arg(n),
                                                              {}, std::nullopt, clock));
        }
        ChatHistory chat = ChatHistory::create(id, messages, QJsonObject{{"isFavorite", true}}, name, clock);
        // Set after create so that a test controls privacy and both times independently of the
        // clock. The stored privacy flag need not be the one shown: a refresh decides by whether
        // the cloud has the chat.
        chat.isPrivate = isPrivate;
        chat.createdAt = createdAt;
        chat.updatedAt = updatedAt;
        return chat;
    }

    // Takes a positive span and gives a time in the past: ago(24h) is one day before the fixture's
    // current time.
    Timestamp ago(std::chrono::hours span) const { return clock.now() + -span; }

    // ASSERT_FALSE returns only from this helper, so after a failed save the calling test is
    // marked as failed but runs on.
    void storeLocally(const ChatHistory& chat) { ASSERT_FALSE(failureOf(store->saveChatHistory(chat))); }

    // Keep this order: later members use earlier ones, and destruction runs backwards, so the
    // cubit goes first and the directory under the box store goes last.
    QTemporaryDir boxDir;
    BoxStore boxStore;
    ServiceLocator locator;
    // The owner's id is fetched through a callback instead of being copied in, so the service can
    // ask for the current account when it needs it.
    std::shared_ptr<ChatHistoryService> store =
        std::make_shared<ChatHistoryService>(locator, clock, [this] { return adaId; });
    // The fixture owns history, so the shared pointer gets a deleter that does nothing; a normal
    // one would delete a member object.
    std::shared_ptr<CloudHistoryService> cloud{&history, [](CloudHistoryService*) {}};
    ChatHistoryCubit cubit{store, cloud, clock};
};

// One role text as stored in the cloud, with the role and ownership expected after conversion. The
// two can differ: an unknown text becomes the user role with isMine false.
struct ConvertedRoleCase {
    const char* rowRole;
    ChatRole role;
    bool isMine;
};

TEST_F(ChatHistoryCubitTest, LoadsTheUsersCloudChatsAsPublicChatsWithTheirMessagesOldestFirst) {
    // The extra columns check what the conversion carries over: favorite, token count and the
    // metadata object must reach the chat, while the archived flag must not turn it private.
    seedCloudChat(QStringLiteral("chat-roles"), QStringLiteral("Roles"),
                  QStringLiteral("2025-03-02T10:00:00Z"),
                  QStringLiteral(", is_favorite, is_archived, total_tokens_used, metadata"),
                  QStringLiteral(", true, true, 321, '{\"source\": \"web\"}'"));
    seedCloudChat(QStringLiteral("chat-empty"), QStringLiteral("Nothing yet"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    // Ben's chat is inserted directly because seedCloudChat always writes Ada as the owner. It
    // must not show up in the list, which proves the load is limited to the current user.
    backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title) values "
                                      "('chat-ben', '%1', 'Ben''s chat')")
                           .arg(benId));
    // Row roles are matched exactly; any other text is read as the user's, though not as their own.
    const QList<ConvertedRoleCase> roleCases = {
        {"user", ChatRole::user, true},       {"assistant", ChatRole::assistant, false},
        {"system", ChatRole::system, false},  {"tool", ChatRole::tool, false},
        {"ASSISTANT", ChatRole::user, false}, {"bot", ChatRole::user, false},
    };
    // Stored newest first, so the order of the list comes from the conversion.
    for (qsizetype i = roleCases.size() - 1; i >= 0; --i) {
        // The index is put into both text and time: i = 5 gives "text 5" at 10:00:05 and is
        // inserted first. The time pattern has room for one digit, so it holds at most ten cases.
        seedCloudMessage(QStringLiteral("chat-roles"), QString::fromLatin1(roleCases.at(i).rowRole),
                         QStringLiteral("text %1").arg(i), QStringLiteral("2025-03-01T10:00:0%1Z").arg(i));
    }

    QSignalSpy published(&cubit, &CubitBase::stateChanged);
    QCoro::waitFor(cubit.loadSavedChats());
    const ChatHistoryState& state = cubit.state();
    EXPECT_FALSE(state.isLoading);
    EXPECT_TRUE(state.errorMessage.isEmpty());
    // The latest last_message_at comes first: 2 March before 1 March. A chat without messages is
    // still listed.
    ASSERT_EQ(idsOf(state.savedChatHistories), QStringList({"chat-roles", "chat-empty"}));
    EXPECT_EQ(state.filteredChatHistories, state.savedChatHistories);
    EXPECT_EQ(published.count(), 2);  // loading, then loaded

    const ChatHistory& chat = state.savedChatHistories.first();
    EXPECT_FALSE(chat.isPrivate) << "an archived cloud chat is not a private one";
    EXPECT_EQ(chat.name, QStringLiteral("Roles"));
    EXPECT_EQ(chat.createdAt, at("2025-02-01T08:00:00Z"));
    // Three times compete here: updated_at says 2 February and last_message_at 2 March, but the
    // newest message, i = 5, is from 1 March at 10:00:05 and wins.
    EXPECT_EQ(chat.updatedAt, at("2025-03-01T10:00:05Z")) << "the chat was updated by its newest message";
    // The row's own metadata object is merged with values taken from columns. last_message_at is
    // kept here, rewritten with milliseconds, and the count of 6 matches the seeded messages.
    EXPECT_EQ(chat.metadata, (QJsonObject{{"source", "web"},
                                          {"isFavorite", true},
                                          {"lastMessageAt", "2025-03-02T10:00:00.000Z"},
                                          {"messageCount", 6},
                                          {"totalTokensUsed", 321}}));
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(chat.messages.size(), roleCases.size());
    for (qsizetype i = 0; i < roleCases.size(); ++i) {
        const UnifiedChatMessageModel& message = chat.messages.at(i);
        SCOPED_TRACE(roleCases.at(i).rowRole);
        EXPECT_EQ(message.content, QStringLiteral("text %1").arg(i));
        EXPECT_EQ(message.role, roleCases.at(i).role);
        EXPECT_EQ(message.isMine, roleCases.at(i).isMine);
        EXPECT_EQ(message.timestamp, at("2025-03-01T10:00:00Z") + std::chrono::seconds(i));
        EXPECT_FALSE(message.id.isEmpty());
        EXPECT_EQ(message.contentType, MessageContentType::text);
        EXPECT_FALSE(message.hasAttachments);
        EXPECT_FALSE(message.isLoading || message.hasError || message.isBattleMode);
    }
    EXPECT_TRUE(state.savedChatHistories.at(1).messages.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Loading chat histories from cloud storage")));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Loaded 2 sessions from cloud")));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Converted 2 sessions to local format")));
}

TEST_F(ChatHistoryCubitTest, AChatWhoseMessagesFailIsLeftOutAndAFailedLoadKeepsTheList) {
    seedCloudChat(QStringLiteral("chat-a"), QStringLiteral("A"), QStringLiteral("2025-03-03T10:00:00Z"));
    seedCloudChat(QStringLiteral("chat-b"), QStringLiteral("B"), QStringLiteral("2025-03-02T10:00:00Z"));
    seedCloudChat(QStringLiteral("chat-c"), QStringLiteral("C"), QStringLiteral("2025-03-01T10:00:00Z"));
    // The messages of the first chat, the latest, are refused.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_messages"),
                     BackendFault{.status = 500, .times = 1});
    QCoro::waitFor(cubit.loadSavedChats());
    // The fault is used up by the first message request, which is for chat-a because chats are
    // converted in list order. One failing chat is logged and skipped; it does not set the state's
    // error.
    EXPECT_EQ(idsOf(cubit.state().savedChatHistories), QStringList({"chat-b", "chat-c"}));
    EXPECT_TRUE(cubit.state().errorMessage.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Failed to load messages for session chat-a: ")));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Converted 2 sessions to local format")));

    // Matches the name "C" regardless of case. All three ids contain a "c" in "chat-", so the
    // single hit also shows that ids are not searched.
    cubit.searchChats(QStringLiteral("c"));
    // A copy, not a reference, so that the second load cannot change what the result is compared
    // with.
    const ChatHistoryState before = cubit.state();
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
                     BackendFault{.status = 503});
    QCoro::waitFor(cubit.loadSavedChats());
    const ChatHistoryState& after = cubit.state();
    EXPECT_FALSE(after.isLoading);
    EXPECT_TRUE(after.errorMessage.startsWith(QStringLiteral("Failed to load saved chat histories: ")))
        << after.errorMessage.toStdString();
    // The failed load only sets the error and ends the loading state; the list and the active
    // search stay as they were.
    EXPECT_EQ(after.savedChatHistories, before.savedChatHistories);
    EXPECT_EQ(idsOf(after.filteredChatHistories), QStringList({"chat-c"}));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryCubit: Failed to load chat histories: ")));
}

TEST_F(ChatHistoryCubitTest, AFilterSetDuringALoadAppliesToTheLoadedListAndCloseDropsTheRest) {
    seedCloudChat(QStringLiteral("chat-rome"), QStringLiteral("Trip to Rome"),
                  QStringLiteral("2025-03-02T10:00:00Z"));
    seedCloudChat(QStringLiteral("chat-oslo"), QStringLiteral("Trip to Oslo"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    // The coroutine runs up to its first wait as soon as it is called, so isLoading is already
    // true before anything awaits the task.
    QCoro::Task<> load = cubit.loadSavedChats();
    EXPECT_TRUE(cubit.state().isLoading);
    // There are no chats to filter yet. The query must be kept in the state and applied again when
    // the loaded list arrives.
    cubit.searchChats(QStringLiteral("oslo"));
    QCoro::waitFor(std::move(load));
    EXPECT_EQ(idsOf(cubit.state().savedChatHistories), QStringList({"chat-rome", "chat-oslo"}));
    EXPECT_EQ(idsOf(cubit.state().filteredChatHistories), QStringList({"chat-oslo"}));
    EXPECT_EQ(cubit.state().searchQuery, QStringLiteral("oslo"));

    // The page closes the holder while a load is on its way: nothing more is published or requested.
    backend.clearRequests();
    QCoro::Task<> closing = cubit.loadSavedChats();
    // Copied after the loading state was published, so the final comparison expects isLoading to
    // stay true: a closed cubit does not even publish the end of its load.
    const ChatHistoryState loading = cubit.state();
    cubit.close();
    // Created after close, so the loading signal of the call above is not counted.
    QSignalSpy published(&cubit, &CubitBase::stateChanged);
    QCoro::waitFor(std::move(closing));
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(cubit.state(), loading);
    // Only message reads are ruled out; the request for the session list may already have been
    // sent before close.
    for (const RecordedRequest& request : backend.requests()) {
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/rest/v1/chat_messages")))
            << "no messages are read for a closed holder";
    }
    EXPECT_FALSE(logged(QStringLiteral("dropped")));
}

// One row of filter settings with the ids expected in display order. The name becomes part of the
// test name, so it must be unique and use only letters, digits and underscores.
struct BrowserFilterCase {
    const char* name;
    const char* query;
    bool showPrivate;
    bool showPublic;
    ChatHistorySortCriteria criteria;
    bool ascending;
    QStringList expected;
};

class ChatHistoryFilterTest : public ChatHistoryCubitTest,
                              public ::testing::WithParamInterface<BrowserFilterCase> {
protected:
    void SetUp() override {
        // "zoo" is private, kept only here; the others are in the cloud too. In "long" the word "needle"
        // is the 51st message from the end and "haystack" the 50th. All carry {"isFavorite": true}, which
        // the search must not see.
        seedCloudChat(QStringLiteral("apple"), QStringLiteral("apple pie"),
                      QStringLiteral("2025-03-01T10:00:00Z"), QStringLiteral(", message_count"),
                      QStringLiteral(", 1"));
        seedCloudChat(QStringLiteral("long"), QStringLiteral("Long talk"),
                      QStringLiteral("2025-03-01T10:00:00Z"), QStringLiteral(", message_count"),
                      QStringLiteral(", 60"));
        // The ages set the expected orders. By creation, oldest first: zoo 240h, long 48h, apple
        // 24h. By update, latest first: zoo 1h, apple 2h, long 3h. Changing one of them means
        // checking the rows below.
        storeLocally(localChat("zoo", "Zoo trip", true, 3, ago(240h), ago(1h)));
        storeLocally(localChat("apple", "apple pie", false, 1, ago(24h), ago(2h)));
        ChatHistory longChat = localChat("long", "Long talk", false, 60, ago(48h), ago(3h));
        // With 60 messages, index 9 is number 60 - 9 = 51 from the end and index 10 is number 50,
        // one on each side of the search limit of 50 messages.
        longChat.messages[9].content = QStringLiteral("a needle here");
        longChat.messages[10].content = QStringLiteral("a Haystack there");
        storeLocally(longChat);
        QCoro::waitFor(cubit.refreshFromStorage());
        // A fatal failure in SetUp keeps the test body from running, so the rows are never checked
        // against an incomplete list.
        ASSERT_EQ(cubit.state().savedChatHistories.size(), 3);
    }
};

// The three settings are applied one after another and must combine, since each call recomputes
// the filtered list from the full one.
TEST_P(ChatHistoryFilterTest, KeepsAndOrdersTheMatchingChats) {
    const BrowserFilterCase& row = GetParam();
    cubit.searchChats(QString::fromLatin1(row.query));
    cubit.filterByPrivacy(row.showPrivate, row.showPublic);
    cubit.sortChatHistories(row.criteria, row.ascending);
    const ChatHistoryState& state = cubit.state();
    EXPECT_EQ(idsOf(state.filteredChatHistories), row.expected);
    EXPECT_EQ(state.savedChatHistories.size(), 3) << "filters never change the loaded list";
    EXPECT_TRUE(state.errorMessage.isEmpty());
    // Sorting does not count as a filter: the "name_descending" row changes only the order and
    // expects false.
    EXPECT_EQ(state.hasActiveFilters(), *row.query != '\0' || !row.showPrivate || !row.showPublic);
}

using Sort = ChatHistorySortCriteria;
// Names are compared with capitals first, so "Long talk" and "Zoo trip" come before "apple pie".
// "haystack" finds "a Haystack there", so message text is matched in any case too. "trip" with
// private chats hidden finds nothing, because its only match is the private zoo.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChatHistoryFilterTest,
    ::testing::Values(
        BrowserFilterCase{"everything_latest_update_first",
                          "",
                          true,
                          true,
                          Sort::updatedAt,
                          false,
                          {"zoo", "apple", "long"}},
        BrowserFilterCase{"both_chips_off", "", false, false, Sort::updatedAt, false, {}},
        BrowserFilterCase{"private_only", "", true, false, Sort::updatedAt, false, {"zoo"}},
        BrowserFilterCase{"public_only", "", false, true, Sort::updatedAt, false, {"apple", "long"}},
        BrowserFilterCase{"name_in_any_case", "APPLE", true, true, Sort::updatedAt, false, {"apple"}},
        BrowserFilterCase{
            "fiftieth_message_from_the_end", "haystack", true, true, Sort::updatedAt, false, {"long"}},
        BrowserFilterCase{
            "fifty_first_message_from_the_end", "needle", true, true, Sort::updatedAt, false, {}},
        BrowserFilterCase{"metadata_text", "true", true, true, Sort::updatedAt, false, {}},
        BrowserFilterCase{"search_and_chip", "trip", false, true, Sort::updatedAt, false, {}},
        BrowserFilterCase{
            "name_ascending_capitals_first", "", true, true, Sort::name, true, {"long", "zoo", "apple"}},
        BrowserFilterCase{"name_descending", "", true, true, Sort::name, false, {"apple", "zoo", "long"}},
        BrowserFilterCase{
            "most_messages_first", "", true, true, Sort::messageCount, false, {"long", "zoo", "apple"}},
        BrowserFilterCase{
            "oldest_created_first", "", true, true, Sort::createdAt, true, {"zoo", "long", "apple"}},
        BrowserFilterCase{
            "earliest_update_first", "", true, true, Sort::updatedAt, true, {"long", "apple", "zoo"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test on the parameterized fixture, to reuse its three chats. It has no row, so it must
// not call GetParam.
TEST_F(ChatHistoryFilterTest, ClearAllFiltersRestoresEveryValueAtOnce) {
    cubit.searchChats(QStringLiteral("zoo"));
    cubit.filterByPrivacy(true, false);
    // The three chats have messages stamped with the current time, so "older" matches none and the
    // list must be empty before the reset.
    cubit.filterByDate(ChatHistoryDateFilter::older);
    cubit.sortChatHistories(ChatHistorySortCriteria::name, true);
    EXPECT_TRUE(cubit.state().filteredChatHistories.isEmpty());

    QSignalSpy published(&cubit, &CubitBase::stateChanged);
    cubit.clearAllFilters();
    // A single signal shows that the values are reset in one state; resetting them one by one
    // would publish in-between states.
    EXPECT_EQ(published.count(), 1);
    const ChatHistoryState& state = cubit.state();
    const ChatHistoryState defaults;
    EXPECT_EQ(state.searchQuery, defaults.searchQuery);
    EXPECT_EQ(state.showPrivateChats, defaults.showPrivateChats);
    EXPECT_EQ(state.showPublicChats, defaults.showPublicChats);
    EXPECT_EQ(state.dateFilter, ChatHistoryDateFilter::all);
    EXPECT_EQ(state.sortCriteria, ChatHistorySortCriteria::updatedAt);
    EXPECT_FALSE(state.sortAscending);
    EXPECT_FALSE(state.hasActiveFilters());
    EXPECT_EQ(idsOf(state.filteredChatHistories), QStringList({"zoo", "apple", "long"}));
}

TEST_F(ChatHistoryCubitTest, TheDateFilterReadsTheLastActivityAgainstTheClock) {
    // Old by its update, recent by its last message.
    ChatHistory revived = localChat("revived", "Revived", true, 1, ago(2400h), ago(2400h));
    // The message keeps the clock's current time, which makes this chat one of today despite an
    // update 2400 hours, or 100 days, ago.
    storeLocally(revived);
    ChatHistory old = localChat("old", "Old", true, 1, ago(2400h), ago(2400h));
    // Moves the only message back as well, so that neither activity nor update is recent.
    old.messages[0].timestamp = ago(2400h);
    storeLocally(old);
    QCoro::waitFor(cubit.refreshFromStorage());

    cubit.filterByDate(ChatHistoryDateFilter::today);
    EXPECT_EQ(idsOf(cubit.state().filteredChatHistories), QStringList({"revived"}));
    cubit.filterByDate(ChatHistoryDateFilter::older);
    EXPECT_EQ(idsOf(cubit.state().filteredChatHistories), QStringList({"old"}));
    EXPECT_TRUE(cubit.state().hasActiveFilters());

    // The filter is kept by a refresh, as the sort and search are.
    QCoro::waitFor(cubit.refreshFromStorage());
    EXPECT_EQ(cubit.state().dateFilter, ChatHistoryDateFilter::older);
    EXPECT_EQ(idsOf(cubit.state().filteredChatHistories), QStringList({"old"}));
}

TEST_F(ChatHistoryCubitTest, StatsCountEveryLoadedChatWhateverTheFilters) {
    // With nothing loaded, the stats equal a default-constructed value.
    EXPECT_EQ(cubit.getStats(), ChatHistoryStats{});
    // A real file is written because the attachment takes its size from disk.
    const QString path = writeFile(QStringLiteral("notes.pdf"), "%PDF-1.4 notes");
    ChatHistory withFile = localChat("with-file", "With a file", true, 2, ago(2h), ago(1h));
    withFile.messages[1].attachments = {
        AttachmentModel::fromFile(QStringLiteral("notes.pdf"), path, QFileInfo(path).size(),
                                  QStringLiteral("application/pdf"), {}, clock)};
    // Set by hand along with the list: assigning attachments directly does not update the flag.
    withFile.messages[1].hasAttachments = true;
    storeLocally(withFile);
    seedCloudChat(QStringLiteral("public"), QStringLiteral("Public"), QStringLiteral("2025-03-01T10:00:00Z"),
                  QStringLiteral(", message_count"), QStringLiteral(", 3"));
    storeLocally(localChat("public", "Public", false, 3, ago(2h), ago(1h)));
    storeLocally(localChat("private", "Private", true, 4, ago(2h), ago(1h)));
    QCoro::waitFor(cubit.refreshFromStorage());
    // Hides every chat, so counts taken from the filtered list would all be zero.
    cubit.filterByPrivacy(false, false);

    const ChatHistoryStats stats = cubit.getStats();
    // The totals come from with-file with 2 messages, public with 3 and private with 4: 2 + 3 + 4
    // = 9. with-file and private have no cloud row and count as private.
    EXPECT_EQ(stats.totalChats, 3);
    EXPECT_EQ(stats.privateChats, 2);
    EXPECT_EQ(stats.totalMessages, 9);
    EXPECT_EQ(stats.chatsWithAttachments, 1);
}

TEST_F(ChatHistoryCubitTest, AChatShowsTheSameTitleCountAndStateFromTheCloudAndFromTheDevice) {
    seedCloudChat(QStringLiteral("chat-both"), QStringLiteral("Keyboard test"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    // One statement creates 200 messages a second apart, from 00:00:01 to 00:03:20, twice as many
    // as a load reads for a chat.
    backend.executeSql(QStringLiteral("insert into public.chat_messages (session_id, user_id, role, content, "
                                      "created_at) select 'chat-both', '%1', 'user', 'line ' || n, "
                                      "timestamptz '2025-03-01T00:00:00Z' + n * interval '1 second' "
                                      "from generate_series(1, 200) as n")
                           .arg(adaId));
    // Name, privacy and count all differ from the cloud's on purpose, so the card shows which side
    // each value came from. chat-here is the reverse case: stored as not private, but shown as
    // "Local Only" because the cloud does not have it.
    storeLocally(localChat("chat-both", "Battle one: name a colour", true, 27, ago(2h), ago(1h)));
    storeLocally(localChat("chat-here", "Only here", false, 2, ago(3h), ago(2h)));

    // Looks the chat up in the current state on each call. An unknown id gives an empty string, so
    // a missing chat fails the comparison instead of dereferencing the end iterator.
    const auto card = [this](const QString& id) {
        const QList<ChatHistory>& chats = cubit.state().savedChatHistories;
        const auto found = std::find_if(chats.begin(), chats.end(),
                                        [&id](const ChatHistory& chat) { return chat.chatId == id; });
        return found == chats.end() ? QString()
                                    : QStringLiteral("%1 | %2 | %3")
                                          .arg(found->name, found->isPrivate ? QStringLiteral("Local Only")
                                                                             : QStringLiteral("Synced"))
                                          .arg(ChatHistoryCubit::messageCountOf(*found));
    };
    QCoro::waitFor(cubit.loadSavedChats());
    // The count is 200 although only 100 messages are held, so messageCountOf cannot simply take
    // the size of the message list.
    EXPECT_EQ(card(QStringLiteral("chat-both")), QStringLiteral("Keyboard test | Synced | 200"));
    EXPECT_EQ(cubit.state().savedChatHistories.first().messages.size(), 100) << "the newest 100 are read";
    EXPECT_EQ(cubit.getStats().totalMessages, 200);

    QCoro::waitFor(cubit.refreshFromStorage());
    EXPECT_EQ(card(QStringLiteral("chat-both")), QStringLiteral("Keyboard test | Synced | 200"));
    EXPECT_EQ(card(QStringLiteral("chat-here")), QStringLiteral("Only here | Local Only | 2"));
    // 200 from the cloud's count for chat-both plus 2 for chat-here. Using the device copy would
    // give 27 + 2 = 29.
    EXPECT_EQ(cubit.getStats().totalMessages, 202);
    EXPECT_EQ(QCoro::waitFor(store->getChatHistory(QStringLiteral("chat-both")))->name,
              QStringLiteral("Battle one: name a colour"))
        << "the listing changes nothing stored";
}

TEST_F(ChatHistoryCubitTest, ChatsStoredBeforeAccountsWereKeptApartGoToTheAccountTheCloudKnowsThemFor) {
    seedCloudChat(QStringLiteral("chat-adas"), QStringLiteral("Adas chat"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    const QString other = QStringLiteral("chat-someone-elses");
    // Both records are written straight into the box under keys without an owner, because saving
    // through the store would not leave them unowned. Only chat-adas has a cloud row for Ada, and
    // that row is what lets the refresh assign it to her.
    for (const QString& id : {QStringLiteral("chat-adas"), other}) {
        locator.get<Box>()->put(ChatHistoryService::unownedEntryKey(id),
                                BoxValue::fromText(QString::fromUtf8(
                                    QJsonDocument(localChat(id, id, true, 1, ago(2h), ago(1h)).toJson())
                                        .toJson(QJsonDocument::Compact))));
    }
    QCoro::waitFor(cubit.refreshFromStorage());
    EXPECT_EQ(idsOf(cubit.state().savedChatHistories), QStringList{QStringLiteral("chat-adas")});
    EXPECT_EQ(store->unownedChatIds(), QStringList{other}) << "left as it is for the account it belongs to";
}

TEST_F(ChatHistoryCubitTest, DeletingAChatRemovesItFromTheCloudTheDeviceAndTheList) {
    // Saved through the history service instead of plain SQL, so that the chat gets an attachment
    // row and a stored object for the delete to clean up.
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(
        history.saveMessage(userMessage(QStringLiteral("chat-both"), QStringLiteral("Plan the trip"),
                                        {writeFile(QStringLiteral("map.png"), pngBytes(32, 32))})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    // The upload has to finish first; otherwise no stored object would exist and the check for its
    // removal would prove nothing.
    ASSERT_TRUE(drainUploads(1));
    seedCloudChat(QStringLiteral("chat-cloud-only"), QStringLiteral("Only in the cloud"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    storeLocally(localChat("chat-both", "Plan the trip", false, 1, ago(2h), ago(1h)));
    storeLocally(localChat("chat-local-only", "Only here", true, 1, ago(2h), ago(1h)));
    QCoro::waitFor(cubit.loadSavedChats());
    // chat-local-only is missing because loadSavedChats lists only what the cloud has.
    ASSERT_EQ(idsOf(cubit.state().savedChatHistories), QStringList({"chat-both", "chat-cloud-only"}));

    EXPECT_TRUE(QCoro::waitFor(cubit.deleteChat(QStringLiteral("chat-both"))));
    EXPECT_TRUE(sessionRow(QStringLiteral("chat-both")).isEmpty());
    // The whole table may be checked, since this chat has the test's only attachment; the same
    // holds for the storage objects.
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select id from public.chat_attachments")).isEmpty());
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select name from storage.objects")).isEmpty());
    EXPECT_FALSE(QCoro::waitFor(store->chatHistoryExists(QStringLiteral("chat-both"))));
    EXPECT_TRUE(QCoro::waitFor(store->chatHistoryExists(QStringLiteral("chat-local-only"))));
    // The list stays the cloud's: the chats stored only on this device do not replace it.
    EXPECT_EQ(idsOf(cubit.state().savedChatHistories), QStringList({"chat-cloud-only"}));
    EXPECT_EQ(idsOf(cubit.state().filteredChatHistories), QStringList({"chat-cloud-only"}));
    EXPECT_TRUE(cubit.state().errorMessage.isEmpty());
    // True here means that storage agrees with the deletion: the chat is gone from both sides.
    EXPECT_TRUE(QCoro::waitFor(cubit.verifyStorageState(QStringLiteral("chat-both"))));

    // A chat stored only in the cloud is deleted just the same, and stays deleted at the next load.
    EXPECT_TRUE(QCoro::waitFor(cubit.deleteChat(QStringLiteral("chat-cloud-only"))));
    // The missing device copy is logged and does not turn the delete into a failure.
    EXPECT_TRUE(logged(QStringLiteral("Chat history chat-cloud-only does not exist, nothing to delete")));
    QCoro::waitFor(cubit.loadSavedChats());
    EXPECT_TRUE(cubit.state().savedChatHistories.isEmpty());
    EXPECT_TRUE(cubit.state().errorMessage.isEmpty());
}

TEST_F(ChatHistoryCubitTest, AFailedCloudDeleteKeepsTheChatEverywhere) {
    seedCloudChat(QStringLiteral("chat-kept"), QStringLiteral("Kept"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    storeLocally(localChat("chat-kept", "Kept", false, 1, ago(2h), ago(1h)));
    QCoro::waitFor(cubit.loadSavedChats());
    // A copy of the state before the delete, for comparing the list afterwards.
    const ChatHistoryState before = cubit.state();

    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/chat_sessions"),
                     BackendFault{.status = 500});
    EXPECT_FALSE(QCoro::waitFor(cubit.deleteChat(QStringLiteral("chat-kept"))));
    EXPECT_TRUE(cubit.state().errorMessage.startsWith(QStringLiteral("Error deleting chat history: ")))
        << cubit.state().errorMessage.toStdString();
    // The error is published, but the chat stays in the list, in the cloud and on the device, so
    // the delete can be tried again.
    EXPECT_EQ(cubit.state().savedChatHistories, before.savedChatHistories);
    EXPECT_FALSE(sessionRow(QStringLiteral("chat-kept")).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(store->chatHistoryExists(QStringLiteral("chat-kept"))));
}

TEST_F(ChatHistoryCubitTest, AChatTheCloudKeepsAfterTheDeleteIsListedAgain) {
    seedCloudChat(QStringLiteral("chat-sticky"), QStringLiteral("Sticky"),
                  QStringLiteral("2025-03-01T10:00:00Z"));
    seedCloudChat(QStringLiteral("chat-other"), QStringLiteral("Other"),
                  QStringLiteral("2025-02-01T10:00:00Z"));
    // Stands for another device writing to the chat while it is deleted here.
    backend.executeSql(
        QStringLiteral("create function public.keep_sticky_chat() returns trigger language plpgsql as $$ "
                       "begin if old.id = 'chat-sticky' then return null; end if; return old; end $$; "
                       "create trigger keep_sticky_chat before delete on public.chat_sessions "
                       "for each row execute function public.keep_sticky_chat()"));
    QCoro::waitFor(cubit.loadSavedChats());

    // For a before-delete row trigger, returning null makes PostgreSQL skip the row without an
    // error. The request therefore succeeds while the chat remains, and only a check afterwards
    // can notice it, unlike the refused request in the test above.
    EXPECT_FALSE(QCoro::waitFor(cubit.deleteChat(QStringLiteral("chat-sticky"))));
    EXPECT_EQ(cubit.state().errorMessage,
              QStringLiteral("Storage state was inconsistent after deletion - refreshed from storage"));
    // The list is read again after the mismatch, so the chat is back in its old place: 1 March
    // before 1 February.
    EXPECT_EQ(idsOf(cubit.state().savedChatHistories), QStringList({"chat-sticky", "chat-other"}));
    EXPECT_FALSE(cubit.state().isLoading);
}

}  // namespace
