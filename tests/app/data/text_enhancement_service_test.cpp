/*
 * Runs the text tools against a local gateway that replays completions, and compares the messages
 * they send with golden prompt files. One parameterised suite sends every listed tool variant
 * through the same checks, each with and without an explicit model. Separate tests cover the
 * humanization check, what is logged about a persona, and calls that fail. A second table feeds
 * answers straight to the check's parser, with no gateway involved.
 */
#include "data/services/text_enhancement_service.h"

#include "app/data/gateway_test_support.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

using gateway_test::failureOf;
using gateway_test::settingsFor;

class TextEnhancementServiceTest : public ::testing::Test {
protected:
    // Flattens the latest request to one "role: content" string per message, so a single list
    // comparison covers the roles, texts, order and number of messages.
    QStringList lastMessages() const {
        QStringList lines;
        for (const QJsonValue& message : gateway.completionBodies().last().value(u"messages").toArray()) {
            lines.append(message[u"role"].toString() + QStringLiteral(": ") + message[u"content"].toString());
        }
        return lines;
    }

    LocalGateway gateway;
    FakeClock clock;
    // Declaration order matters here: the settings are taken from the gateway above, and the
    // service below is built from this pointer.
    std::shared_ptr<OpenRouterService> openRouter = std::make_shared<OpenRouterService>(settingsFor(gateway));
    TextEnhancementService service{openRouter};
};

// The leading spaces and the final newline are deliberate: they make the goldens sensitive to
// whether a tool trims its input.
const QString kToolInput = QStringLiteral("  Some text to work on.\n");

/// The user message a tool must send for kToolInput, kept beside this test as <name>.txt.
QString goldenPrompt(const char* name) {
    QFile file(QString::fromUtf8(QUILLOX_TEXT_TOOL_PROMPTS_DIR) + u'/' + QLatin1String(name) +
               QStringLiteral(".txt"));
    // An ASSERT would not compile in a function that returns a value. After a failed open the text
    // comes back empty, so the caller's comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    // The file is used whole, so a newline at its end counts as part of the expected prompt.
    return QString::fromUtf8(file.readAll());
}

// Name and description are fixed, so the humanize cases differ only in the contexts they pass.
PersonaModel ada(QList<ContextModel> contexts, const Clock& clock) {
    return PersonaModel::create(QStringLiteral("Ada"), QStringLiteral("Terse engineer"), std::move(contexts),
                                clock);
}

// The golden name serves as both the file's base name and the test's suffix, so it may hold only
// letters, digits and underscores. The callable receives the service and clock when it runs,
// because the cases are built before any fixture exists.
struct ToolCase {
    const char* golden;
    std::function<QCoro::Task<QString>(TextEnhancementService&, std::optional<QString>, const Clock&)> run;
};

// Takes the parameter through the interface class because the fixture already derives from the
// test base; TestWithParam would bring in that base a second time.
class TextToolPrompts : public TextEnhancementServiceTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(TextToolPrompts, SendTheFixedSystemMessageAndTheToolsPromptOnceAtTemperatureSevenTenths) {
    // The first round leaves the model out and expects the default, openai/gpt-4o-mini; the second
    // expects the given model to be passed on unchanged.
    for (const std::optional<QString>& model :
         {std::optional<QString>(), std::optional<QString>("x-ai/grok-4")}) {
        gateway.setCompletionReplies(
            {ScriptedReply::json(LocalGateway::completion(QStringLiteral("  Done.\n")))});
        EXPECT_EQ(awaitTask(GetParam().run(service, model, clock)), QStringLiteral("Done.")) << "trimmed";
        const QJsonObject body = gateway.completionBodies().last();
        EXPECT_EQ(body[u"model"].toString(), model.value_or(QStringLiteral("openai/gpt-4o-mini")));
        EXPECT_EQ(body[u"temperature"].toDouble(), 0.7);
        for (const char* unset :
             {"top_p", "frequency_penalty", "presence_penalty", "plugins", "modalities"}) {
            // The key itself must be missing: an option sent as null would still be contained in
            // the body and fail here.
            EXPECT_FALSE(body.contains(QLatin1String(unset))) << unset;
        }
        // Comparing the whole list also catches a repeated or additional message, which a look at
        // the last one alone would miss.
        EXPECT_EQ(lastMessages(),
                  (QStringList{QStringLiteral("system: You are a helpful and precise assistant."),
                               QStringLiteral("user: ") + goldenPrompt(GetParam().golden)}));
    }
}

