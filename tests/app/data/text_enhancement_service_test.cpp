#include "data/services/text_enhancement_service.h"

#include "app/data/gateway_test_support.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

using gateway_test::failureOf;
using gateway_test::settingsFor;

class TextEnhancementServiceTest : public ::testing::Test {
protected:
    QStringList lastMessages() const {
        QStringList lines;
        for (const QJsonValue& message : gateway.completionBodies().last().value(u"messages").toArray()) {
            lines.append(message[u"role"].toString() + QStringLiteral(": ") + message[u"content"].toString());
        }
        return lines;
    }

    LocalGateway gateway;
    FakeClock clock;
    std::shared_ptr<OpenRouterService> openRouter = std::make_shared<OpenRouterService>(settingsFor(gateway));
    TextEnhancementService service{openRouter};
};

struct TextToolCase {
    const char* name;
    std::function<QCoro::Task<QString>(TextEnhancementService&, std::optional<QString>, QString)> run;
};

TEST_F(TextEnhancementServiceTest, EachToolSendsOneCompletionAtTemperatureSevenTenths) {
    const PersonaModel persona =
        PersonaModel::create(QStringLiteral("Ada"), QStringLiteral("Terse engineer"), {}, clock);
    const QList<TextToolCase> tools{
        {"improve",
         [](TextEnhancementService& s, auto model, QString text) { return s.improve(model, text); }},
        {"humanize", [&persona](TextEnhancementService& s, auto model,
                                QString text) { return s.humanize(model, persona, text); }},
        {"shorten", [](TextEnhancementService& s, auto model,
                       QString text) { return s.shorten(model, text, ShortenType::percent25); }},
        {"summarize",
         [](TextEnhancementService& s, auto model, QString text) {
             return s.summarize(SummaryFormat::bulletPoints, SummaryLength::short_, model, text);
         }},
    };
    for (const TextToolCase& tool : tools) {
        for (const std::optional<QString>& model :
             {std::optional<QString>(), std::optional<QString>("x-ai/grok-4")}) {
            gateway.setCompletionReplies(
                {ScriptedReply::json(LocalGateway::completion(QStringLiteral("  Done.\n")))});
            EXPECT_EQ(awaitTask(tool.run(service, model, QStringLiteral("Some text "))),
                      QStringLiteral("Done."))
                << tool.name;
            const QJsonObject body = gateway.completionBodies().last();
            EXPECT_EQ(body[u"model"].toString(), model.value_or(QStringLiteral("openai/gpt-4o-mini")))
                << tool.name;
            EXPECT_EQ(body[u"temperature"].toDouble(), 0.7) << tool.name;
            EXPECT_EQ(lastMessages(),
                      (QStringList{QStringLiteral("system: You are a helpful and precise assistant."),
                                   QStringLiteral("user: Some text ")}))
                << tool.name;
        }
    }
}

TEST_F(TextEnhancementServiceTest, AnAnswerWithoutContentAndAGatewayErrorFailTheCall) {
    LogCapture logs;
    const QJsonObject noChoices{{QStringLiteral("id"), QStringLiteral("gen-1")},
                                {QStringLiteral("choices"), QJsonArray()}};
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
        EXPECT_EQ(failureOf(service.improve(std::nullopt, QStringLiteral("t"))),
                  QStringLiteral("Received empty response from AI service"));
    }
    gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("upstream down"))});
    EXPECT_TRUE(failureOf(service.checkHumanization(std::nullopt, QStringLiteral("t"))));
    EXPECT_EQ(
        logs.lines().filter(QStringLiteral("TextEnhancementService: Error performing completion: ")).size(),
        3);
}

struct CheckCase {
    const char* name;
    QString answer;
    HumanizationResult expected;
};

class HumanizationCheckParsing : public ::testing::TestWithParam<CheckCase> {};

TEST_P(HumanizationCheckParsing, ReadsScoreAndExplanation) {
    EXPECT_EQ(TextEnhancementService::parseHumanizationCheckResponse(GetParam().answer), GetParam().expected);
}

// The answers a model gives to the check prompt, including the shapes that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Answers, HumanizationCheckParsing,
    ::testing::Values(
        CheckCase{
            "human", R"({"score": 85, "explanation": "Varied rhythm."})", {85, false, "Varied rhythm."}},
        CheckCase{"just_below_half", R"({"score": 49, "explanation": "Flat."})", {49, true, "Flat."}},
        CheckCase{"half", R"({"score": 50, "explanation": "Unclear."})", {50, false, "Unclear."}},
        CheckCase{"wrapped_in_prose",
                  "Sure! Here it is:\n{\"score\":12,\n\"explanation\": \"Delve.\"}\nBye",
                  {12, true, "Delve."}},
        CheckCase{"fraction_cut", R"({"score": 85.5})", {85, false, "Could not parse explanation."}},
        CheckCase{"not_clamped", R"({"score": 150, "explanation": "x"})", {150, false, "x"}},
        CheckCase{"no_score", R"({"explanation": "x"})", {50, false, "x"}},
        CheckCase{"negative_score", R"({"score": -3})", {50, false, "Could not parse explanation."}},
        CheckCase{"no_braces", "I think it is human.", {50, true, "Failed to parse analysis result."}},
        CheckCase{"close_before_open", R"(} x {"score": 90)", {0, true, "Error analyzing text."}},
        CheckCase{
            "close_right_before_open", R"(}{"score": 90)", {50, false, "Could not parse explanation."}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
