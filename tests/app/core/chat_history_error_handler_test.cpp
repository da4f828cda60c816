/*
 * Feeds damaged stored chats and attachment lists to a ChatHistoryErrorHandler and checks what it
 * salvages, what it gives up on and what it logs. A chat case builds a raw JSON object, runs the
 * recovery coroutine to its end through the fixture, and compares the optional result and the
 * captured log lines. The parameterised suites vary one member or one kind of damage at a time, on
 * a fake clock that lets generated times be compared exactly. Attachment repair is a plain
 * synchronous call, and its results are checked position by position against files in a temporary
 * directory.
 */
#include "core/services/chat_history/chat_history_error_handler.h"

#include "app/core/chat_history_samples.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ChatHistoryErrorHandlerTest : public ::testing::Test {
protected:
    // A stored chat whose own members read, with `messages` as given.
    QJsonObject rawChat(const QJsonArray& messages = {}) const {
        // Both dates share one text, so the rule that a chat may not be created after its last
        // update holds and cannot disturb a case about another member.
        const QString now = m_clock.now().toIso8601();
        return QJsonObject{{QStringLiteral("chatId"), QStringLiteral("c")},
                           {QStringLiteral("name"), QStringLiteral("Trip plans")},
                           {QStringLiteral("createdAt"), now},
                           {QStringLiteral("updatedAt"), now},
                           {QStringLiteral("messages"), messages}};
    }

    // Blocks until the coroutine has finished. The storage key "key" differs from the chatId "c"
    // in rawChat, so a result or log line that names "key" must have taken it from this argument.
    std::optional<ChatHistory> recover(const QJsonObject& raw) {
        return QCoro::waitFor(m_handler.recoverChatHistory(QStringLiteral("key"), raw));
    }

    bool logged(const QString& text) const { return !m_log.lines().filter(text).isEmpty(); }

    // The handler takes the clock in its initialiser, so the clock has to be declared before it.
    // Members are destroyed in reverse order, which keeps the clock alive for as long as the
    // handler exists.
    FakeClock m_clock;
    LogCapture m_log;
    ChatHistoryErrorHandler m_handler{m_clock};
};

struct FlagCase {
    const char* name;
    QJsonValue raw;
    bool isPrivate;
};

class RecoveredPrivacy : public ChatHistoryErrorHandlerTest,
                         public ::testing::WithParamInterface<FlagCase> {};

TEST_P(RecoveredPrivacy, ReadsLooseFlagsWithFalseAsTheDefault) {
    QJsonObject raw = rawChat();
    raw.insert(QStringLiteral("private"), GetParam().raw);
    const std::optional<ChatHistory> chat = recover(raw);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->isPrivate, GetParam().isPrivate);
}

