/*
 * Checks a chat message model from several sides: its JSON form, its factories, its validation
 * texts, its attachment queries and its building from a gateway answer. Most tests start from a
 * message made by the fixtures, change one thing and compare the whole result, so one altered
 * default or error text can fail several of them. Three table-driven suites feed rows to one test
 * body each: bad JSON, validation and gateway answers. Time comes from a FakeClock handed to the
 * factories where a timestamp is checked. Nothing is shared between tests except the constants at
 * namespace scope.
 */
#include "data/models/unified_chat_message_model.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"
#include "support/fake_clock.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixtures::fullMessage;
using fixtures::parse;
using fixtures::textMessage;

// The third group must start with 4 (the version) and the fourth with 8, 9, a or b (the variant).
// The anchors and lower-case classes also turn away braces, upper-case digits and surrounding
// text.
const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

TEST(UnifiedChatMessageModelJson, EveryFieldReadsBackEqual) {
    const UnifiedChatMessageModel message = fullMessage();
    // Both round trips lean on the model's operator==, so a field that the comparison left out
    // could be lost here unnoticed. The second trip sends the object through fixtures::reparsed
    // before reading it.
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(message.toJson()), message);
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(fixtures::reparsed(message.toJson())), message);
}

TEST(UnifiedChatMessageModelJson, TimestampKeepsMicrosecondsAndWritesMillisOnlyWhenWhole) {
    UnifiedChatMessageModel message = textMessage();
    message.timestamp = fixtures::millisTime();
    // The fraction has three digits when no microseconds are left over, and its trailing zero
    // stays: .120, not .12. Otherwise it has six digits, as in .123456 below. Both forms end in Z.
    EXPECT_EQ(message.toJson().value(u"timestamp").toString(), QStringLiteral("2025-03-07T14:05:09.120Z"));
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(message.toJson()), message);

    message.timestamp = fixtures::microsTime();
    EXPECT_EQ(message.toJson().value(u"timestamp").toString(), QStringLiteral("2025-03-07T14:05:09.123456Z"));
    // A reader that cut the fraction to milliseconds would turn .123456 into .123 and break this
    // equality.
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(message.toJson()), message);
}

TEST(UnifiedChatMessageModelJson, RequiredKeysAloneReadWithDefaultsAndWriteBackAllKeys) {
    // These five keys are the whole required set. The timestamp has no Z or offset here, unlike
    // the written form, and must still be read; how its zone is taken is not checked.
    const QJsonObject json = parse(R"({"id": "m", "content": "hi", "role": "user",
                                       "timestamp": "2025-03-07T14:05:09.120", "isMine": true})");
    const UnifiedChatMessageModel message = UnifiedChatMessageModel::fromJson(json);
    EXPECT_EQ(message.contentType, MessageContentType::text);
    EXPECT_FALSE(message.isLoading || message.hasError || message.hasAttachments || message.isBattleMode ||
                 message.isSideBySideMode || message.isBattleRevealed);
    EXPECT_TRUE(message.attachments.isEmpty());
    // Each optional is tested for being set, not for its value, so an empty list or an empty text
    // in one of them would fail as well.
    EXPECT_FALSE(message.usage || message.toolCalls || message.images || message.generatedImages ||
                 message.metadata || message.errorMessage || message.battleVoteResult);

    const QJsonObject written = message.toJson();
    // Unset optionals are written as null and still count as keys, so the size stays 32 whatever
    // the message holds. A field added to toJson() changes this number.
    EXPECT_EQ(written.size(), 32);
    // QJsonObject::value() gives Undefined for an absent key, and isNull() is false for Undefined.
    // The check therefore proves that the key is present with null, not merely that it has no
    // value.
    EXPECT_TRUE(written.value(u"usage").isNull());
    EXPECT_TRUE(written.value(u"toolCalls").isNull());
    EXPECT_TRUE(written.value(u"battleWinnerId").isNull());
    // The attachments are a plain list, not an optional one, so having none is written as [] where
    // toolCalls above is written as null.
    EXPECT_EQ(written.value(u"attachments"), QJsonArray());
}