// The lambda outlives this call, so it holds its own copy of the type.
ToolCase shortenCase(const char* golden, ShortenType type) {
    return {golden, [type](TextEnhancementService& s, std::optional<QString> model, const Clock&) {
                return s.shorten(std::move(model), kToolInput, type);
            }};
}

// Three formats times three lengths give the nine summary cases below, each with its own golden.
ToolCase summarizeCase(const char* golden, SummaryFormat format, SummaryLength length) {
    return {golden, [format, length](TextEnhancementService& s, std::optional<QString> model, const Clock&) {
                return s.summarize(format, length, std::move(model), kToolInput);
            }};
}

ToolCase humanizeCase(const char* golden, QList<ContextModel> contexts) {
    // The list is captured by value and copied again for each persona, because the test runs the
    // same case twice, once per model. Moving it out would leave the second round without
    // contexts.
    return {golden, [contexts](TextEnhancementService& s, std::optional<QString> model, const Clock& clock) {
                return s.humanize(std::move(model), ada(contexts, clock), kToolInput);
            }};
}

// The fixed id cannot clash, as no persona here holds more than one context. The text cases pass
// contents of 499 and 500 characters, one step apart, so the goldens pin down what each length
// produces.
ContextModel context(const QString& name, ContextType type, const QString& summary, const QString& content) {
    return ContextModel{
        .id = QStringLiteral("1"), .name = name, .content = content, .summary = summary, .type = type};
}

// The goldens hold the tools' prompt texts as this product defines them, filled with kToolInput.
INSTANTIATE_TEST_SUITE_P(
    Tools, TextToolPrompts,
    ::testing::Values(
        ToolCase{"improve", [](TextEnhancementService& s, std::optional<QString> model,
                               const Clock&) { return s.improve(std::move(model), kToolInput); }},
        shortenCase("shorten_removeRedundancy", ShortenType::removeRedundancy),
        shortenCase("shorten_simplifyStructure", ShortenType::simplifyStructure),
        shortenCase("shorten_percent25", ShortenType::percent25),
        shortenCase("shorten_percent50", ShortenType::percent50),
        summarizeCase("summarize_bulletPoints_short", SummaryFormat::bulletPoints, SummaryLength::short_),
        summarizeCase("summarize_bulletPoints_medium", SummaryFormat::bulletPoints, SummaryLength::medium),
        summarizeCase("summarize_bulletPoints_detailed", SummaryFormat::bulletPoints,
                      SummaryLength::detailed),
        summarizeCase("summarize_paragraph_short", SummaryFormat::paragraph, SummaryLength::short_),
        summarizeCase("summarize_paragraph_medium", SummaryFormat::paragraph, SummaryLength::medium),
        summarizeCase("summarize_paragraph_detailed", SummaryFormat::paragraph, SummaryLength::detailed),
        summarizeCase("summarize_executiveSummary_short", SummaryFormat::executiveSummary,
                      SummaryLength::short_),
        summarizeCase("summarize_executiveSummary_medium", SummaryFormat::executiveSummary,
                      SummaryLength::medium),
        summarizeCase("summarize_executiveSummary_detailed", SummaryFormat::executiveSummary,
                      SummaryLength::detailed),
        humanizeCase("humanize_no_contexts", {}),
        humanizeCase("humanize_text_499", {context(QStringLiteral("Notes"), ContextType::text,
                                                   QStringLiteral("Her notes"), QString(499, u'n'))}),
        humanizeCase("humanize_text_500", {context(QStringLiteral("Notes"), ContextType::text,
                                                   QStringLiteral("Her notes"), QString(500, u'n'))}),
        humanizeCase("humanize_url",
                     {context(QStringLiteral("Blog"), ContextType::url, QStringLiteral("Her blog"),
                              QStringLiteral("https://example.org/blog"))}),
        humanizeCase("humanize_file", {context(QStringLiteral("CV"), ContextType::file,
                                               QStringLiteral("Her CV"), QStringLiteral("Short CV text"))})),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.golden); });

