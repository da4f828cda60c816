/*
 * Checks how the OpenRouter message, request and response records turn into JSON and back, with
 * literal JSON as the incoming or expected text. The writing tests build records in code and
 * compare toJson() with an expected object, where key order does not matter but array order does.
 * The reading tests pass parsed text to fromJson() and look at single fields, and two of them also
 * write the record and read it again to see that nothing is lost. Input of the wrong shape must
 * end in JsonReadError, while an answer that can be read but holds an error or no choices is
 * reported by failureMessage().
 */
#include "data/models/open_router_completion_request_model.h"
#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_message_model.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using fixtures::parse;

// Defaults stand in for absent keys only. A key that is present with the wrong kind of value must
// fail, even when leaving it out would have been fine.
TEST(OpenRouterImageContentModel, ReadsDefaultsAndWritesAllThreeValues) {
    const auto part =
        OpenRouterImageContentModel::fromJson(parse(R"({"image_url": {"url": "https://x/a.png"}})"));
    // The input has no "type" and no "detail", so both values come from the record's defaults, and
    // toJson() below must write them out.
    EXPECT_EQ(part.type, QStringLiteral("image_url"));
    EXPECT_EQ(part.imageUrl.detail, QStringLiteral("auto"));
    EXPECT_EQ(part.toJson(),
              parse(R"({"type": "image_url", "image_url": {"url": "https://x/a.png", "detail": "auto"}})"));

    // The "image_url" object has no default, so a part that names only its type cannot be read.
    EXPECT_THROW(OpenRouterImageContentModel::fromJson(parse(R"({"type": "image_url"})")), JsonReadError);
    EXPECT_THROW(OpenRouterImageContentModel::fromJson(parse(R"({"image_url": {"url": 1}})")), JsonReadError);
    // "type" may be left out, as above, but the number 2 is not replaced by the default.
    EXPECT_THROW(OpenRouterImageContentModel::fromJson(parse(R"({"type": 2, "image_url": {"url": "u"}})")),
                 JsonReadError);
    EXPECT_THROW(
        OpenRouterImageContentModel::fromJson(parse(R"({"image_url": {"url": "u", "detail": false}})")),
        JsonReadError);
}

TEST(OpenRouterMessageModel, WritesTextNullAndPartLists) {
    EXPECT_EQ(OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::developer, "Be brief").toJson(),
              parse(R"({"role": "developer", "content": "Be brief"})"));
    // A message made with a role alone has no content. The key must still be written, as an
    // explicit null.
    EXPECT_EQ(OpenRouterMessageModel{.role = OpenRouterMessageRoleEnum::assistant}.toJson(),
              parse(R"({"role": "assistant", "content": null})"));

    // A part can be a text record, an image record or a plain JSON object. The object must come
    // out as it went in, which lets a message carry kinds without a record of their own here, such
    // as "file".
    const OpenRouterMessageModel parts = OpenRouterMessageModel::fromParts(
        OpenRouterMessageRoleEnum::user,
        {OpenRouterTextContentModel{.text = "Look"},
         OpenRouterImageContentModel{.imageUrl = {.url = "data:image/png;base64,AA=="}},
         parse(
             R"({"type": "file", "file": {"filename": "a.pdf", "file_data": "data:application/pdf;base64,AA=="}})")});
    // The parts keep their order in the array, and the image part gains the default "detail" that
    // was not set above.
    EXPECT_EQ(parts.toJson(), parse(R"({"role": "user", "content": [
        {"type": "text", "text": "Look"},
        {"type": "image_url", "image_url": {"url": "data:image/png;base64,AA==", "detail": "auto"}},
        {"type": "file", "file": {"filename": "a.pdf", "file_data": "data:application/pdf;base64,AA=="}}]})"));
}

// Two messages are equal only if role and content both match. The same two parts in swapped order
// make a different message, since order is part of what the model is told.
TEST(OpenRouterMessageModel, EqualityFollowsPartOrder) {
    const OpenRouterContentPart text = OpenRouterTextContentModel{.text = "a"};
    const OpenRouterContentPart image = OpenRouterImageContentModel{.imageUrl = {.url = "u"}};
    const auto user = OpenRouterMessageRoleEnum::user;
    EXPECT_EQ(OpenRouterMessageModel::fromParts(user, {text, image}),
              OpenRouterMessageModel::fromParts(user, {text, image}));
    EXPECT_NE(OpenRouterMessageModel::fromParts(user, {text, image}),
              OpenRouterMessageModel::fromParts(user, {image, text}));
    // The text is the same on both sides, so only the role can make these differ.
    EXPECT_NE(OpenRouterMessageModel::fromText(user, "a"),
              OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::system, "a"));
}

// Settings that were not given are still written, as null, so the number of keys does not depend
// on which fields a caller fills in.
TEST(OpenRouterCompletionRequestModel, WritesAllKeysInTheGatewaysSnakeCase) {
    const OpenRouterCompletionRequestModel request{
        .model = "openai/gpt-5-mini:online",
        .messages = {OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, "Hi")},
        .temperature = 0.7,
        .topP = 0.9,
        .presencePenalty = 0.5,
    };
    const QJsonObject json = request.toJson();
    // Of these 22 keys, 21 are checked by name below: seven one at a time and fourteen in the
    // loop. A field added to or taken from the JSON changes this count.
    EXPECT_EQ(json.size(), 22);
    // Neither max_tokens nor stream is set in the request above, so 1000 and false are the
    // record's defaults.
    EXPECT_EQ(json.value(u"max_tokens"), QJsonValue(1000));
    EXPECT_EQ(json.value(u"stream"), QJsonValue(false));
    EXPECT_EQ(json.value(u"temperature"), QJsonValue(0.7));
    EXPECT_EQ(json.value(u"top_p"), QJsonValue(0.9));
    EXPECT_EQ(json.value(u"presence_penalty"), QJsonValue(0.5));
    // isNull() is false for a missing key, which QJsonObject::value() returns as undefined. This
    // therefore proves that the key is there and holds null.
    EXPECT_TRUE(json.value(u"frequency_penalty").isNull());
    for (const char16_t* key :
         {u"models", u"provider", u"reasoning", u"usage", u"transforms", u"seed", u"top_k",
          u"repetition_penalty", u"top_logprobs", u"min_p", u"top_a", u"user", u"tools", u"tool_choice"}) {
        // Stops at the first missing key and prints its name, so that it is not mistaken for a key
        // with a wrong value.
        ASSERT_TRUE(json.contains(QStringView(key))) << QString::fromUtf16(key).toStdString();
        EXPECT_TRUE(json.value(QStringView(key)).isNull());
    }
    // The C++ field names must not appear beside the snake_case keys. frequencyPenalty is in the
    // list although it is unset, because unset fields are written too.
    for (const char16_t* camel : {u"maxTokens", u"topP", u"frequencyPenalty", u"presencePenalty"}) {
        EXPECT_FALSE(json.contains(QStringView(camel)));
    }
    EXPECT_EQ(json.value(u"messages"), (QJsonArray{parse(R"({"role": "user", "content": "Hi"})")}));
}