TEST(UnifiedChatMessageModelJson, UnknownKeysAndNullOptionalsAreIgnored) {
    QJsonObject json = textMessage().toJson();
    json.insert(u"somethingNew", QJsonObject{{"x", 1}});
    // Null in a non-optional field falls back to its default: false, an empty list and text. This
    // leniency ends at the required keys; a null content is refused in the bad JSON rows.
    json.insert(u"isLoading", QJsonValue::Null);
    json.insert(u"attachments", QJsonValue::Null);
    json.insert(u"contentType", QJsonValue::Null);
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(json), textMessage());
}

TEST(UnifiedChatMessageModelJson, AbsentListDiffersFromEmptyList) {
    UnifiedChatMessageModel withEmpty = textMessage();
    // An optional holding an empty list is set, while textMessage() leaves it unset. The writer
    // has to keep the two apart, [] against null, or the round trip would merge them.
    withEmpty.toolCalls = QList<OpenRouterToolCallModel>();
    EXPECT_NE(withEmpty, textMessage());
    EXPECT_EQ(UnifiedChatMessageModel::fromJson(withEmpty.toJson()), withEmpty);
}

// One way to spoil a complete message: the key to touch, the value to put there, and a part of the
// error text that must appear. An Undefined value means that the key is taken out.
struct BadJsonCase {
    const char* name;
    const char* key;
    QJsonValue value;
    const char* messagePart;
};

class UnifiedChatMessageModelBadJson : public ::testing::TestWithParam<BadJsonCase> {};

// Every row starts from the full message and damages a single key, so the error can only come from
// that key.
TEST_P(UnifiedChatMessageModelBadJson, FailsWithATypeError) {
    const BadJsonCase& row = GetParam();
    QJsonObject json = fullMessage().toJson();
    // Undefined cannot be stored in a JSON object, so it serves as the mark for a missing key.
    // Null can be stored and takes the other branch, which lets the table cover null and absent
    // separately.
    if (row.value.isUndefined()) {
        json.remove(QLatin1String(row.key));
    } else {
        json.insert(QLatin1String(row.key), row.value);
    }
    try {
        UnifiedChatMessageModel::fromJson(json);
        // FAIL() returns from the test rather than throwing, so it does not land in the catch
        // below. An exception of another type is not caught here and GoogleTest reports it as a
        // failure.
        FAIL() << "read succeeded";
    } catch (const JsonReadError& error) {
        // Only a part of the message is compared, so a row may name just the key, as
        // missing_is_mine does, and stay valid when the wording around it changes.
        EXPECT_TRUE(error.message().contains(QLatin1String(row.messagePart))) << error.what();
    }
}