TEST_F(TextEnhancementServiceTest, TheCheckSendsItsPromptAndReadsTheAnswer) {
    gateway.setCompletionReplies({ScriptedReply::json(
        LocalGateway::completion(QStringLiteral(R"(  {"score": 90, "explanation": "Loose rhythm."})")))});
    // The score of 90 is not below 50, so the flag is false. The blanks before the opening brace
    // must not disturb the reading.
    EXPECT_EQ(awaitTask(service.checkHumanization(std::nullopt, kToolInput)),
              (HumanizationResult{90, false, QStringLiteral("Loose rhythm.")}));
    EXPECT_EQ(lastMessages().last(), QStringLiteral("user: ") + goldenPrompt("check"));

    // An answer without a verdict still ends in one that says so.
    gateway.setCompletionReplies(
        {ScriptedReply::json(LocalGateway::completion(QStringLiteral("Human, I think.")))});
    // The flag is true here although a score of 50 that was really read gives false; the pair of
    // 50 and true marks an answer with no verdict in it.
    EXPECT_EQ(awaitTask(service.checkHumanization(std::nullopt, kToolInput)),
              (HumanizationResult{50, true, QStringLiteral("Failed to parse analysis result.")}));
}

TEST_F(TextEnhancementServiceTest, ThePersonasNameIsLoggedOnlyAtDebugLevel) {
    LogCapture logs;
    gateway.setCompletionReplies({ScriptedReply::json(LocalGateway::completion(QStringLiteral("ok")))});
    awaitTask(service.humanize(std::nullopt, ada({}, clock), kToolInput));
    // Each line that mentions the name must carry the debug mark. The loop alone would also pass
    // on an empty log, so the count after it requires the neutral line that leaves the name out.
    for (const QString& line : logs.lines()) {
        if (line.contains(QLatin1String("Ada"))) {
            EXPECT_TRUE(line.startsWith(QLatin1String("[D]"))) << line.toStdString();
        }
    }
    EXPECT_EQ(logs.lines().filter(QStringLiteral("Humanizing text for a persona")).size(), 1);
}

TEST_F(TextEnhancementServiceTest, AnAnswerWithoutContentAndAGatewayErrorFailTheCall) {
    LogCapture logs;
    const QJsonObject noChoices{{QStringLiteral("id"), QStringLiteral("gen-1")},
                                {QStringLiteral("choices"), QJsonArray()}};
    // Qt's JSON types are values, so each level taken out is a copy. The null has to be written
    // back from the inside out, message to choice to array to object, or the reply would still
    // hold the original text.
    QJsonObject nullContent = LocalGateway::completion(QStringLiteral("unused"));
    QJsonArray choices = nullContent[u"choices"].toArray();
    QJsonObject choice = choices.first().toObject();
    QJsonObject message = choice[u"message"].toObject();
    message.insert(QStringLiteral("content"), QJsonValue::Null);
    choice.insert(QStringLiteral("message"), message);
    choices.replace(0, choice);
    nullContent.insert(QStringLiteral("choices"), choices);
    for (const QJsonObject& answer : {noChoices, nullContent}) {
        gateway.setCompletionReplies({ScriptedReply::json(answer)});
        // An empty list of choices and a null content must end in the same error.
        EXPECT_EQ(failureOf(service.improve(std::nullopt, QStringLiteral("t"))),
                  QStringLiteral("Received empty response from AI service"));
    }
    gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("upstream down"))});
    EXPECT_TRUE(failureOf(service.checkHumanization(std::nullopt, QStringLiteral("t"))));
    // Two empty answers to improve plus one gateway error in the check make three, so both
    // operations log their failures under the same prefix.
    EXPECT_EQ(
        logs.lines().filter(QStringLiteral("TextEnhancementService: Error performing completion: ")).size(),
        3);
}

