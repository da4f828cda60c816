/*
 * Runs a ContextCubit with its real analysis and router services against a local gateway that
 * answers from a script, so an analysis travels through requests and replies rather than mocks.
 * The fixture scripts a summary, records the state at each stateChanged signal, and can read back
 * the text the gateway was sent. The tests await the cubit's tasks and then compare three things:
 * the returned context, the published states and the text analysed. Time comes from a fake clock,
 * which moves when a test advances it.
 */
#include "features/home/cubit/context_cubit.h"

#include "data/services/context_analysis_service.h"
#include "data/services/open_router_service.h"

#include "app/data/gateway_test_support.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ContextCubitTest : public ::testing::Test {
protected:
    ContextCubitTest() {
        m_gateway.setCompletionReplies(
            {ScriptedReply::json(LocalGateway::completion(QStringLiteral("A summary.")))});
        // The state is copied at the moment of the signal, so a step that a later one overwrites
        // can still be checked. The connection is made after the cubit is built, so the list
        // starts empty.
        QObject::connect(&m_cubit, &CubitBase::stateChanged, [this] { m_published.append(m_cubit.state()); });
    }

    // The user text of the last completion the gateway received.
    QString analysedText() const {
        // Both last() calls need a non-empty list, so an analysis must have been awaited before
        // this is called.
        const QJsonArray messages =
            m_gateway.completionBodies().last().value(QStringLiteral("messages")).toArray();
        return messages.last().toObject().value(QStringLiteral("content")).toString();
    }

    LocalGateway m_gateway;
    FakeClock m_clock;
    // Members are built in the order they are declared, so the gateway and the clock have to stand
    // above the cubit that takes them.
    ContextCubit m_cubit{std::make_shared<ContextAnalysisService>(
                             std::make_shared<OpenRouterService>(gateway_test::settingsFor(m_gateway))),
                         m_clock};
    QList<ContextState> m_published;
};

// One row of the naming table: a missing given name leaves the choice to the type, and name serves
// as the suffix of the test's name.
struct NamingCase {
    const char* name;
    std::optional<QString> given;
    ContextType type;
    QString expected;
};

class ContextNaming : public ContextCubitTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(ContextNaming, NamesTheContextAndAddsItWithTheSummary) {
    const NamingCase& row = GetParam();
    const std::optional<ContextModel> context =
        awaitTask(m_cubit.analyzeAndAddContext(row.given, QStringLiteral("Some notes"), row.type));

    ASSERT_TRUE(context);
    // The clock has not moved since the cubit made its context, so one created here from the same
    // clock can equal it as a whole.
    EXPECT_EQ(*context, ContextModel::create(QStringLiteral("Some notes"), row.expected,
                                             QStringLiteral("A summary."), row.type, m_clock));
    EXPECT_EQ(m_cubit.state().activeContexts, QList<ContextModel>{*context});
    // The three states are analysis begun, analysis ended with the list still empty, and context
    // added. The size is asserted first because at() needs the indexes to exist.
    ASSERT_EQ(m_published.size(), 3);
    EXPECT_TRUE(m_published.at(0).isAnalyzing);
    EXPECT_FALSE(m_published.at(1).isAnalyzing);
    EXPECT_TRUE(m_published.at(1).activeContexts.isEmpty()) << "analysed, then added";
    EXPECT_FALSE(m_cubit.state().errorMessage);
}