// A null required key reads as a missing one, and a wrong type names both the key and the expected
// kind. Enum names are matched by exact case: "toolcall" is refused although "toolCall" is
// supported. The nested rows show that errors inside list items surface too: a tool call without
// id reports the key "id" although the message itself has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedChatMessageModelBadJson,
    ::testing::Values(
        BadJsonCase{"missing_id", "id", QJsonValue::Undefined, "Missing required key \"id\""},
        BadJsonCase{"null_content", "content", QJsonValue::Null, "Missing required key \"content\""},
        BadJsonCase{"numeric_id", "id", 7, "\"id\" must hold a text, not a number"},
        BadJsonCase{"missing_is_mine", "isMine", QJsonValue::Undefined, "\"isMine\""},
        BadJsonCase{"text_flag", "isLoading", "true", "\"isLoading\" must hold a boolean"},
        BadJsonCase{
            "unknown_role", "role", "moderator",
            "\"moderator\" is not a value of ChatRole; supported values: user, assistant, system, tool"},
        BadJsonCase{
            "lower_case_tool_call", "contentType", "toolcall",
            "\"toolcall\" is not a value of MessageContentType; supported values: text, image, mixed, "
            "toolCall, toolResponse"},
        BadJsonCase{"no_date", "timestamp", "yesterday", "no ISO-8601 date-time"},
        BadJsonCase{"usage_as_list", "usage", QJsonArray{1}, "\"usage\" must hold an object"},
        BadJsonCase{"tool_calls_as_object", "toolCalls", QJsonObject{}, "\"toolCalls\" must hold a list"},
        BadJsonCase{"tool_call_without_id", "toolCalls",
                    QJsonArray{QJsonObject{{"type", "function"},
                                           {"function", QJsonObject{{"name", "n"}, {"arguments", "{}"}}}}},
                    "Missing required key \"id\""},
        BadJsonCase{"image_without_url_object", "images", QJsonArray{QJsonObject{{"type", "image_url"}}},
                    "Missing required key \"image_url\""},
        BadJsonCase{"attachment_not_object", "attachments", QJsonArray{"file.png"}, "a list of objects"},
        BadJsonCase{"attachment_without_date", "attachments", QJsonArray{QJsonObject{{"id", "a"}}},
                    "Missing required key \"createdAt\""},
        BadJsonCase{"metadata_as_list", "metadata", QJsonArray{}, "\"metadata\" must hold an object"}),
    fixtures::rowName<::testing::TestParamInfo<BadJsonCase>>);

TEST(UnifiedChatMessageModelFactories, FromUserSetsTheAttachmentFlagFromTheList) {
    FakeClock clock;
    const UnifiedChatMessageModel plain = UnifiedChatMessageModel::fromUser("hi", {}, std::nullopt, clock);
    EXPECT_TRUE(kUuidV4.match(plain.id).hasMatch()) << plain.id.toStdString();
    EXPECT_EQ(plain.role, ChatRole::user);
    EXPECT_TRUE(plain.isMine);
    // The equality can hold only because the factory takes its time from the clock passed in; the
    // system clock would have moved on between the call and the check.
    EXPECT_EQ(plain.timestamp, clock.now());
    EXPECT_FALSE(plain.hasAttachments);
    EXPECT_FALSE(plain.senderName);

    const UnifiedChatMessageModel withFile =
        UnifiedChatMessageModel::fromUser("hi", {fixtures::fullAttachment()}, QStringLiteral("Ana"), clock);
    EXPECT_TRUE(withFile.hasAttachments);
    EXPECT_EQ(withFile.senderName, QStringLiteral("Ana"));
    // Both messages have the same text and the same clock, so neither can be the source of the id;
    // each call needs a new one.
    EXPECT_NE(withFile.id, plain.id);
}

TEST(UnifiedChatMessageModelFactories, FromAssistantDefaultsItsName) {
    FakeClock clock;
    // The name is spelled out here only to reach the clock parameter behind it. The one-argument
    // call at the end of the test is what proves the default.
    const UnifiedChatMessageModel message = UnifiedChatMessageModel::fromAssistant(
        "", true, false, std::nullopt, QStringLiteral("Assistant"), clock);
    EXPECT_EQ(message.role, ChatRole::assistant);
    EXPECT_FALSE(message.isMine);
    EXPECT_TRUE(message.isLoading);
    EXPECT_EQ(message.senderName, QStringLiteral("Assistant"));
    EXPECT_EQ(UnifiedChatMessageModel::fromAssistant("x").senderName, QStringLiteral("Assistant"));
}

