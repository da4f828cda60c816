/*
 * Checks the chat history and chat session records: their JSON forms, the validation texts, the
 * values derived from messages, metadata merging and the choice of a chat name. Many tests take
 * the valid record from soundHistory(), change one part and look at the effect, so that record has
 * to stay valid. Tests that depend on the current time pass in a FakeClock and move it by hand.
 */
#include "data/models/chat_history.h"
#include "data/models/chat_session_model.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"
#include "support/fake_clock.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using fixtures::parse;
using fixtures::textMessage;

// createdAt must not be later than updatedAt here, since the validation tests expect this record
// to have no faults until they change it.
ChatHistory soundHistory() {
    return ChatHistory{
        .chatId = "chat-1",
        .isPrivate = true,
        .messages = {textMessage("m0", "Hi"), fixtures::fullMessage()},
        .createdAt = fixtures::millisTime(),
        .updatedAt = fixtures::microsTime(),
        .name = "First chat",
        .metadata = QJsonObject{{"messageCount", 2}},
    };
}

TEST(ChatHistoryJson, ReadsBackEqualThroughText) {
    const ChatHistory history = soundHistory();
    const QJsonObject json = history.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of writing. The isPrivate member is written under the key "private".
    EXPECT_EQ(json.keys(),
              (QStringList{"chatId", "createdAt", "messages", "metadata", "name", "private", "updatedAt"}));
    EXPECT_EQ(ChatHistory::fromJson(fixtures::reparsed(json)), history);
}

TEST(ChatHistoryJson, MissingMetadataReadsAsEmptyAndWritesAsEmptyObject) {
    QJsonObject json = soundHistory().toJson();
    json.remove(u"metadata");
    const ChatHistory history = ChatHistory::fromJson(json);
    EXPECT_TRUE(history.metadata.isEmpty());
    EXPECT_EQ(history.toJson().value(u"metadata"), QJsonObject());
}

TEST(ChatHistoryJson, FailsOnMissingKeysWrongTypesAndBadMessages) {
    const QJsonObject valid = soundHistory().toJson();
    // Both helpers copy the valid object, so a case differs from it in one key and a failure can
    // be traced to that key.
    const auto without = [&](const char16_t* key) {
        QJsonObject json = valid;
        json.remove(QStringView(key));
        return json;
    };
    const auto with = [&](const char16_t* key, const QJsonValue& value) {
        QJsonObject json = valid;
        json.insert(QStringView(key), value);
        return json;
    };
    // These six keys are required. "metadata" is not among them because a history without it reads
    // as having empty metadata.
    for (const char16_t* key : {u"chatId", u"private", u"messages", u"createdAt", u"updatedAt", u"name"}) {
        EXPECT_THROW(ChatHistory::fromJson(without(key)), JsonReadError)
            << QString::fromUtf16(key).toStdString();
    }
    // Values are not converted: the text "true" is no boolean, an object is no message list, and
    // "later" is text of the right kind but no date.
    EXPECT_THROW(ChatHistory::fromJson(with(u"private", "true")), JsonReadError);
    EXPECT_THROW(ChatHistory::fromJson(with(u"messages", QJsonObject{})), JsonReadError);
    EXPECT_THROW(ChatHistory::fromJson(with(u"updatedAt", "later")), JsonReadError);
    // One unreadable message fails the whole history. In this JSON form an unknown role is an
    // error, while a message read from a Supabase row falls back to assistant.
    QJsonObject badMessage = textMessage().toJson();
    badMessage.insert(u"role", "narrator");
    EXPECT_THROW(ChatHistory::fromJson(with(u"messages", QJsonArray{badMessage})), JsonReadError);
}

TEST(ChatHistoryValidation, ListsHistoryFaultsThenMessageFaults) {
    ChatHistory history = soundHistory();
    history.messages = {textMessage("m0", "Hi"), textMessage("", "text")};
    history.name.clear();
    // Faults of the history come before faults of its messages, and messages are counted from
    // zero: the second one is reported as "Message 1".
    EXPECT_EQ(history.validationErrors(),
              (QStringList{"Chat name cannot be empty", "Message 1 is invalid: Message ID cannot be empty"}));

    history = soundHistory();
    // The name and id checks do not trim, so text made of spaces counts as not empty.
    history.name = "   ";
    history.chatId = " ";
    EXPECT_TRUE(history.isValid());
}