TEST(OpenRouterCompletionResponseModel, ReadsTheGatewaysAnswer) {
    // Shape of a real non-streaming answer with a generated image and usage.
    const auto response = OpenRouterCompletionResponseModel::fromJson(parse(R"({
        "id": "gen-123", "provider": "Google", "model": "google/gemini-2.5-flash-image", "object": "chat.completion",
        "created": 1741356309.75, "system_fingerprint": "fp_9",
        "choices": [{"logprobs": null, "finish_reason": "stop", "native_finish_reason": "STOP", "index": 0,
                     "message": {"role": "assistant", "content": "Here it is", "refusal": null,
                                 "images": [{"type": "image_url", "image_url": {"url": "data:image/png;base64,iVBO"}}]}}],
        "usage": {"prompt_tokens": 8, "completion_tokens": 1290, "total_tokens": 1298}})"));
    EXPECT_EQ(response.id, QStringLiteral("gen-123"));
    // The answer holds 1741356309.75. The fraction is cut off, not rounded, as rounding would give
    // 1741356310.
    EXPECT_EQ(response.created, 1741356309);
    EXPECT_EQ(response.systemFingerprint, QStringLiteral("fp_9"));
    // The outer parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(response.usage,
              (OpenRouterUsageModel{.promptTokens = 8, .completionTokens = 1290, .totalTokens = 1298}));
    // ASSERT is used where the next lines look inside the value, because going on without it would
    // read an empty optional or list.
    ASSERT_TRUE(response.choices);
    ASSERT_EQ(response.choices->size(), 1);
    const OpenRouterCompletionChoiceModel& choice = response.choices->first();
    EXPECT_EQ(choice.finishReason, QStringLiteral("stop"));
    EXPECT_EQ(choice.nativeFinishReason, QStringLiteral("STOP"));
    EXPECT_EQ(choice.index, 0);
    // A JSON null reads as no value, the same as an absent key.
    EXPECT_FALSE(choice.logprobs);
    ASSERT_TRUE(choice.message);
    // The expected image sets only the URL, so its other fields are compared at their defaults,
    // which match what the answer spells out or leaves out.
    EXPECT_EQ(choice.message->images,
              QList{OpenRouterImageModel{.imageUrl = {.url = "data:image/png;base64,iVBO"}}});
    EXPECT_FALSE(response.failureMessage());
    EXPECT_EQ(OpenRouterCompletionResponseModel::fromJson(response.toJson()), response);
}