TEST(UnifiedChatMessageModelFactories, FromBattleModeKeepsTheGivenIdAndModels) {
    FakeClock clock;
    const UnifiedChatMessageModel message =
        UnifiedChatMessageModel::fromBattleMode("battle-1", "a/1", "A One", "b/2", "B Two", clock);
    // The caller's id is kept as given, unlike in fromUser, where the id is a generated UUID. Code
    // that looks the message up later can rely on the id it passed in.
    EXPECT_EQ(message.id, QStringLiteral("battle-1"));
    EXPECT_EQ(message.content, QStringLiteral("Battle Mode Response"));
    EXPECT_TRUE(message.isLoading);
    EXPECT_TRUE(message.isBattleMode);
    EXPECT_FALSE(message.isSideBySideMode);
    EXPECT_EQ(message.battleModelAId, QStringLiteral("a/1"));
    EXPECT_EQ(message.battleModelBName, QStringLiteral("B Two"));
    // Answers, vote and winner start unset rather than empty, so a set optional can be told from a
    // battle that has no result.
    EXPECT_FALSE(message.battleResponseA || message.battleVoteResult || message.battleWinnerId);
}

// A change applied to a message that is valid as it stands, with the complete list of errors it
// must cause. An empty list means that the message stays valid.
struct ValidationCase {
    const char* name;
    std::function<void(UnifiedChatMessageModel&)> change;
    QStringList errors;
};

class UnifiedChatMessageModelValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(UnifiedChatMessageModelValidation, ReportsExactlyTheseTexts) {
    UnifiedChatMessageModel message = textMessage();
    GetParam().change(message);
    // QStringList equality compares count, order and text, so the order in which the rules run is
    // part of what is fixed here. isValid() must agree with the list being empty.
    EXPECT_EQ(message.validationErrors(), GetParam().errors);
    EXPECT_EQ(message.isValid(), GetParam().errors.isEmpty());
}

// The two constants have different types because pictures from an answer and pictures of one's own
// live in different fields. They stand at namespace scope so that the lambdas below can name them
// without a capture.
const QList<OpenRouterImageModel> kGenerated{
    OpenRouterImageModel{.imageUrl = {.url = "data:image/png;base64,AA=="}}};
const QList<OpenRouterImageContentModel> kOwnImages{
    OpenRouterImageContentModel{.imageUrl = {.url = "https://x/a.png"}}};