// Text counts as true when it spells "true" in another case, while "yes" does not. A whole number
// counts as true unless it is zero, so 2 gives true, but 2.5 falls back to false. The last case
// passes a default QJsonValue, which is null and not undefined, so insert() stores an explicit
// null member.
INSTANTIATE_TEST_SUITE_P(ChatHistoryRecovery, RecoveredPrivacy,
                         ::testing::Values(FlagCase{"text_true_in_capitals", QStringLiteral("True"), true},
                                           FlagCase{"zero", 0, false}, FlagCase{"two", 2, true},
                                           FlagCase{"text_yes", QStringLiteral("yes"), false},
                                           FlagCase{"fraction", 2.5, false},
                                           FlagCase{"absent", QJsonValue(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoleCase {
    const char* name;
    QJsonValue raw;
    ChatRole role;
    bool isMine;
};

class RecoveredRole : public ChatHistoryErrorHandlerTest, public ::testing::WithParamInterface<RoleCase> {};

// The expected isMine follows from the recovered role, since the message carries no such member:
// it is true for the user and false for the assistant and the tool. The id and the content must
// survive the rebuild unchanged.
TEST_P(RecoveredRole, FallsBackToTheAssistant) {
    // Without "isMine" the message does not read and is rebuilt field by field.
    const QJsonObject message{{QStringLiteral("id"), QStringLiteral("m1")},
                              {QStringLiteral("content"), QStringLiteral("hello")},
                              {QStringLiteral("timestamp"), m_clock.now().toIso8601()},
                              {QStringLiteral("role"), GetParam().raw}};
    const std::optional<ChatHistory> chat = recover(rawChat(QJsonArray{message}));
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->messages.size(), 1);
    EXPECT_EQ(chat->messages[0].role, GetParam().role);
    EXPECT_EQ(chat->messages[0].isMine, GetParam().isMine);
    EXPECT_EQ(chat->messages[0].content, QStringLiteral("hello"));
    EXPECT_EQ(chat->messages[0].id, QStringLiteral("m1"));
}

// A role of the wrong type and an unknown word both end as the assistant. "Tool" shows that the
// fallback is not taken for a known role that merely differs in case.
INSTANTIATE_TEST_SUITE_P(
    ChatHistoryRecovery, RecoveredRole,
    ::testing::Values(RoleCase{"user_in_capitals", QStringLiteral("USER"), ChatRole::user, true},
                      RoleCase{"assistant_in_capitals", QStringLiteral("ASSISTANT"), ChatRole::assistant,
                               false},
                      RoleCase{"number", 5, ChatRole::assistant, false},
                      RoleCase{"unknown_text", QStringLiteral("bot"), ChatRole::assistant, false},
                      RoleCase{"tool", QStringLiteral("Tool"), ChatRole::tool, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Four entries go in and two come out. Entry 0 reads and is kept, entry 1 is an object that can be
// rebuilt, entry 2 is no object and is dropped, and entry 3 fails on its attachments and is
// logged.
TEST_F(ChatHistoryErrorHandlerTest, RebuildsMessagesFromWhatTheyStillHold) {
    const UnifiedChatMessageModel sound =
        UnifiedChatMessageModel::fromUser(QStringLiteral("kept as is"), {}, std::nullopt, m_clock);
    const QJsonArray messages{
        sound.toJson(),
        QJsonObject{{QStringLiteral("timestamp"), 0}, {QStringLiteral("isMine"), QStringLiteral("TRUE")}},
        QStringLiteral("not a message"),
        QJsonObject{{QStringLiteral("attachments"), QStringLiteral("not a list")}}};
    QJsonObject raw = rawChat(messages);
    // A member that was there before the recovery shows that the recovery adds its own metadata to
    // the old and does not replace it.
    raw.insert(QStringLiteral("metadata"), QJsonObject{{QStringLiteral("loadedFromHistory"), true}});
    const std::optional<ChatHistory> chat = recover(raw);
    ASSERT_TRUE(chat);
    ASSERT_EQ(chat->messages.size(), 2);
    EXPECT_EQ(chat->messages[0], sound);

    const UnifiedChatMessageModel& rebuilt = chat->messages[1];
    // A numeric 0 is a real time, the epoch, and must not be taken for a missing timestamp and
    // replaced by the current time.
    EXPECT_EQ(rebuilt.timestamp, Timestamp::fromMicrosecondsSinceEpoch(0)) << "1970-01-01 00:00 UTC";
    EXPECT_EQ(rebuilt.content, QStringLiteral("Recovered message"));
    EXPECT_EQ(rebuilt.role, ChatRole::assistant);
    // The stored "TRUE" wins over the value the role would give: the role fell back to the
    // assistant, which alone would mean false.
    EXPECT_TRUE(rebuilt.isMine);
    // The entry had no id, so a new one was made. 36 characters is the length of a UUID text
    // without braces, 32 digits and 4 hyphens.
    EXPECT_EQ(rebuilt.id.size(), 36);
    // The index counts positions in the stored list, so a maintainer can find the entry there even
    // though earlier ones were dropped.
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Failed to recover message at index 3: ")));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Recovered 2 messages from 4 entries")));

    EXPECT_EQ(chat->metadata.value(u"loadedFromHistory"), true);
    // This counts the messages that were recovered, not the four stored entries.
    EXPECT_EQ(chat->metadata.value(u"totalMessages"), 2);
    EXPECT_EQ(chat->metadata.value(u"recovered"), true);
    EXPECT_EQ(chat->metadata.value(u"recoveryTimestamp"), m_clock.now().toIso8601());
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Successfully recovered chat history key")));
}

// With no chatId stored, the storage key becomes the id. Both missing dates take the clock's time,
// which also keeps them in valid order.
TEST_F(ChatHistoryErrorHandlerTest, RecoversAChatWithoutNameOrDatesAtOneInstant) {
    const std::optional<ChatHistory> chat = recover(QJsonObject{{QStringLiteral("private"), true}});
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatId, QStringLiteral("key"));
    EXPECT_EQ(chat->name, QStringLiteral("Recovered Chat"));
    EXPECT_EQ(chat->createdAt, m_clock.now());
    EXPECT_EQ(chat->updatedAt, chat->createdAt);
    EXPECT_TRUE(chat->messages.isEmpty());
    EXPECT_TRUE(chat->isPrivate);
}

struct UnrecoverableCase {
    const char* name;
    QJsonObject raw;
    QString logLine;
};

class UnrecoverableChat : public ChatHistoryErrorHandlerTest,
                          public ::testing::WithParamInterface<UnrecoverableCase> {};

// The result is checked after validation as well: a chat can be rebuilt and still be refused. On
// failure the whole captured log is printed, since the expected line alone would not show what was
// said instead.
TEST_P(UnrecoverableChat, GivesNothingAndSaysWhy) {
    EXPECT_FALSE(recover(GetParam().raw));
    EXPECT_TRUE(logged(GetParam().logLine)) << m_log.lines().join(u'\n').toStdString();
}

// In the first case the missing createdAt becomes the clock's time, which lies after the stored
// 2020 update, so the rebuilt chat breaks the date order. In the second the attachment has no
// size, and the rebuilt chat fails the size rule. The last two hold a member of the wrong type,
// which ends the recovery and is not read as an empty list or object.
INSTANTIATE_TEST_SUITE_P(
    ChatHistoryRecovery, UnrecoverableChat,
    ::testing::Values(
        UnrecoverableCase{
            "updated_before_now_without_created",
            QJsonObject{{QStringLiteral("updatedAt"), QStringLiteral("2020-01-01T00:00:00.000Z")}},
            QStringLiteral("ChatHistoryErrorHandler: Recovered chat history key is still invalid: "
                           "[Created date cannot be after updated date]")},
        UnrecoverableCase{
            "attachment_without_size",
            QJsonObject{
                {QStringLiteral("messages"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("content"), QStringLiteral("see file")},
                     {QStringLiteral("attachments"),
                      QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a.txt")},
                                             {QStringLiteral("path"), QStringLiteral("/tmp/a.txt")}}}}}}}},
            QStringLiteral("Attachment size must be greater than 0")},
        UnrecoverableCase{"messages_not_a_list", QJsonObject{{QStringLiteral("messages"), 3}},
                          QStringLiteral("ChatHistoryErrorHandler: Failed to recover chat history key: ")},
        UnrecoverableCase{"metadata_not_an_object",
                          QJsonObject{{QStringLiteral("metadata"), QStringLiteral("x")}},
                          QStringLiteral("ChatHistoryErrorHandler: Failed to recover chat history key: ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatHistoryErrorHandlerTest, RepairGivesOneResultPerAttachmentAndNeverDropsOne) {
    QTemporaryDir dir;
    const AttachmentModel present =
        sampleLocalAttachment(dir.filePath(QStringLiteral("here.txt")), true, m_clock);
    const AttachmentModel gone =
        sampleLocalAttachment(dir.filePath(QStringLiteral("gone.txt")), false, m_clock);
    AttachmentModel inCloud =
        sampleLocalAttachment(dir.filePath(QStringLiteral("cloud.txt")), false, m_clock);
    inCloud.storageType = AttachmentStorageType::cloud;
    inCloud.cloudUrl = QStringLiteral("https://files.invalid/cloud.txt");
    AttachmentModel invalid = sampleLocalAttachment(QString(), false, m_clock);
    invalid.name.clear();
    invalid.size = 0;
    // The explicit length keeps the null character inside the path; without it the text would end
    // after "a". Such a path makes the existence check itself fail, which is a different outcome
    // from a file that is not there.
    const AttachmentModel unlookable = sampleLocalAttachment(QString::fromUtf8("a\0b", 3), false, m_clock);

    const QList<AttachmentModel> results =
        m_handler.validateAndRepairAttachments({present, gone, inCloud, invalid, unlookable});
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[0], present);
    // A missing local file changes the availability flag and nothing else, so the name, path and
    // size remain for display.
    AttachmentModel goneExpected = gone;
    goneExpected.isAvailable = false;
    EXPECT_EQ(results[1], goneExpected);
    EXPECT_EQ(results[2], inCloud) << "cloud copies are not looked for on disk";
    // Empty fields are filled with values that pass validation, hence a size of 1 here. The
    // placeholder for the failed check below has size 0 and another path.
    AttachmentModel repaired = invalid;
    repaired.name = QStringLiteral("Unnamed attachment");
    repaired.path = QStringLiteral("placeholder://missing");
    repaired.size = 1;
    repaired.isAvailable = false;
    EXPECT_EQ(results[3], repaired);
    EXPECT_EQ(results[4], m_handler.createPlaceholderAttachment(unlookable.id, QStringLiteral("text/plain"),
                                                                QStringLiteral("notes.txt")));
    EXPECT_EQ(results[4].name, QStringLiteral("Missing: notes.txt"));
    EXPECT_EQ(results[4].path, QStringLiteral("placeholder://missing-file"));
    EXPECT_EQ(results[4].size, 0);
    EXPECT_FALSE(results[4].isAvailable);

    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Missing file for attachment ") + gone.id));
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Error processing attachment %1: Cannot check "
                                      "existence of file")
                           .arg(unlookable.id)));
    // Replaced and repaired attachments count as retained, so the two numbers agree.
    EXPECT_TRUE(logged(QStringLiteral("ChatHistoryErrorHandler: Processed 5 attachments, 5 retained")));
}

}  // namespace