// This answer has no id, model or usage, so it also shows that those top-level keys may be absent.
TEST(OpenRouterCompletionResponseModel, ReadsToolCallsAndLogprobs) {
    const auto response = OpenRouterCompletionResponseModel::fromJson(parse(R"({"choices": [{
        "message": {"role": "assistant", "content": null,
                    "tool_calls": [{"id": "call_1", "type": "function",
                                    "function": {"name": "get_weather", "arguments": "{\"city\":\"Oslo\"}"}}]},
        "logprobs": {"tokens": ["a"], "token_logprobs": [-0.5], "top_logprobs": [{"a": -0.5}], "text_offset": [0]}}]})"));
    const OpenRouterCompletionChoiceModel& choice = response.choices->first();
    EXPECT_FALSE(choice.message->content);
    // The arguments are JSON inside a JSON string. Reading removes the outer escapes, so \"
    // becomes a plain quote, but the result stays text and is not parsed into an object.
    const OpenRouterToolCallModel call{
        .id = "call_1",
        .type = "function",
        .function = {.name = "get_weather", .arguments = R"({"city":"Oslo"})"}};
    EXPECT_EQ(choice.message->toolCalls, QList{call});
    ASSERT_TRUE(choice.logprobs);
    EXPECT_EQ(choice.logprobs->tokenLogprobs, QList<double>{-0.5});
    // One map for each token position, from candidate text to its log probability. Here there is
    // one position with the single candidate "a" at -0.5.
    EXPECT_EQ(choice.logprobs->topLogprobs, (QList<QMap<QString, double>>{{{"a", -0.5}}}));
    EXPECT_EQ(choice.logprobs->textOffset, QList<qint64>{0});
    EXPECT_EQ(OpenRouterCompletionResponseModel::fromJson(fixtures::reparsed(response.toJson())), response);
}

// Reading takes both spellings of a key, while the request test above allows only snake_case in
// what is written.
TEST(OpenRouterCompletionResponseModel, AcceptsCamelCaseKeysToo) {
    const auto response = OpenRouterCompletionResponseModel::fromJson(parse(R"({"systemFingerprint": "fp",
        "choices": [{"finishReason": "length", "message": {"role": "assistant", "toolCalls": []}}],
        "usage": {"promptTokens": 1, "completionTokens": 2, "totalTokens": 3}})"));
    EXPECT_EQ(response.systemFingerprint, QStringLiteral("fp"));
    EXPECT_EQ(response.choices->first().finishReason, QStringLiteral("length"));
    EXPECT_EQ(response.choices->first().message->toolCalls, QList<OpenRouterToolCallModel>());
    EXPECT_EQ(response.usage->totalTokens, 3);
}