// The name becomes the test's suffix. The last field defaults to false, since just one of the
// listed answers is expected to log an error.
struct CheckCase {
    const char* name;
    QString answer;
    HumanizationResult expected;
    bool loggedAsError = false;
};

// The parser is called statically on plain strings, so these cases need neither the gateway nor
// the service fixture.
class HumanizationCheckParsing : public ::testing::TestWithParam<CheckCase> {};

TEST_P(HumanizationCheckParsing, ReadsAVerdictOrStandsInForOne) {
    LogCapture logs;
    // Expected scores are cut to whole numbers and capped: 85.5 gives 85, while 150 and a 23-digit
    // number give 100. A score of 49 sets the flag and 50 does not. A negative score is not raised
    // to 0 but treated like a missing one, which gives 50 with the flag off. Without any braces
    // the result is 50 with the flag on.
    EXPECT_EQ(TextEnhancementService::parseHumanizationCheckResponse(GetParam().answer), GetParam().expected);
    // Falling back to defaults is not an error and logs nothing. Only the answer whose closing
    // brace comes before the opening one, with text between them, logs a line and scores 0; when
    // the two braces touch, the defaults apply quietly.
    EXPECT_EQ(logs.lines().filter(QStringLiteral("Error parsing humanization check: ")).size(),
              GetParam().loggedAsError ? 1 : 0);
}

// The answers a model gives to the check prompt, including the shapes that cannot be read, which get the
// stand-in verdicts the check's contract names.
INSTANTIATE_TEST_SUITE_P(
    Answers, HumanizationCheckParsing,
    ::testing::Values(CheckCase{"human", R"({"score": 85, "explanation": "Varied rhythm."})",
                                HumanizationResult{85, false, "Varied rhythm."}},
                      CheckCase{"just_below_half", R"({"score": 49, "explanation": "Flat."})",
                                HumanizationResult{49, true, "Flat."}},
                      CheckCase{"half", R"({"score": 50, "explanation": "Unclear."})",
                                HumanizationResult{50, false, "Unclear."}},
                      CheckCase{"wrapped_in_prose",
                                "Sure! Here it is:\n{\"score\":12,\n\"explanation\": \"Delve.\"}\nBye",
                                HumanizationResult{12, true, "Delve."}},
                      CheckCase{"fraction_cut", R"({"score": 85.5, "explanation": "x"})",
                                HumanizationResult{85, false, "x"}},
                      CheckCase{"above_the_scale", R"({"score": 150, "explanation": "x"})",
                                HumanizationResult{100, false, "x"}},
                      CheckCase{"too_many_digits", R"({"score": 99999999999999999999999})",
                                HumanizationResult{100, false, "Could not parse explanation."}},
                      CheckCase{"no_explanation", R"({"score": 70})",
                                HumanizationResult{70, false, "Could not parse explanation."}},
                      CheckCase{"no_braces", "I think it is human.",
                                HumanizationResult{50, true, "Failed to parse analysis result."}},
                      CheckCase{"no_score", R"({"explanation": "x"})", HumanizationResult{50, false, "x"}},
                      CheckCase{"negative_score", R"({"score": -5, "explanation": "x"})",
                                HumanizationResult{50, false, "x"}},
                      CheckCase{"close_before_open", R"(} x {"score": 90)",
                                HumanizationResult{0, true, "Error analyzing text."}, true},
                      CheckCase{"close_right_before_open", R"(}{"score": 90)",
                                HumanizationResult{50, false, "Could not parse explanation."}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