// The rows add up rather than stop at the first error: an empty id together with a wrong flag
// gives two texts, the id first. For pictures, either images or generatedImages is enough, and a
// list that is set but empty counts as none.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedChatMessageModelValidation,
    ::testing::Values(
        ValidationCase{"sound_text", [](UnifiedChatMessageModel&) {}, {}},
        ValidationCase{
            "empty_id_and_flag_without_list",
            [](UnifiedChatMessageModel& m) {
                m.id.clear();
                m.hasAttachments = true;
            },
            {"Message ID cannot be empty", "hasAttachments is true but attachments list is empty"}},
        ValidationCase{"empty_text",
                       [](UnifiedChatMessageModel& m) { m.content.clear(); },
                       {"Message content cannot be empty for non-image messages"}},
        ValidationCase{"image_without_any_picture",
                       [](UnifiedChatMessageModel& m) {
                           m.content.clear();
                           m.contentType = MessageContentType::image;
                       },
                       {"Image messages must have at least one image"}},
        ValidationCase{"image_answer_with_generated_pictures",
                       [](UnifiedChatMessageModel& m) {
                           // Empty text is accepted for an image message. The same clear() on a
                           // text message, two rows up, is an error.
                           m.content.clear();
                           m.contentType = MessageContentType::image;
                           m.generatedImages = kGenerated;
                       },
                       {}},
        ValidationCase{"mixed_answer_with_generated_pictures",
                       [](UnifiedChatMessageModel& m) {
                           m.contentType = MessageContentType::mixed;
                           m.generatedImages = kGenerated;
                       },
                       {}},
        ValidationCase{"mixed_with_own_images",
                       [](UnifiedChatMessageModel& m) {
                           m.contentType = MessageContentType::mixed;
                           m.images = kOwnImages;
                       },
                       {}},
        ValidationCase{"mixed_with_empty_lists",
                       [](UnifiedChatMessageModel& m) {
                           m.contentType = MessageContentType::mixed;
                           // Both optionals are set here but hold nothing. A rule that only asked
                           // whether they are set would wrongly let this message pass.
                           m.images = QList<OpenRouterImageContentModel>();
                           m.generatedImages = QList<OpenRouterImageModel>();
                       },
                       {"Mixed content messages must have at least one image"}},
        ValidationCase{"tool_call_without_calls_or_text",
                       [](UnifiedChatMessageModel& m) {
                           // Only the picture type is excused from having text, so a tool call
                           // with neither text nor calls breaks two rules and reports both, the
                           // text rule first.
                           m.content.clear();
                           m.contentType = MessageContentType::toolCall;
                       },
                       {"Message content cannot be empty for non-image messages",
                        "Tool call messages must have at least one tool call"}},
        ValidationCase{"tool_response_with_empty_call_id",
                       [](UnifiedChatMessageModel& m) {
                           m.contentType = MessageContentType::toolResponse;
                           // The optional is set to an empty text, and that passes. The next row
                           // leaves it unset and fails, so the rule asks for presence and not for
                           // content.
                           m.toolCallId = QString();
                       },
                       {}},
        ValidationCase{"tool_response_without_call_id",
                       [](UnifiedChatMessageModel& m) { m.contentType = MessageContentType::toolResponse; },
                       {"Tool response messages must have a tool call ID"}},
        ValidationCase{"list_without_flag_and_bad_attachment",
                       [](UnifiedChatMessageModel& m) {
                           AttachmentModel bad = fixtures::fullAttachment();
                           bad.isAvailable = true;
                           bad.name.clear();
                           bad.size = 0;
                           // Positions in the error text count from zero: the sound attachment is
                           // 0 and the bad one is 1. Its own errors are joined with a comma into
                           // one entry, so the message reports two errors here, not three.
                           m.attachments = {fixtures::fullAttachment(), bad};
                       },
                       {"hasAttachments is false but attachments list is not empty",
                        "Attachment 1 is invalid: Attachment name cannot be empty, Attachment size must be "
                        "greater than 0"}}),
    fixtures::rowName<::testing::TestParamInfo<ValidationCase>>);

TEST(UnifiedChatMessageModelAttachments, QueriesPickImagesAndAvailableOnes) {
    UnifiedChatMessageModel message = textMessage();
    AttachmentModel available = fixtures::fullAttachment();
    available.id = "available";
    available.isAvailable = true;
    // The fixture attachment is an image that is not available, so it serves unchanged as the
    // missing one; the other two each differ from it in the property under test.
    AttachmentModel missing = fixtures::fullAttachment();
    AttachmentModel document = fixtures::fullAttachment();
    document.type = AttachmentType::document;
    message.attachments = {missing, document, available};
    // The results keep the order of the message's list, with the document dropped. The extra
    // parentheses are needed because the preprocessor would split the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(message.imageAttachments(), (QList{missing, available}));
    EXPECT_EQ(message.availableImageAttachments(), QList{available});
    EXPECT_EQ(message.getAttachmentsByType(AttachmentType::document), QList{document});
    EXPECT_TRUE(message.hasImageAttachments());
    EXPECT_TRUE(message.hasAvailableImages());
    // With only the unavailable image left, the answer must turn false, so it follows the current
    // list and is not kept from the earlier call.
    message.attachments = {missing};
    EXPECT_FALSE(message.hasAvailableImages());
}

// Gateway answers, as the gateway writes them (snake_case keys).
struct CompletionCase {
    const char* name;
    const char* answer;
    ChatRole role;
    MessageContentType contentType;
    const char* content;
    bool hasError;
    // Unset means that the message carries no error text at all, which differs from a set but
    // empty text in the comparison below.
    std::optional<QString> errorMessage;
    bool hasGeneratedImages;
};

class UnifiedChatMessageModelFromCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(UnifiedChatMessageModelFromCompletion, BuildsTheAssistantMessage) {
    const CompletionCase& row = GetParam();
    FakeClock clock;
    // The answer passes through two steps, JSON to response model and response model to message,
    // so a failing row may have its cause in either.
    const auto response = OpenRouterCompletionResponseModel::fromJson(parse(row.answer));
    const UnifiedChatMessageModel message =
        UnifiedChatMessageModel::fromCompletionResponse(response, "chat-9", clock);
    // The message gets its own UUID even when the answer has an id, such as gen-1. The answer's id
    // goes into the metadata instead.
    EXPECT_TRUE(kUuidV4.match(message.id).hasMatch());
    EXPECT_EQ(message.timestamp, clock.now());
    EXPECT_FALSE(message.isMine);
    EXPECT_EQ(message.role, row.role);
    EXPECT_EQ(message.contentType, row.contentType);
    EXPECT_EQ(message.content, QString::fromUtf8(row.content));
    EXPECT_EQ(message.hasError, row.hasError);
    EXPECT_EQ(message.errorMessage, row.errorMessage);
    // Without pictures the optional must be unset, not an empty list. The images field stays unset
    // in every row, even when the answer itself names its pictures "images".
    EXPECT_EQ(message.generatedImages.has_value(), row.hasGeneratedImages);
    EXPECT_FALSE(message.images);
    // Stops the test before the optional is dereferenced. The rows with errors pass here too, so
    // metadata has to be built on the failure path as well.
    ASSERT_TRUE(message.metadata);
    EXPECT_EQ(message.metadata->value(u"conversation_id").toString(), QStringLiteral("chat-9"));
    if (row.hasGeneratedImages) {
        // Image answers keep their pictures in generatedImages; the history store must accept them.
        EXPECT_TRUE(message.isValid()) << message.validationErrors().join(QStringLiteral("; ")).toStdString();
    }
}

// Pictures alone give image, pictures with text give mixed, and tool calls give toolCall even
// beside text. A choice without text is filled from the refusal if there is one, else from a fixed
// sentence that mentions the token limit when finish_reason is length. An answer without choices
// is an error with empty content: its text is the error object's message, or the fixed "No
// choices" text when that is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedChatMessageModelFromCompletion,
    ::testing::Values(
        CompletionCase{"text",
                       R"({"id": "gen-1", "choices": [{"message": {"role": "assistant", "content": "Hi"}}]})",
                       ChatRole::assistant, MessageContentType::text, "Hi", false, std::nullopt, false},
        CompletionCase{"developer_role",
                       R"({"choices": [{"message": {"role": "Developer", "content": "x"}}]})", ChatRole::tool,
                       MessageContentType::text, "x", false, std::nullopt, false},
        CompletionCase{"unknown_role", R"({"choices": [{"message": {"role": "critic", "content": "x"}}]})",
                       ChatRole::assistant, MessageContentType::text, "x", false, std::nullopt, false},
        // Answers without text say why instead of leaving the bubble empty.
        CompletionCase{"choice_without_message", R"({"choices": [{"finish_reason": "stop"}]})",
                       ChatRole::assistant, MessageContentType::text, "The model returned no text.", false,
                       std::nullopt, false},
        CompletionCase{"refusal",
                       R"({"choices": [{"finish_reason": "stop", "message": {"role": "assistant",
                           "content": null, "refusal": "I can't help with that."}}]})",
                       ChatRole::assistant, MessageContentType::text, "I can't help with that.", false,
                       std::nullopt, false},
        CompletionCase{"tokens_spent_before_writing",
                       R"({"choices": [{"finish_reason": "length", "message": {"role": "assistant",
                           "content": "", "refusal": null}}]})",
                       ChatRole::assistant, MessageContentType::text,
                       "The model returned no text: it reached its token limit before writing an answer.",
                       false, std::nullopt, false},
        CompletionCase{"image_only",
                       R"({"choices": [{"message": {"role": "assistant", "content": "",
                           "images": [{"type": "image_url", "image_url": {"url": "data:image/png;base64,AA=="}}]}}]})",
                       ChatRole::assistant, MessageContentType::image, "", false, std::nullopt, true},
        CompletionCase{"image_with_text",
                       R"({"choices": [{"message": {"role": "assistant", "content": "Here",
                           "images": [{"image_url": {"url": "https://img.test/1.png"}}]}}]})",
                       ChatRole::assistant, MessageContentType::mixed, "Here", false, std::nullopt, true},
        CompletionCase{"tool_call_with_text",
                       R"({"choices": [{"message": {"role": "assistant", "content": "calling",
                           "tool_calls": [{"id": "c1", "type": "function",
                                           "function": {"name": "f", "arguments": "{}"}}]}}]})",
                       ChatRole::assistant, MessageContentType::toolCall, "calling", false, std::nullopt,
                       false},
        CompletionCase{"empty_choices", R"({"id": "gen-2", "choices": []})", ChatRole::assistant,
                       MessageContentType::text, "", true,
                       QStringLiteral("No choices in completion response"), false},
        CompletionCase{"error_object_only",
                       R"({"error": {"code": 402, "message": "Insufficient credits"}, "user_id": "u"})",
                       ChatRole::assistant, MessageContentType::text, "", true,
                       QStringLiteral("Insufficient credits"), false},
        CompletionCase{"error_without_message", R"({"error": {"code": 500}})", ChatRole::assistant,
                       MessageContentType::text, "", true,
                       QStringLiteral("No choices in completion response"), false}),
    fixtures::rowName<::testing::TestParamInfo<CompletionCase>>);