// These answers are all readable, so fromJson() must not throw. The failure shows only when
// failureMessage() is asked.
TEST(OpenRouterCompletionResponseModel, NoChoicesOrAnErrorObjectIsAFailure) {
    const auto absent = OpenRouterCompletionResponseModel::fromJson(parse(R"({"id": "gen"})"));
    EXPECT_FALSE(absent.choices);
    EXPECT_EQ(absent.failureMessage(), QStringLiteral("No choices in completion response"));

    const auto empty = OpenRouterCompletionResponseModel::fromJson(parse(R"({"choices": []})"));
    // An empty list is kept apart from an absent one, which has no value at all. Both give the
    // same failure message.
    EXPECT_EQ(empty.choices, QList<OpenRouterCompletionChoiceModel>());
    EXPECT_EQ(empty.failureMessage(), QStringLiteral("No choices in completion response"));

    const auto error = OpenRouterCompletionResponseModel::fromJson(parse(
        R"({"error": {"code": 429, "message": "Rate limit exceeded", "metadata": {"provider_name": "X"}}})"));
    ASSERT_TRUE(error.error);
    EXPECT_EQ(error.error->code, 429);
    EXPECT_EQ(error.error->metadata, (QJsonObject{{"provider_name", "X"}}));
    // This answer has no choices either, so the error's own message must win over the text about
    // missing choices.
    EXPECT_EQ(error.failureMessage(), QStringLiteral("Rate limit exceeded"));

    // The error may also be a bare string in place of an object, and that string then becomes the
    // message.
    const auto textError = OpenRouterCompletionResponseModel::fromJson(parse(R"({"error": "Invalid key"})"));
    EXPECT_EQ(textError.failureMessage(), QStringLiteral("Invalid key"));
}

struct BadResponseCase {
    const char* name;
    // Answer text that is valid JSON but has the wrong shape for the record.
    const char* answer;
};

class OpenRouterCompletionResponseBad : public ::testing::TestWithParam<BadResponseCase> {};

TEST_P(OpenRouterCompletionResponseBad, FailsToRead) {
    EXPECT_THROW(OpenRouterCompletionResponseModel::fromJson(parse(GetParam().answer)), JsonReadError);
}

// The first four rows leave out a key that is required once its parent object is there, such as
// the role of a message. The other four give a value of the wrong kind. The last one shows that
// the text "8" is not converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRouterCompletionResponseBad,
    ::testing::Values(
        BadResponseCase{"message_without_role", R"({"choices": [{"message": {"content": "x"}}]})"},
        BadResponseCase{"image_without_image_url",
                        R"({"choices": [{"message": {"role": "assistant", "images": [{"url": "u"}]}}]})"},
        BadResponseCase{
            "tool_call_without_function",
            R"({"choices": [{"message": {"role": "assistant", "tool_calls": [{"id": "1", "type": "f"}]}}]})"},
        BadResponseCase{"function_without_arguments",
                        R"({"choices": [{"message": {"role": "assistant",
                            "tool_calls": [{"id": "1", "type": "f", "function": {"name": "n"}}]}}]})"},
        BadResponseCase{"model_as_number", R"({"model": 4})"},
        BadResponseCase{"choices_as_object", R"({"choices": {}})"},
        BadResponseCase{"choice_as_text", R"({"choices": ["stop"]})"},
        BadResponseCase{"usage_count_as_text", R"({"usage": {"prompt_tokens": "8"}})"}),
    fixtures::rowName<::testing::TestParamInfo<BadResponseCase>>);

}  // namespace