TEST(ChatHistoryValidation, ImageAnswersFromTheGatewayAreStorable) {
    ChatHistory history = soundHistory();
    // The answer has no text, which is valid for an image message as long as it carries a
    // generated image.
    UnifiedChatMessageModel answer = textMessage("img", "");
    answer.role = ChatRole::assistant;
    answer.contentType = MessageContentType::image;
    answer.generatedImages = QList{OpenRouterImageModel{.imageUrl = {.url = "data:image/png;base64,AA=="}}};
    history.messages = {textMessage("m0"), textMessage("m1"), textMessage("m2"), answer};
    EXPECT_EQ(history.validationErrors(), QStringList());

    answer.generatedImages.reset();
    // The list holds its own copy of the answer, so the change has to be assigned back. The index
    // 3 also appears in the expected text.
    history.messages[3] = answer;
    EXPECT_EQ(history.validationErrors(),
              QStringList{"Message 3 is invalid: Image messages must have at least one image"});
}

TEST(ChatHistoryValidation, ValidatedThrowsWithTheJoinedTexts) {
    ChatHistory history = soundHistory();
    // Comparing addresses shows that validated() returns the same object by reference and not a
    // copy.
    EXPECT_EQ(&history.validated(), &history);
    // One microsecond is enough to break the order of the dates. Further down, equal dates are
    // accepted.
    history.createdAt = history.updatedAt + std::chrono::microseconds(1);
    try {
        history.validated();
        FAIL() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid ChatHistory: Created date cannot be after updated date");
    }
    history.createdAt = history.updatedAt;
    EXPECT_TRUE(history.isValid());
}

TEST(ChatHistoryDerived, AttachmentsLastMessageAndActivity) {
    FakeClock clock;
    const ChatHistory empty = ChatHistory::create("c", {}, {}, "n", clock);
    EXPECT_TRUE(empty.isValid());
    EXPECT_TRUE(empty.isPrivate);
    EXPECT_EQ(empty.createdAt, empty.updatedAt);
    EXPECT_FALSE(empty.lastMessage());
    EXPECT_EQ(empty.lastActivity(), empty.updatedAt);

    UnifiedChatMessageModel unflagged = textMessage("u");
    // The attachment is put in the list without setting the message's flag. hasAttachments() still
    // says no, while allAttachments() gathers from the lists and finds it.
    unflagged.attachments = {fixtures::fullAttachment()};
    ChatHistory history = ChatHistory::create("c", {unflagged}, {}, "n", clock);
    EXPECT_FALSE(history.hasAttachments());
    EXPECT_EQ(history.allAttachments(), QList{fixtures::fullAttachment()});

    // Equal times give the same answer from either source. Moving the message five seconds past
    // updatedAt shows that the last message then decides; with no messages, updatedAt is used.
    history.messages.last().timestamp = history.updatedAt;
    EXPECT_EQ(history.lastActivity(), history.updatedAt);
    history.messages.last().timestamp = history.updatedAt + std::chrono::seconds(5);
    EXPECT_EQ(history.lastActivity(), history.messages.last().timestamp);
    EXPECT_EQ(history.messageCount(), 1);
}

TEST(ChatHistoryManipulation, UpdateMetadataMergesAndStampsNow) {
    FakeClock clock;
    const ChatHistory history =
        ChatHistory::create("c", {}, QJsonObject{{"keep", 1}, {"replace", "old"}}, "n", clock);
    // Without this step the new stamp would equal the old one, and the check of updatedAt below
    // would prove nothing.
    clock.advance(std::chrono::milliseconds(250));
    const ChatHistory updated =
        history.updateMetadata(QJsonObject{{"replace", "new"}, {"added", true}}, clock);
    // New values win over old ones under the same key, and keys missing from the update survive.
    // The source history stays as it was, since a new record is returned.
    EXPECT_EQ(updated.metadata, (QJsonObject{{"keep", 1}, {"replace", "new"}, {"added", true}}));
    EXPECT_EQ(updated.updatedAt, clock.now());
    EXPECT_EQ(updated.createdAt, history.createdAt);
    EXPECT_EQ(updated.messages, history.messages);
}