// A plain TEST may reuse the fixture's name because the parameterised tests are registered under
// the prefix "Cases/".
TEST(UnifiedChatMessageModelFromCompletion, CarriesModelUsageAndAnswerFacts) {
    const auto response = OpenRouterCompletionResponseModel::fromJson(parse(R"({
        "id": "gen-7", "created": 1741356309, "model": "openai/gpt-5-mini", "system_fingerprint": "fp_1",
        "choices": [{"finish_reason": "stop", "message": {"role": "assistant", "content": "Hi"}}],
        "usage": {"prompt_tokens": 10, "completion_tokens": 2, "total_tokens": 12}})"));
    const UnifiedChatMessageModel message =
        UnifiedChatMessageModel::fromCompletionResponse(response, "chat-1");
    EXPECT_EQ(message.modelUsed, QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(message.finishReason, QStringLiteral("stop"));
    EXPECT_EQ(message.usage,
              (OpenRouterUsageModel{.promptTokens = 10, .completionTokens = 2, .totalTokens = 12}));
    QJsonObject metadata;
    metadata.insert(u"conversation_id", "chat-1");
    metadata.insert(u"response_id", "gen-7");
    metadata.insert(u"created", 1741356309);
    metadata.insert(u"system_fingerprint", "fp_1");
    // The whole object is compared, so an extra key fails as much as a missing one. Model, finish
    // reason and usage have fields of their own and must not be repeated here.
    EXPECT_EQ(message.metadata, metadata);
}

TEST(UnifiedChatMessageModelFromCompletion, FailureMetadataNamesTheResponseEvenWithoutId) {
    // A default-built response has no choices and so takes the failure path, without any JSON
    // being read.
    const UnifiedChatMessageModel message =
        UnifiedChatMessageModel::fromCompletionResponse(OpenRouterCompletionResponseModel{}, "chat-1");
    ASSERT_TRUE(message.metadata);
    // QJsonObject::keys() returns the keys sorted, hence the alphabetical order. An absent
    // fingerprint drops its key, while an absent response id keeps its key with a null value.
    EXPECT_EQ(message.metadata->keys(), (QStringList{"conversation_id", "created", "response_id"}));
    EXPECT_TRUE(message.metadata->value(u"response_id").isNull());
}

}  // namespace