// Without a name a link becomes "URL Link", while a text and a file both become "Context Item";
// the last row shows that a given name wins over the type. Row names must stay unique and free of
// spaces, since GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Contexts, ContextNaming,
    ::testing::Values(
        NamingCase{"link_without_name", std::nullopt, ContextType::url, QStringLiteral("URL Link")},
        NamingCase{"text_without_name", std::nullopt, ContextType::text, QStringLiteral("Context Item")},
        NamingCase{"file_without_name", std::nullopt, ContextType::file, QStringLiteral("Context Item")},
        NamingCase{"named_link", QStringLiteral("Docs"), ContextType::url, QStringLiteral("Docs")}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

// The same string goes in under two types, so the type and not the content decides what is sent:
// as a link that cannot be fetched it is wrapped in a note, as a file it passes unchanged.
TEST_F(ContextCubitTest, ALinkIsAnalysedAsALinkAndATextAsItStands) {
    awaitTask(m_cubit.analyzeNewContext(std::nullopt, QStringLiteral("not a link"), ContextType::url));
    EXPECT_EQ(analysedText(),
              QStringLiteral("URL: not a link\n(Could not fetch content, analyzing URL pattern only)"));
    awaitTask(m_cubit.analyzeNewContext(std::nullopt, QStringLiteral("not a link"), ContextType::file));
    EXPECT_EQ(analysedText(), QStringLiteral("not a link"));
    EXPECT_TRUE(m_cubit.state().activeContexts.isEmpty()) << "analysing alone adds nothing";
}

TEST_F(ContextCubitTest, AFailedAnalysisSetsTheErrorAndLeavesTheContextsAsTheyWere) {
    // A context that is already active shows that a failure neither adds to the list nor empties
    // it.
    const ContextModel kept = ContextModel::create(QStringLiteral("c"), QStringLiteral("Kept"),
                                                   QStringLiteral("s"), ContextType::text, m_clock);
    m_cubit.addContext(kept);
    // The request itself succeeds here, but a summary of blanks counts as no description and ends
    // in the same error path as a failed call.
    m_gateway.setCompletionReplies({ScriptedReply::json(LocalGateway::completion(QStringLiteral("   ")))});

    EXPECT_FALSE(
        awaitTask(m_cubit.analyzeAndAddContext(std::nullopt, QStringLiteral("notes"), ContextType::text)));
    EXPECT_EQ(m_cubit.state().activeContexts, QList<ContextModel>{kept});
    EXPECT_FALSE(m_cubit.state().isAnalyzing);
    EXPECT_EQ(m_cubit.state().errorMessage,
              QStringLiteral("Failed to analyze context: Exception: Failed to generate description"));

    m_gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("Upstream down"))});
    EXPECT_FALSE(
        awaitTask(m_cubit.analyzeNewContext(std::nullopt, QStringLiteral("notes"), ContextType::text)));
    // The text left by the first failure would pass this check too; the inequality after it is
    // what proves that the second failure replaced the message.
    EXPECT_TRUE(m_cubit.state().errorMessage->startsWith(QStringLiteral("Failed to analyze context: ")));
    EXPECT_NE(m_cubit.state().errorMessage,
              QStringLiteral("Failed to analyze context: Exception: Failed to generate description"));

    awaitTask(m_cubit.analyzeNewContext(std::nullopt, QStringLiteral("notes"), ContextType::text));
    EXPECT_TRUE(m_cubit.state().errorMessage) << "a later success keeps the last failure's text";
}

TEST_F(ContextCubitTest, AddsDuplicatesAndRemovesEveryContextOfAnId) {
    const ContextModel first = ContextModel::create(QStringLiteral("a"), QStringLiteral("A"),
                                                    QStringLiteral("s"), ContextType::text, m_clock);
    // The two contexts must not be made at the same instant: removal goes by id, and the second
    // has to survive the removal of the first.
    m_clock.advance(1ms);
    const ContextModel second = ContextModel::create(QStringLiteral("b"), QStringLiteral("B"),
                                                     QStringLiteral("s"), ContextType::url, m_clock);
    m_cubit.addContext(first);
    m_cubit.addContext(second);
    m_cubit.addContext(first);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(m_cubit.state().activeContexts, (QList<ContextModel>{first, second, first}));

    // One call takes out both copies of the first context: first, second, first becomes second
    // alone.
    m_cubit.removeContext(first.id);
    EXPECT_EQ(m_cubit.state().activeContexts, QList<ContextModel>{second});
    m_cubit.clearContexts();
    EXPECT_TRUE(m_cubit.state().activeContexts.isEmpty());
}

}  // namespace
