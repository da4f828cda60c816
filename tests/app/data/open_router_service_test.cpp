/*
 * Runs the OpenRouter client against a local gateway that records requests and plays scripted
 * replies. A test scripts the gateway, builds a service from settings pointing at it, waits for
 * the coroutine, then compares the result and the recorded request. Three tables carry most of the
 * cases: request bodies, failing completions and failing lists. A failed completion surfaces as an
 * exception whose message is compared, while a failed list call yields an empty list. Settings go
 * into the service's constructor, so a case has to change them before the service is built.
 */
#include "data/services/open_router_service.h"

#include "app/data/gateway_test_support.h"
#include "data/models/open_router_image_content_model.h"
#include "data/models/open_router_text_content_model.h"

#include "platform/http/http_format.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using gateway_test::failureOf;
using gateway_test::settingsFor;
using gateway_test::user;

// EXPECT is used because the ASSERT macros need a function returning void. A slip in a row's
// expected JSON is thus reported with its text, and not only as a mismatch against the empty
// object that a failed parse gives.
QJsonObject parseObject(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Uses the message type's own toJson, so a comparison with this array shows that the messages were
// sent complete and in order; it does not pin down their JSON form.
QJsonArray messagesJson(const QList<OpenRouterMessageModel>& messages) {
    QJsonArray array;
    for (const OpenRouterMessageModel& message : messages) {
        array.append(message.toJson());
    }
    return array;
}

// Builds the part as plain JSON, since a content part may be a raw object as well as one of the
// typed models.
QJsonObject filePart(const QJsonObject& file) {
    return {{QStringLiteral("type"), QStringLiteral("file")}, {QStringLiteral("file"), file}};
}

OpenRouterMessageModel withParts(QList<OpenRouterContentPart> parts) {
    return OpenRouterMessageModel::fromParts(OpenRouterMessageRoleEnum::user, std::move(parts));
}

// The file comes second, after a text part, so finding a PDF takes more than a look at the first
// part of a message.
OpenRouterMessageModel withFile(const QJsonObject& file) {
    return withParts({OpenRouterTextContentModel{.text = QStringLiteral("Summarise this")}, filePart(file)});
}

// Only the file name marks this as a PDF: the data URL declares a general binary type. The
// capitals make the row depend on the name being matched without regard to case.
const QJsonObject kPdfByName{
    {QStringLiteral("filename"), QStringLiteral("REPORT.PDF")},
    {QStringLiteral("file_data"), QStringLiteral("data:application/octet-stream;base64,AA==")}};

// ---- Request bodies -------------------------------------------------------------------------------------

struct BodyCase {
    // Also becomes the end of the test's name through the lambda closing the table, so it must be
    // unique and made of letters, digits and underscores only.
    const char* name;
    // Supplies the web search prompt and is not added to the conversation that is sent. With
    // search on, an absent message gives a null prompt, and a message made of parts gives the list
    // of its parts.
    std::optional<OpenRouterMessageModel> currentMessage;
    QList<OpenRouterMessageModel> messages;
    QString modelId;
    // Fields left out here are as telling as those set: some are filled with defaults in the body
    // and others are missing from it.
    OpenRouterCompletionOptions options;
    // The body the gateway must receive, "messages" aside: those must be the messages as given.
    const char* expectedBody;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BodyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const BodyCase& row, std::ostream* stream) {
    *stream << row.name;
}

// GoogleTest builds a new fixture for each row, so a row starts with its own gateway and no
// recorded requests.
class CompletionBody : public ::testing::TestWithParam<BodyCase> {
protected:
    LocalGateway gateway;
};

// Compares the whole remaining object after the messages are taken out, so an extra key fails a
// row just as a missing or wrong one does.
TEST_P(CompletionBody, IsExactlyTheDocumentedRequest) {
    const BodyCase& row = GetParam();
    OpenRouterService service(settingsFor(gateway));

    const OpenRouterCompletionResponseModel response =
        awaitTask(service.sendMessage(row.currentMessage, row.messages, row.modelId, row.options));

    // Has to be an ASSERT, because first() on the next line needs a non-empty list. It also
    // catches a request sent twice.
    ASSERT_EQ(gateway.completionBodies().size(), 1);
    QJsonObject body = gateway.completionBodies().first();
    // take() returns the messages and removes them from the body, which leaves exactly what
    // expectedBody describes. A body without messages gives an empty array here and fails the
    // comparison.
    EXPECT_EQ(body.take(QStringLiteral("messages")).toArray(), messagesJson(row.messages));
    EXPECT_EQ(body, parseObject(row.expectedBody))
        << QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    // No reply was scripted, so this relies on the gateway answering with a completion of its own
    // accord.
    ASSERT_TRUE(response.choices && !response.choices->isEmpty());
}

// The one-message conversation shared by rows whose point lies elsewhere. Its text "Hello" is what
// shows up as the search prompt when its first message is passed as the current one.
const QList<OpenRouterMessageModel> kHello = {user(QStringLiteral("Hello"))};

// Unset token limit and temperature go out as 1000 and 0.7, while other unset sampling options are
// absent. Search appends ":online" once and adds the "web" plugin, with 10 results unless given.
// The PDF plugin appears for a file part with a .pdf name in any case, a lower-case
// application/pdf data URL, or an address such as "annual-pdf/2024"; it looks at earlier messages
// too, but not at image parts. Plugins form a JSON array, so their order counts: search first,
// then the parser.
INSTANTIATE_TEST_SUITE_P(
    OpenRouterService, CompletionBody,
    ::testing::Values(
        BodyCase{
            "defaults_only",
            std::nullopt,
            kHello,
            QStringLiteral("openai/gpt-5-mini"),
            {},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7})"},
        BodyCase{"parameters_given",
                 std::nullopt,
                 kHello,
                 QStringLiteral("anthropic/claude-sonnet-4"),
                 {.frequencyPenalty = 0.5, .presencePenalty = -0.25, .temperature = 1.2, .topP = 0.9},
                 R"({"model": "anthropic/claude-sonnet-4", "stream": false, "max_tokens": 1000,
                     "temperature": 1.2, "top_p": 0.9, "frequency_penalty": 0.5, "presence_penalty": -0.25})"},
        BodyCase{
            "web_search_results_ignored_when_search_is_off",
            kHello.first(),
            kHello,
            QStringLiteral("openai/gpt-5-mini"),
            {.webSearchResults = 3},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7})"},
        BodyCase{
            "web_search_with_default_results",
            user(QStringLiteral("What happened today?")),
            {user(QStringLiteral("What happened today?"))},
            QStringLiteral("openai/gpt-5-mini"),
            {.enableWebSearch = true},
            R"({"model": "openai/gpt-5-mini:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 10, "search_prompt": "What happened today?"}]})"},
        BodyCase{
            "web_search_with_results_given",
            kHello.first(),
            kHello,
            QStringLiteral("openai/gpt-5-mini"),
            {.enableWebSearch = true, .webSearchResults = 3},
            R"({"model": "openai/gpt-5-mini:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 3, "search_prompt": "Hello"}]})"},
        BodyCase{
            "web_search_without_current_message",
            std::nullopt,
            kHello,
            QStringLiteral("openai/gpt-5-mini"),
            {.enableWebSearch = true},
            R"({"model": "openai/gpt-5-mini:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 10, "search_prompt": null}]})"},
        BodyCase{
            "web_search_on_an_online_model_adds_no_second_suffix",
            kHello.first(),
            kHello,
            QStringLiteral("perplexity/sonar:online"),
            {.enableWebSearch = true},
            R"({"model": "perplexity/sonar:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 10, "search_prompt": "Hello"}]})"},
        BodyCase{
            "web_search_prompt_of_parts",
            withParts({OpenRouterTextContentModel{.text = QStringLiteral("What is this?")},
                       OpenRouterImageContentModel{
                           .imageUrl = {.url = QStringLiteral("https://img.test/a.png")}}}),
            kHello,
            QStringLiteral("openai/gpt-5-mini"),
            {.enableWebSearch = true},
            R"({"model": "openai/gpt-5-mini:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 10, "search_prompt": [
                         {"type": "text", "text": "What is this?"},
                         {"type": "image_url", "image_url": {"url": "https://img.test/a.png", "detail": "auto"}}]}]})"},
        BodyCase{"pdf_by_file_name_in_capitals",
                 std::nullopt,
                 {withFile(kPdfByName)},
                 QStringLiteral("openai/gpt-5-mini"),
                 {},
                 R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "file-parser", "pdf": {"engine": "pdf-text"}}]})"},
        BodyCase{"pdf_by_data_url",
                 std::nullopt,
                 {withFile({{QStringLiteral("filename"), QStringLiteral("scan")},
                            {QStringLiteral("file_data"),
                             QStringLiteral("data:application/pdf;base64,JVBERi0=")}})},
                 QStringLiteral("openai/gpt-5-mini"),
                 {},
                 R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "file-parser", "pdf": {"engine": "pdf-text"}}]})"},
        BodyCase{"pdf_by_url",
                 std::nullopt,
                 {withFile({{QStringLiteral("url"), QStringLiteral("https://files.test/annual-pdf/2024")}})},
                 QStringLiteral("openai/gpt-5-mini"),
                 {},
                 R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "file-parser", "pdf": {"engine": "pdf-text"}}]})"},
        BodyCase{
            "pdf_in_an_earlier_message",
            std::nullopt,
            {withFile(kPdfByName),
             OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::assistant, QStringLiteral("Done.")),
             user(QStringLiteral("And the second page?"))},
            QStringLiteral("openai/gpt-5-mini"),
            {},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "file-parser", "pdf": {"engine": "pdf-text"}}]})"},
        BodyCase{
            "pdf_data_url_is_matched_case_sensitively",
            std::nullopt,
            {withFile({{QStringLiteral("filename"), QStringLiteral("scan")},
                       {QStringLiteral("file_data"),
                        QStringLiteral("data:APPLICATION/PDF;base64,JVBERi0=")}})},
            QStringLiteral("openai/gpt-5-mini"),
            {},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7})"},
        BodyCase{
            "text_file_is_no_pdf",
            std::nullopt,
            {withFile({{QStringLiteral("filename"), QStringLiteral("notes.txt")},
                       {QStringLiteral("file_data"), QStringLiteral("data:text/plain;base64,aGk=")}})},
            QStringLiteral("openai/gpt-5-mini"),
            {},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7})"},
        BodyCase{
            "image_part_with_a_pdf_address_is_no_pdf",
            std::nullopt,
            {withParts(
                {OpenRouterImageContentModel{.imageUrl = {.url = QStringLiteral("https://x.test/a.pdf")}},
                 QJsonObject{
                     {QStringLiteral("type"), QStringLiteral("image_url")},
                     {QStringLiteral("image_url"),
                      QJsonObject{{QStringLiteral("url"), QStringLiteral("https://x.test/b.pdf")}}}}})},
            QStringLiteral("openai/gpt-5-mini"),
            {},
            R"({"model": "openai/gpt-5-mini", "stream": false, "max_tokens": 1000, "temperature": 0.7})"},
        BodyCase{
            "web_search_and_pdf_in_that_order",
            kHello.first(),
            {withFile(kPdfByName)},
            QStringLiteral("openai/gpt-5-mini"),
            {.enableWebSearch = true},
            R"({"model": "openai/gpt-5-mini:online", "stream": false, "max_tokens": 1000, "temperature": 0.7,
                     "plugins": [{"id": "web", "max_results": 10, "search_prompt": "Hello"},
                                 {"id": "file-parser", "pdf": {"engine": "pdf-text"}}]})"},
        BodyCase{"imagine",
                 std::nullopt,
                 kHello,
                 QStringLiteral("google/gemini-2.5-flash-image"),
                 {.enableImageGeneration = true, .temperature = 0.7},
                 R"({"model": "google/gemini-2.5-flash-image", "stream": false, "max_tokens": 1000,
                     "temperature": 0.7, "modalities": ["image", "text"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway belongs to the fixture and the services are local to the test bodies, so a service
// is gone before the gateway it talks to.
class OpenRouterServiceTest : public ::testing::Test {
protected:
    LocalGateway gateway;
};

// Needs no look at the answer: awaiting the call guarantees that the request has been recorded
// before lastRequest() is read.
TEST_F(OpenRouterServiceTest, CompletionGoesToTheGatewayWithItsHeaders) {
    OpenRouterService service(settingsFor(gateway));

    awaitTask(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    const RecordedRequest request = gateway.lastRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/chat/completions"));
    EXPECT_EQ(request.headers.value(QStringLiteral("authorization")),
              QLatin1String("Bearer ") + gateway.apiKey());
    EXPECT_EQ(request.headers.value(QStringLiteral("x-title")), QStringLiteral("Quillox"));
    EXPECT_EQ(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    // Presence is what is asked, so a header sent with an empty value would fail here as well.
    EXPECT_FALSE(request.headers.contains(QStringLiteral("http-referer")));
    EXPECT_FALSE(request.headers.contains(QStringLiteral("cookie")));
}

// The prefix is added only when the key lacks it: a key given as "Bearer abc" goes out as "Bearer
// abc", not as "Bearer Bearer abc".
TEST_F(OpenRouterServiceTest, KeyThatAlreadyNamesBearerIsSentAsItIs) {
    OpenRouterService service(settingsFor(gateway.baseUrl(), QLatin1String("Bearer ") + gateway.apiKey()));

    awaitTask(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    EXPECT_EQ(gateway.lastRequest().headers.value(QStringLiteral("authorization")),
              QLatin1String("Bearer ") + gateway.apiKey());
}

// ---- Answers --------------------------------------------------------------------------------------------

TEST_F(OpenRouterServiceTest, ReadsTheAnswer) {
    // The reply must be scripted before the message is sent, as the gateway answers as soon as the
    // request arrives.
    gateway.setCompletionReplies(
        {ScriptedReply::json(LocalGateway::completion(QStringLiteral("Hi there, friend")))});
    OpenRouterService service(settingsFor(gateway));

    const OpenRouterCompletionResponseModel response =
        awaitTask(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    // ASSERT guards the steps that are dereferenced further down; plain field comparisons use
    // EXPECT, so one run reports all of those that differ.
    ASSERT_TRUE(response.choices.has_value());
    ASSERT_EQ(response.choices->size(), 1);
    const OpenRouterCompletionChoiceModel& choice = response.choices->first();
    ASSERT_TRUE(choice.message.has_value());
    EXPECT_EQ(choice.message->role, QStringLiteral("assistant"));
    EXPECT_EQ(choice.message->content, QStringLiteral("Hi there, friend"));
    EXPECT_EQ(choice.finishReason, QStringLiteral("stop"));
    EXPECT_EQ(response.model, QStringLiteral("openai/gpt-5-mini"));
    ASSERT_TRUE(response.usage.has_value());
    // The three counts differ from one another (12, 3 and 15), so reading one field into another's
    // place would show.
    EXPECT_EQ(response.usage->promptTokens, 12);
    EXPECT_EQ(response.usage->completionTokens, 3);
    EXPECT_EQ(response.usage->totalTokens, 15);
    // A proper answer carries no failure message. The opposite case, a successful status with only
    // an error inside, has its own test below.
    EXPECT_FALSE(response.failureMessage().has_value());
}

// No reply is scripted here: the gateway itself answers this request with its tiny PNG as the
// generated image.
TEST_F(OpenRouterServiceTest, ReadsGeneratedImagesInImagineMode) {
    OpenRouterService service(settingsFor(gateway));

    const OpenRouterCompletionResponseModel response = awaitTask(service.sendMessage(
        std::nullopt, {user(QStringLiteral("A red fox"))}, QStringLiteral("google/gemini-2.5-flash-image"),
        {.enableImageGeneration = true}));

    ASSERT_TRUE(response.choices && response.choices->size() == 1);
    // A reference into response, which is a named local and so outlives the checks below. Calling
    // awaitTask inside this expression would leave it dangling.
    const auto& images = response.choices->first().message->images;
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 1);
    EXPECT_EQ(images->first().imageUrl.url, LocalGateway::tinyPngDataUrl());
}

// Covers an answer that asks for a function to be called and has no text of its own.
TEST_F(OpenRouterServiceTest, ReadsToolCalls) {
    gateway.setCompletionReplies({ScriptedReply::json(LocalGateway::toolCallCompletion(
        QStringLiteral("get_weather"), QJsonObject{{QStringLiteral("city"), QStringLiteral("Oslo")}}))});
    OpenRouterService service(settingsFor(gateway));

    const OpenRouterCompletionResponseModel response =
        awaitTask(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    ASSERT_TRUE(response.choices && response.choices->size() == 1);
    const OpenRouterCompletionChoiceModel& choice = response.choices->first();
    EXPECT_EQ(choice.finishReason, QStringLiteral("tool_calls"));
    // The missing text stays an empty optional, which keeps it apart from an answer whose text is
    // an empty string.
    EXPECT_FALSE(choice.message->content.has_value());
    ASSERT_TRUE(choice.message->toolCalls && choice.message->toolCalls->size() == 1);
    const OpenRouterToolCallModel& call = choice.message->toolCalls->first();
    EXPECT_EQ(call.id, QStringLiteral("call_local_1"));
    EXPECT_EQ(call.function.name, QStringLiteral("get_weather"));
    // The arguments stay the JSON text the gateway sent; turning them into an object is left to
    // the caller.
    EXPECT_EQ(call.function.arguments, QStringLiteral(R"({"city":"Oslo"})"));
}

// The HTTP status decides whether sendMessage throws. An error object under a successful status
// comes back as a normal response without choices, and the caller has to ask failureMessage(); the
// same kind of object under status 502 is thrown, as the failure table shows.
TEST_F(OpenRouterServiceTest, SuccessfulAnswerHoldingOnlyAnErrorReadsAsAnAnswerWithoutChoices) {
    gateway.setCompletionReplies(
        {ScriptedReply::json(LocalGateway::errorObject(502, QStringLiteral("Provider returned error")))});
    OpenRouterService service(settingsFor(gateway));

    const OpenRouterCompletionResponseModel response =
        awaitTask(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    EXPECT_FALSE(response.choices.has_value());
    EXPECT_EQ(response.failureMessage(), QStringLiteral("Provider returned error"));
}

// ---- Failures -------------------------------------------------------------------------------------------

struct FailureCase {
    // Serves as the end of the test's name, under the same rules as in BodyCase.
    const char* name;
    // Receives both the gateway and the settings by reference, so a row can script a reply, change
    // how the service connects, or do both. It runs before the service exists.
    std::function<void(LocalGateway&, OpenRouterServiceSettings&)> arrange;
    // "%HOST%" stands for the gateway's host and port.
    const char* message;
    // Whether `message` is only the start of the message.
    bool prefixOnly = false;
    // False for rows in which nothing may arrive at the gateway: the key is missing, or the
    // address points to another port.
    bool reachesGateway = true;
};

void PrintTo(const FailureCase& row, std::ostream* stream) {
    *stream << row.name;
}

class CompletionFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    LocalGateway gateway;
};

// Expects one exception message per row. arrange comes first because both the expected text and
// the service are derived from the settings it may change.
TEST_P(CompletionFailure, IsReportedWithItsMessage) {
    const FailureCase& row = GetParam();
    OpenRouterServiceSettings settings = settingsFor(gateway);
    row.arrange(gateway, settings);
    // Reads the host from the settings after arrange, so a row that swaps the base URL expects the
    // new address in its message.
    const QString expected =
        QString::fromUtf8(row.message).replace(QStringLiteral("%HOST%"), HttpFormat::host(settings.baseUrl));
    OpenRouterService service(settings);

    // Here failureOf gives the message of the exception that ended the task, or nothing when the
    // task succeeded, which the ASSERT below turns into a failure of the row.
    const std::optional<QString> message =
        failureOf(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    ASSERT_TRUE(message.has_value());
    if (row.prefixOnly) {
        EXPECT_TRUE(message->startsWith(expected)) << message->toStdString();
    } else {
        EXPECT_EQ(*message, expected);
    }
    // Checks both directions: a row that should reach the gateway fails if nothing arrived, and a
    // row that should not fails if anything did.
    EXPECT_EQ(gateway.requests().isEmpty(), !row.reachesGateway);
    // The key travels in the Authorization header; no failure message may repeat it.
    EXPECT_FALSE(message->contains(gateway.apiKey()));
}

// One reply is enough, as each row sends a single message. It is taken by value and moved on, so
// callers can pass a temporary.
void scriptReply(LocalGateway& gateway, ScriptedReply reply) {
    gateway.setCompletionReplies({std::move(reply)});
}

// Answers that start as a completion and go on with blanks, which JSON allows between its tokens, so only
// their size or their length in time tells them apart from a real answer.
ScriptedReply gigabyteAnswer() {
    // Repeats a block of 1 MiB up to 1024 × 1024 × 1024 = 1,073,741,824 bytes. The completion row
    // expects the service to give up at 64 MB, about one sixteenth of that, so the full gigabyte
    // need not be read.
    return ScriptedReply::streamed("{\"id\": \"gen-1\", \"choices\": ", QByteArray(1024 * 1024, ' '),
                                   1024LL * 1024 * 1024);
}

// Sends one blank every 20 ms with no final size. Data keeps arriving, so a limit on silence does
// not end it and neither does the size limit in any reasonable time; only the limit on the total
// duration can.
ScriptedReply endlessAnswer() {
    return ScriptedReply::streamed("{\"id\": \"gen-1\", \"choices\": ", " ", std::nullopt, 20ms);
}

// The start of a message tells where things went wrong. "OpenRouter API error" with a number means
// an error status, "Error:" a successful status whose body could not be used, and "Network error:"
// a request that did not complete. A missing key has a text of its own, since nothing is sent. In
// the rows' trailing flags the first is prefixOnly and the second reachesGateway, so "true, false"
// means a partial comparison and no request.
INSTANTIATE_TEST_SUITE_P(
    OpenRouterService, CompletionFailure,
    ::testing::Values(
        FailureCase{"wrong_key",
                    [](LocalGateway&, OpenRouterServiceSettings& settings) {
                        // No reply is scripted: the gateway compares the key itself and answers
                        // 401, so the request does arrive.
                        settings.apiKey = QStringLiteral("sk-someone-else");
                    },
                    "OpenRouter API error (401): {code: 401, message: User not found.}"},
        FailureCase{"error_object_with_metadata",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // The error object is written out in the message with its nested metadata,
                        // in braces and without quotes. The trailing 502 is the HTTP status, given
                        // separately from the code inside the object.
                        scriptReply(gateway,
                                    ScriptedReply::json(
                                        LocalGateway::errorObject(
                                            502, QStringLiteral("Provider returned error"),
                                            {{QStringLiteral("provider_name"), QStringLiteral("Local")},
                                             {QStringLiteral("raw"), QStringLiteral("upstream down")}}),
                                        502));
                    },
                    "OpenRouter API error (502): {code: 502, message: Provider returned error, metadata: "
                    "{provider_name: Local, raw: upstream down}}"},
        FailureCase{"error_as_text",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // When "error" is plain text and not an object, it follows the status as
                        // it is, without braces.
                        scriptReply(gateway,
                                    ScriptedReply::json(QJsonObject{{QStringLiteral("error"),
                                                                     QStringLiteral("Model is required")}},
                                                        400));
                    },
                    "OpenRouter API error (400): Model is required"},
        FailureCase{"status_without_json_body",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // A body that is not JSON gives nothing to quote, so the message falls
                        // back to the host and the status. The body text itself does not appear.
                        scriptReply(gateway,
                                    ScriptedReply::text(QStringLiteral("upstream unavailable"), 503));
                    },
                    "OpenRouter API error (503): %HOST% answered with status 503 (Service Unavailable)"},
        FailureCase{"status_with_json_body_without_error",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // Valid JSON without an "error" entry ends in the same fallback; the
                        // "detail" text is not picked up.
                        scriptReply(
                            gateway,
                            ScriptedReply::json(
                                QJsonObject{{QStringLiteral("detail"), QStringLiteral("gone")}}, 404));
                    },
                    "OpenRouter API error (404): %HOST% answered with status 404 (Not Found)"},
        FailureCase{"success_with_broken_body",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // Only the fixed start is compared; what follows the colon describes the
                        // particular parse error.
                        scriptReply(gateway, LocalGateway::brokenBody());
                    },
                    "Error: The answer is not valid JSON: ", true},
        FailureCase{"success_with_a_list_body",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // The list [1,2] is valid JSON, so this passes the parser and fails at the
                        // next check, which wants an object at the top.
                        scriptReply(gateway, ScriptedReply::json(QJsonArray{1, 2}));
                    },
                    "Error: The answer is not a JSON object"},
        FailureCase{"answer_message_without_role",
                    [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                        // Qt's JSON values are copies, not views into the answer. After "role" is
                        // removed, each level has to be written back into the one above: message
                        // into choice, choice into choices, choices into answer. Leaving out one
                        // step would send the answer unchanged.
                        QJsonObject answer = LocalGateway::completion(QStringLiteral("Hi"));
                        QJsonArray choices = answer.value(QStringLiteral("choices")).toArray();
                        QJsonObject choice = choices.first().toObject();
                        QJsonObject message = choice.value(QStringLiteral("message")).toObject();
                        message.remove(QStringLiteral("role"));
                        choice.insert(QStringLiteral("message"), message);
                        choices.replace(0, choice);
                        answer.insert(QStringLiteral("choices"), choices);
                        scriptReply(gateway, ScriptedReply::json(answer));
                    },
                    "Error: Missing required key \"role\""},
        FailureCase{"no_connection",
                    [](LocalGateway&, OpenRouterServiceSettings& settings) {
                        // Points at a port where nothing listens. The expected host follows this
                        // new address, and the fixture's own gateway must see no request.
                        settings.baseUrl = QUrl(
                            QStringLiteral("http://127.0.0.1:%1/api/v1").arg(gateway_test::closedPort()));
                    },
                    "Network error: %HOST% refused the connection", false, false},
        FailureCase{"time_out",
                    [](LocalGateway& gateway, OpenRouterServiceSettings& settings) {
                        // The reply is held back for 3 s against a limit of 200 ms, a gap wide
                        // enough to keep a slow machine from turning the row into a success. The
                        // message quotes the limit, so the two numbers have to change together.
                        settings.completionTimeouts.receive = 200ms;
                        scriptReply(gateway, LocalGateway::slow(ScriptedReply::json(LocalGateway::completion(
                                                                    QStringLiteral("Too late"))),
                                                                3s));
                    },
                    "Network error: No answer from %HOST% for 200 ms"},
        FailureCase{
            "answer_of_a_gigabyte",
            [](LocalGateway& gateway, OpenRouterServiceSettings&) { scriptReply(gateway, gigabyteAnswer()); },
            "Network error: The answer from %HOST% is larger than 64 MB"},
        FailureCase{"answer_that_never_ends",
                    [](LocalGateway& gateway, OpenRouterServiceSettings& settings) {
                        // At one blank per 20 ms about 50 of them arrive before this limit of 1 s
                        // strikes. The limit is quoted in the expected message.
                        settings.completionTimeouts.total = 1s;
                        scriptReply(gateway, endlessAnswer());
                    },
                    "Network error: The request to %HOST% did not finish within 1 s"},
        FailureCase{"no_api_key",
                    [](LocalGateway&, OpenRouterServiceSettings& settings) { settings.apiKey.clear(); },
                    "The AI gateway API key is not set, so nothing was sent. Set the environment variable "
                    "QUILLOX_GATEWAY_API_KEY to your key, or add \"gateway_api_key\" to ",
                    true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The same refusal as in the row without a key, but with settings built by AppConfig from an
// environment. It ties the wording to the real names of the variable and the configuration file.
TEST_F(OpenRouterServiceTest, WithoutAKeyTheConfigurationSaysHowToSetIt) {
    QProcessEnvironment environment;
    // The address leads to the live gateway, so a request sent in spite of the missing key would
    // be recorded and caught by the last check.
    environment.insert(QStringLiteral("QUILLOX_GATEWAY_URL"), gateway.baseUrl().toString());
    // Building the service without a key succeeds; the failure comes only when a message is sent.
    OpenRouterService service(OpenRouterServiceSettings::fromConfig(AppConfig::load(environment, QString())));

    const std::optional<QString> message =
        failureOf(service.sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini")));

    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains(QStringLiteral("QUILLOX_GATEWAY_API_KEY"))) << message->toStdString();
    EXPECT_TRUE(message->contains(QStringLiteral("quillox/config.json"))) << message->toStdString();
    EXPECT_TRUE(gateway.requests().isEmpty());
}

// Covers the lifetime rule for callers: a completion still running when its service goes away must
// end with an exception, and must neither hang nor touch the destroyed service.
TEST_F(OpenRouterServiceTest, ServiceDestroyedDuringACompletionEndsItAsANetworkError) {
    gateway.setCompletionReplies(
        {LocalGateway::slow(ScriptedReply::json(LocalGateway::completion(QStringLiteral("Late"))), 2s)});
    // Held by pointer so that the test can destroy it in the middle of the coroutine.
    auto service = std::make_unique<OpenRouterService>(settingsFor(gateway));

    // The coroutine uses captures stored in the closure, not in its own frame. The closure is a
    // temporary that lives until this whole statement ends, and failureOf returns only once the
    // task is done, so the captures stay valid across each suspension.
    const std::optional<QString> message = failureOf([&]() -> QCoro::Task<int> {
        // QCoro tasks start running when called, so the request goes out although the task is
        // awaited only further down.
        auto completion = service->sendMessage(std::nullopt, kHello, QStringLiteral("openai/gpt-5-mini"));
        // Waits until the request has arrived, so that the reset hits an exchange in progress.
        // Sleeping through co_await keeps the event loop turning, which the request needs in order
        // to be sent.
        while (gateway.requests().isEmpty()) {
            co_await QCoro::sleepFor(5ms);
        }
        service.reset();
        // The reply is due only after 2 s, so the task is still open here; awaiting it rethrows
        // the failure for failureOf to collect.
        co_await std::move(completion);
        // Reached only if the completion wrongly succeeds; failureOf then returns nothing and the
        // ASSERT below fails.
        co_return 0;
    }());

    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->startsWith(QStringLiteral("Network error: "))) << message->toStdString();
}

// ---- Model and provider lists ---------------------------------------------------------------------------

TEST_F(OpenRouterServiceTest, ModelListComesInTheGatewaysOrder) {
    gateway.setModels(LocalGateway::catalogue(5));
    OpenRouterService service(settingsFor(gateway));

    const QList<OpenRouterModelModel> models = awaitTask(service.getAvailableModels());

    ASSERT_EQ(models.size(), 5);
    // The expected ids are not in alphabetical order (openai, google, anthropic), so a list sorted
    // on the way would fail.
    QStringList ids;
    for (const OpenRouterModelModel& model : models) {
        // A missing id becomes an empty string and shows up as a difference in the list, where
        // dereferencing an empty optional would be undefined.
        ids.append(model.id.value_or(QString()));
    }
    EXPECT_EQ(ids, QStringList({QStringLiteral("openai/model-0"), QStringLiteral("google/model-1"),
                                QStringLiteral("anthropic/model-2"), QStringLiteral("mistralai/model-3"),
                                QStringLiteral("meta-llama/model-4")}));
    const OpenRouterModelModel& first = models.first();
    EXPECT_EQ(first.name, QStringLiteral("openai: Model 0"));
    EXPECT_EQ(first.contextLength, 128000);
    ASSERT_TRUE(first.architecture.has_value());
    EXPECT_EQ(first.architecture->inputModalities,
              QStringList({QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("file")}));
    ASSERT_TRUE(first.pricing.has_value());
    // Prices stay text, exactly as the gateway wrote them, so a small figure such as 0.00000025 is
    // not rounded or reformatted.
    EXPECT_EQ(first.pricing->prompt, QStringLiteral("0.00000025"));
    ASSERT_TRUE(first.topProvider.has_value());
    EXPECT_EQ(first.topProvider->maxCompletionTokens, 16384);

    const RecordedRequest request = gateway.lastRequest();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/models"));
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_EQ(request.headers.value(QStringLiteral("authorization")),
              QLatin1String("Bearer ") + gateway.apiKey());
    // The title header goes with completions only; the list request carries the key but not the
    // title.
    EXPECT_FALSE(request.headers.contains(QStringLiteral("x-title")));
}

// What `scripts/local-services` lists must read whole, or the app tried by hand shows an empty catalogue.
TEST_F(OpenRouterServiceTest, ReadsTheLocalServicesCatalogueWhole) {
    gateway.setModels(LocalGateway::showcaseModels());
    OpenRouterService service(settingsFor(gateway));

    const QList<OpenRouterModelModel> models = awaitTask(service.getAvailableModels());

    // Comparing the sizes first matters because a list that cannot be read comes back empty, and
    // the loop below would then check nothing.
    ASSERT_EQ(models.size(), LocalGateway::showcaseModels().size());
    QStringList imageModels;
    for (const OpenRouterModelModel& model : models) {
        // Adds the model's id to the failures reported inside the loop, which otherwise would not
        // tell which entry is at fault.
        SCOPED_TRACE(model.id.value_or(QString()).toStdString());
        EXPECT_FALSE(model.name.value_or(QString()).isEmpty());
        // A missing length counts as 0 and so fails the check, with no separate test for presence.
        EXPECT_GT(model.contextLength.value_or(0), 0);
        ASSERT_TRUE(model.pricing.has_value());
        EXPECT_FALSE(model.pricing->completion.value_or(QString()).isEmpty());
        ASSERT_TRUE(model.architecture.has_value());
        // Collects the models able to produce images; the check after the loop wants exactly one,
        // so adding another such model to the showcase means changing this test.
        if (model.architecture->outputModalities.value_or(QStringList()).contains(QStringLiteral("image"))) {
            imageModels.append(model.id.value_or(QString()));
        }
    }
    EXPECT_EQ(imageModels, QStringList{QStringLiteral("google/gemini-2.5-flash-image")});
    // No providers were set on this gateway, so its list is empty.
    EXPECT_EQ(awaitTask(service.getProviders()).size(), 0);
}

TEST_F(OpenRouterServiceTest, ProviderListComesInTheGatewaysOrder) {
    gateway.setProviders(
        {LocalGateway::provider(QStringLiteral("OpenAI"), QStringLiteral("openai")),
         LocalGateway::provider(QStringLiteral("Google Vertex"), QStringLiteral("google-vertex"))});
    OpenRouterService service(settingsFor(gateway));

    const QList<OpenRouterProvider> providers = awaitTask(service.getProviders());

    ASSERT_EQ(providers.size(), 2);
    EXPECT_EQ(providers.at(0).name, QStringLiteral("OpenAI"));
    EXPECT_EQ(providers.at(1).slug, QStringLiteral("google-vertex"));
    EXPECT_EQ(providers.at(1).privacyPolicyUrl, QStringLiteral("https://google-vertex.example/privacy"));
    EXPECT_EQ(providers.at(1).moderatedByOpenRouter, true);
    // A provider without a status page keeps an empty optional, not an empty string.
    EXPECT_FALSE(providers.at(1).statusPageUrl.has_value());
    EXPECT_EQ(gateway.lastRequest().path, QStringLiteral("/api/v1/providers"));
    EXPECT_EQ(gateway.lastRequest().headers.value(QStringLiteral("authorization")),
              QLatin1String("Bearer ") + gateway.apiKey());
}

// Two calls on the same service must give two recorded requests, so the service may not answer the
// second from a stored list. Any caching belongs above it.
TEST_F(OpenRouterServiceTest, ListCallsEachUseAFreshExchange) {
    gateway.setModels(LocalGateway::catalogue(2));
    OpenRouterService service(settingsFor(gateway));

    awaitTask(service.getAvailableModels());
    awaitTask(service.getAvailableModels());

    EXPECT_EQ(gateway.requests().size(), 2);
}

// Names the list call a row makes. The two calls return lists of different types, so a row cannot
// simply hold a common result.
enum class ListCall { models, providers };

struct ListFailureCase {
    const char* name;
    ListCall call;
    // Runs after the gateway has been given working lists, so a reply set here replaces them.
    std::function<void(LocalGateway&, OpenRouterServiceSettings&)> arrange;
    // As in FailureCase, false means that the gateway must not see any request.
    bool reachesGateway = true;
};

void PrintTo(const ListFailureCase& row, std::ostream* stream) {
    *stream << row.name;
}

class ListFailure : public ::testing::TestWithParam<ListFailureCase> {
protected:
    LocalGateway gateway;
};

// List calls report failure differently from completions: nothing is thrown to the caller, so
// awaitTask must return normally, and the result is an empty list.
TEST_P(ListFailure, YieldsAnEmptyList) {
    const ListFailureCase& row = GetParam();
    // Three models and one provider are on offer before the row breaks something. An empty result
    // therefore comes from the failure, and not from a gateway with nothing to list.
    gateway.setModels(LocalGateway::catalogue(3));
    gateway.setProviders({LocalGateway::provider(QStringLiteral("OpenAI"), QStringLiteral("openai"))});
    OpenRouterServiceSettings settings = settingsFor(gateway);
    row.arrange(gateway, settings);
    OpenRouterService service(settings);

    // Reduces both list types to their size, so one test body serves both calls; only the chosen
    // call is made.
    const qsizetype count = row.call == ListCall::models ? awaitTask(service.getAvailableModels()).size()
                                                         : awaitTask(service.getProviders()).size();

    EXPECT_EQ(count, 0);
    EXPECT_EQ(gateway.requests().isEmpty(), !row.reachesGateway);
}

// Puts the list calls through an unusable body, an error status, a time limit, an oversized
// answer, a refused or missing key and an unreachable host. All these rows expect the same empty
// list, so a caller cannot tell them apart from a gateway that lists nothing.
INSTANTIATE_TEST_SUITE_P(
    OpenRouterService, ListFailure,
    ::testing::Values(
        ListFailureCase{"models_answer_without_data", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            // A valid object that lacks the "data" entry counts as a failure, not
                            // as a crash or a partial list.
                            gateway.setModelsReply(ScriptedReply::json(QJsonObject{}));
                        }},
        ListFailureCase{"models_answer_with_a_broken_model", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            // Starts from a well-formed model and spoils one field: the context
                            // length is text where a number belongs. The reading error must stay
                            // inside the service.
                            QJsonObject model = LocalGateway::model(QStringLiteral("openai/gpt-5"));
                            model.insert(QStringLiteral("context_length"), QStringLiteral("a lot"));
                            gateway.setModelsReply(ScriptedReply::json(
                                QJsonObject{{QStringLiteral("data"), QJsonArray{model}}}));
                        }},
        ListFailureCase{"models_server_error", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            gateway.setModelsReply(
                                LocalGateway::errorReply(500, QStringLiteral("Internal error")));
                        }},
        ListFailureCase{"models_broken_body", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            gateway.setModelsReply(LocalGateway::brokenBody());
                        }},
        ListFailureCase{"models_time_out", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings& settings) {
                            // Lists have time limits of their own, apart from completionTimeouts,
                            // so this is the one to shorten here. The reply comes after 3 s, far
                            // beyond the 200 ms.
                            settings.listTimeouts.receive = 200ms;
                            gateway.setModelsReply(
                                LocalGateway::slow(ScriptedReply::json(QJsonObject{}), 3s));
                        }},
        ListFailureCase{"models_list_of_a_gigabyte", ListCall::models,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            // The text begins like a completion, not like a model list, but that
                            // does not matter: the size limit has to stop it before it can be
                            // parsed.
                            gateway.setModelsReply(gigabyteAnswer());
                        }},
        ListFailureCase{"providers_list_that_never_ends", ListCall::providers,
                        [](LocalGateway& gateway, OpenRouterServiceSettings& settings) {
                            // Blanks arriving every 20 ms keep the exchange alive, about 25 of
                            // them in 500 ms, until the total limit ends it.
                            settings.listTimeouts.total = 500ms;
                            gateway.setProvidersReply(endlessAnswer());
                        }},
        ListFailureCase{"models_wrong_key", ListCall::models,
                        [](LocalGateway&, OpenRouterServiceSettings& settings) {
                            // The gateway refuses the key itself, so the request is recorded and
                            // reachesGateway keeps its default.
                            settings.apiKey = QStringLiteral("sk-wrong");
                        }},
        ListFailureCase{"models_without_key", ListCall::models,
                        [](LocalGateway&, OpenRouterServiceSettings& settings) { settings.apiKey.clear(); },
                        false},
        ListFailureCase{"models_unreachable", ListCall::models,
                        [](LocalGateway&, OpenRouterServiceSettings& settings) {
                            // Nothing listens on this port, so the connection fails and the
                            // fixture's gateway records nothing.
                            settings.baseUrl = QUrl(
                                QStringLiteral("http://127.0.0.1:%1/api/v1").arg(gateway_test::closedPort()));
                        },
                        false},
        ListFailureCase{"providers_answer_without_data", ListCall::providers,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            // The list is there but under "providers"; the service reads "data",
                            // so this counts as an answer without a list.
                            gateway.setProvidersReply(ScriptedReply::json(
                                QJsonObject{{QStringLiteral("providers"), QJsonArray{}}}));
                        }},
        ListFailureCase{"providers_server_error", ListCall::providers,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            gateway.setProvidersReply(LocalGateway::errorReply(503, QStringLiteral("Busy")));
                        }},
        ListFailureCase{"providers_broken_body", ListCall::providers,
                        [](LocalGateway& gateway, OpenRouterServiceSettings&) {
                            gateway.setProvidersReply(LocalGateway::brokenBody());
                        }},
        ListFailureCase{"providers_without_key", ListCall::providers,
                        [](LocalGateway&, OpenRouterServiceSettings& settings) { settings.apiKey.clear(); },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