struct NameCase {
    const char* name;
    QString firstPrompt;
    QString expected;
};

class ChatHistoryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChatHistoryName, ComesFromTheFirstUserText) {
    // An assistant message stands first so that taking the first message, whatever its role, would
    // give "Welcome" and fail.
    UnifiedChatMessageModel greeting = textMessage("a", "Welcome");
    greeting.role = ChatRole::assistant;
    const QList<UnifiedChatMessageModel> messages{greeting, textMessage("u", GetParam().firstPrompt)};
    EXPECT_EQ(ChatHistory::nameFromMessages(messages, fixtures::millisTime()), GetParam().expected);
}

const QString kFace = QString::fromUtf8("\U0001F600");

// Runs of blanks shrink to one space and the ends are trimmed. Names up to 50 UTF-16 units stay
// whole; longer ones keep 47 units plus three dots, 50 in all. With 45 letters before it, the face
// fills units 46 and 47 and is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatHistoryName,
    ::testing::Values(NameCase{"short", "  How are you?  ", "How are you?"},
                      NameCase{"blank_runs", "two   words\n\there", "two words here"},
                      NameCase{"exactly_fifty", QString(50, QLatin1Char('x')), QString(50, QLatin1Char('x'))},
                      NameCase{"sixty", QString(60, QLatin1Char('y')), QString(47, QLatin1Char('y')) + "..."},
                      // The 47th code unit starts a surrogate pair: the pair is dropped whole, not split.
                      NameCase{"pair_at_the_cut",
                               QString(46, QLatin1Char('z')) + kFace + QString(10, QLatin1Char('z')),
                               QString(46, QLatin1Char('z')) + "..."},
                      NameCase{"pair_before_the_cut",
                               QString(45, QLatin1Char('z')) + kFace + QString(10, QLatin1Char('z')),
                               QString(45, QLatin1Char('z')) + kFace + "..."}),
    fixtures::rowName<::testing::TestParamInfo<NameCase>>);

TEST(ChatHistoryName, WithoutUserTextUsesTheLocalDateAndTime) {
    // Starting from local time keeps the expected text the same in whatever time zone the test
    // runs. The day comes before the month, without leading zeros: 9 March gives 9/3.
    const QDateTime local(QDate(2025, 3, 9), QTime(14, 5), Qt::LocalTime);
    UnifiedChatMessageModel answer = textMessage("a", "Hello");
    answer.role = ChatRole::assistant;
    EXPECT_EQ(ChatHistory::nameFromMessages({answer}, Timestamp::fromDateTime(local)),
              QStringLiteral("Chat 9/3/2025 14:05"));
    EXPECT_EQ(ChatHistory::nameFromMessages({}, Timestamp::fromDateTime(local)),
              QStringLiteral("Chat 9/3/2025 14:05"));
}

TEST(ChatSessionModel, JsonAndRowForms) {
    FakeClock clock;
    ChatSessionModel session = ChatSessionModel::create("chat-1", "Talk", clock);
    EXPECT_TRUE(session.messages.isEmpty());
    EXPECT_EQ(session.createdAt, session.updatedAt);
    session.messages = {textMessage("a"), textMessage("b"), fixtures::fullMessage()};
    EXPECT_EQ(ChatSessionModel::fromJson(fixtures::reparsed(session.toJson())), session);

    const QJsonObject row = session.toSupabaseJson();
    // The row has no messages column; it stores their number in the metadata. Reading it back
    // therefore needs the messages handed in separately, or the session would not compare equal.
    EXPECT_EQ(row.keys(), (QStringList{"created_at", "id", "metadata", "name", "updated_at"}));
    EXPECT_EQ(row.value(u"metadata").toObject(), (QJsonObject{{"message_count", 3}}));
    EXPECT_EQ(ChatSessionModel::fromSupabaseJson(row, session.messages), session);

    QJsonObject broken = row;
    broken.insert(u"updated_at", 5);
    EXPECT_THROW(ChatSessionModel::fromSupabaseJson(broken, {}), JsonReadError);
    // Unlike the row form, the JSON form must contain the messages, and leaving them out is an
    // error.
    QJsonObject noMessages = session.toJson();
    noMessages.remove(u"messages");
    EXPECT_THROW(ChatSessionModel::fromJson(noMessages), JsonReadError);
}

}  // namespace
