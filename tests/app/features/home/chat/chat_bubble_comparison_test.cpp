// The comparison body on a real chat engine: the stored comparison is taken up, the vote goes through
// the engine and the bubble is bound again to the message the engine publishes, as the chat list does.
#include "app/features/home/home_cubit_fixture.h"

#include "core/state/cubit_scope.h"
#include "features/home/chat/battle_mode_content.h"
#include "features/home/chat/battle_response_card.h"
#include "features/home/chat/chat_fit_label.h"
#include "shared/widgets/zuno_button.h"

#include "app/features/home/chat/chat_bubble_harness.h"

#include <QJsonArray>

namespace {

const QString kAlphaId = QStringLiteral("alpha/one");
const QString kBetaId = QStringLiteral("beta/two");

// The bubble is not updated by hand after a vote: the click changes the engine's state, and the
// connection made in showComparison binds the bubble to the new message. Tests call showComparison
// first, since the harness and the bubble do not exist before it.
class ChatBubbleComparisonTest : public HomeCubitFixture {
protected:
    /// Takes up a chat whose one message is a comparison of alpha and beta, and binds a bubble to it.
    void showComparison(bool sideBySide, bool loading,
                        std::optional<QString> answerB = QStringLiteral("Beta says no"), int width = 800) {
        // The factory produces the comparison without answers; the kind, the loading flag and the
        // answers are then set to the stage the test wants.
        UnifiedChatMessageModel comparison = UnifiedChatMessageModel::fromBattleMode(
            QStringLiteral("comparison-1"), kAlphaId, QStringLiteral("Alpha One"), kBetaId,
            QStringLiteral("Beta Two"), clock);
        comparison.isSideBySideMode = sideBySide;
        comparison.isLoading = loading;
        // A loading comparison keeps its answers unset. Passing nullopt for answer B gives the
        // stage in between, finished loading with one side still missing.
        if (!loading) {
            comparison.battleResponseA = QStringLiteral("Alpha says **yes**:\n\n- one\n- two");
            comparison.battleResponseB = answerB;
        }
        prepared = comparison;
        showChat(QStringLiteral("chat-1"),
                 {userMessage(QStringLiteral("Which is better?"), clock), comparison});
        // Tests that loop call this again, and the earlier window goes with its bubble when the
        // harness is replaced. Pointers taken from the earlier round must not be kept.
        harness = std::make_unique<BubbleHarness>(width);
        (new CubitScope(harness->kit.root.get()))->provide<HomeCubit>(cubit, false);
        bubble = harness->add(message());
        // The bubble is the connection's context object, so the connection ends with the bubble
        // and a later state change cannot reach a destroyed one.
        QObject::connect(cubit.get(), &CubitBase::stateChanged, bubble,
                         [this] { bubble->setMessage(message()); });
        harness->show();
    }

    // Reads the engine's current list on each call, so it sees what a vote changed. If the id is
    // gone it returns a default message, and the comparisons that follow fail instead of crashing.
    UnifiedChatMessageModel message() const {
        for (const UnifiedChatMessageModel& m : cubit->state().unifiedMessages) {
            if (m.id == QStringLiteral("comparison-1")) {
                return m;
            }
        }
        return {};
    }

    // Gives null when the bubble has no such part, which the tests use to check absence. The
    // default type lets those checks skip naming a widget class.
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return bubble->findChild<T*>(name);
    }
    // A missing label reads as an empty string, so an expectation about its text fails without a
    // null access.
    QString text(const QString& name) const {
        const QLabel* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }
    // The side completes the object name: "A" looks for battleResponseA.
    BattleResponseCard* card(const char* side) const {
        return find<BattleResponseCard>(QStringLiteral("battleResponse") + QString::fromLatin1(side));
    }
    void vote(const char* button) {
        ZunoButton* target = find<ZunoButton>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
        // The revealed body may need another height than the voting one, so the window is fitted
        // again before anything is measured.
        harness->fit();
    }

    UnifiedChatMessageModel prepared;
    std::unique_ptr<BubbleHarness> harness;
    ChatBubble* bubble = nullptr;
};

// While loading, a side-by-side comparison carries the same "Battle Mode" title as a battle; the
// two headers part ways once the answers are in.
TEST_F(ChatBubbleComparisonTest, BothKindsShowTheSameHeaderWhileLoading) {
    for (const bool sideBySide : {false, true}) {
        showComparison(sideBySide, true);
        EXPECT_TRUE(text(QStringLiteral("battleTitle")).endsWith(QStringLiteral("Battle Mode")));
        EXPECT_EQ(text(QStringLiteral("battleWaiting")), QStringLiteral("Models are responding..."));
        for (const char* line : {"battleTitle", "battleWaiting"}) {
            const QLabel* label = find<QLabel>(QString::fromLatin1(line));
            // A label lower than its size hint would have its text clipped.
            EXPECT_TRUE(label->isVisible() && label->height() >= label->sizeHint().height())
                << line << " is drawn whole";
        }
        EXPECT_EQ(card("A"), nullptr);
        EXPECT_EQ(find(QStringLiteral("voteButtons")), nullptr);
        TestScreenshots::save(harness->kit.root.get(),
                              sideBySide ? QStringLiteral("chat_bubble_side_by_side_loading")
                                         : QStringLiteral("chat_bubble_battle_loading"));
    }
}

struct VoteCase {
    const char* name;
    const char* button;
    const char* storedVote;
    // The side expected to carry the trophy and border, or an empty string when the vote favours
    // neither answer.
    const char* winner;
    const char* result;
};

class ComparisonVotes : public ChatBubbleComparisonTest, public ::testing::WithParamInterface<VoteCase> {};

// Checks the bubble before the vote, clicks one button, then follows the outcome into both the
// engine's message and the redrawn bubble.
TEST_P(ComparisonVotes, RevealTheNamesAndTheResult) {
    const VoteCase& row = GetParam();
    showComparison(false, false);
    EXPECT_TRUE(text(QStringLiteral("battleTitle")).endsWith(QStringLiteral("Battle Vote")));
    EXPECT_EQ(text(QStringLiteral("battleHint")), QStringLiteral("Choose the better response"));
    EXPECT_EQ(text(QStringLiteral("voteQuestion")), QStringLiteral("Which response is better?"));
    for (const char* side : {"A", "B"}) {
        EXPECT_EQ(card(side)->findChild<QLabel*>(QStringLiteral("responseLabel"))->text(),
                  QStringLiteral("Response ") + QString::fromLatin1(side));
        // The card leaves the name label out altogether before the vote, rather than keeping it
        // hidden.
        EXPECT_EQ(card(side)->findChild<ChatFitLabel*>(QStringLiteral("modelName")), nullptr)
            << "names hidden";
    }

    vote(row.button);
    EXPECT_GT(bubble->heightForWidth(bubble->width()), 0);
    EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width()))
        << "the window fits the revealed bubble";
    // Taken from the engine and not from the bubble, so it proves the vote was stored as well as
    // drawn.
    const UnifiedChatMessageModel voted = message();
    EXPECT_EQ(voted.battleVoteResult, QString::fromLatin1(row.storedVote));
    EXPECT_TRUE(voted.isBattleRevealed);
    EXPECT_TRUE(text(QStringLiteral("battleTitle")).endsWith(QStringLiteral("Battle Results")));
    EXPECT_EQ(find(QStringLiteral("battleHint")), nullptr);
    EXPECT_EQ(find(QStringLiteral("voteButtons")), nullptr);
    EXPECT_EQ(card("A")->findChild<ChatFitLabel*>(QStringLiteral("modelName"))->text(),
              QStringLiteral("Alpha One"));
    EXPECT_EQ(card("B")->findChild<ChatFitLabel*>(QStringLiteral("modelName"))->text(),
              QStringLiteral("Beta Two"));
    for (const char* side : {"A", "B"}) {
        // The conversion to std::string compares characters; two plain C strings would be compared
        // by address. With winner "A" this is true for A and false for B, and with "" it is false
        // for both.
        const bool winner = std::string(row.winner) == side;
        EXPECT_EQ(card(side)->showsWinnerBorder(), winner) << side;
        EXPECT_EQ(card(side)->findChild<QLabel*>(QStringLiteral("winnerTrophy")) != nullptr, winner) << side;
    }
    const ChatFitLabel* result = find<ChatFitLabel>(QStringLiteral("battleResult"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text().toStdString(), row.result);
    // The label may show a shortened form of its text; equality means nothing was cut off at this
    // width.
    EXPECT_EQ(result->shownText(), result->text()) << "the result is not cut";
    harness->kit.snap(QStringLiteral("chat_bubble_battle_voted_") + QString::fromLatin1(row.name));
}

INSTANTIATE_TEST_SUITE_P(
    Votes, ComparisonVotes,
    ::testing::Values(
        VoteCase{"a_better", "voteA", "variantA", "A", "You chose Response A (Alpha One)"},
        VoteCase{"b_better", "voteB", "variantB", "B", "You chose Response B (Beta Two)"},
        VoteCase{"both_great", "voteBothGreat", "bothGreat", "", "You thought both responses were great!"},
        VoteCase{"none_great", "voteNoneGreat", "noneGreat", "", "You thought neither response was great"}),
    [](const ::testing::TestParamInfo<VoteCase>& info) { return std::string(info.param.name); });

TEST_F(ChatBubbleComparisonTest, ABattleWithOneAnswerTakesNoVoteYet) {
    showComparison(false, false, std::nullopt);
    // The card for the missing answer is still there, with empty text, so both sides keep their
    // place while the vote buttons and result stay away.
    ASSERT_NE(card("B"), nullptr);
    EXPECT_EQ(card("B")->content().answer, QString());
    EXPECT_EQ(find(QStringLiteral("voteButtons")), nullptr);
    EXPECT_EQ(find(QStringLiteral("battleResult")), nullptr);
}

TEST_F(ChatBubbleComparisonTest, SideBySideShowsTheNamesAndNeverVotes) {
    for (const int width : {800, 480}) {
        showComparison(true, false, QStringLiteral("Beta says no"), width);
        // Once loaded, the title names the comparison, and the model names are visible without a
        // vote because the user picked the models.
        EXPECT_TRUE(text(QStringLiteral("battleTitle")).endsWith(QStringLiteral("Side By Side Comparison")));
        EXPECT_EQ(find(QStringLiteral("battleHint")), nullptr);
        EXPECT_EQ(find(QStringLiteral("voteButtons")), nullptr);
        EXPECT_EQ(find(QStringLiteral("battleResult")), nullptr);
        EXPECT_EQ(card("A")->findChild<ChatFitLabel*>(QStringLiteral("modelName"))->text(),
                  QStringLiteral("Alpha One"));
        EXPECT_FALSE(card("A")->showsWinnerBorder());
        harness->kit.snap(QStringLiteral("chat_bubble_side_by_side_") + QString::number(width));
    }
}

TEST_F(ChatBubbleComparisonTest, AFailedAnswerIsMarkedAndTakesNoVote) {
    // As the engine stores a battle whose model B did not answer.
    UnifiedChatMessageModel comparison = UnifiedChatMessageModel::fromBattleMode(
        QStringLiteral("comparison-1"), kAlphaId, QStringLiteral("Alpha One"), kBetaId,
        QStringLiteral("Beta Two"), clock);
    comparison.isLoading = false;
    comparison.battleResponseA = QStringLiteral("Alpha answered");
    comparison.battleResponseB = QStringLiteral("Error: Failed to get response from Beta Two");
    // The failed side is listed by its letter. B is in the list and A is not, so the mark has to
    // appear on one card alone.
    comparison.metadata =
        QJsonObject{{QStringLiteral("battle_failed_sides"), QJsonArray{QStringLiteral("B")}}};
    showChat(QStringLiteral("chat-1"), {comparison});
    // No vote is cast here, so the bubble is bound once and needs neither the engine's scope nor
    // the state connection.
    harness = std::make_unique<BubbleHarness>();
    bubble = harness->add(message());
    harness->show();
    EXPECT_TRUE(card("B")->content().failed);
    EXPECT_FALSE(card("A")->content().failed);
    EXPECT_EQ(find(QStringLiteral("voteButtons")), nullptr);
}

TEST_F(ChatBubbleComparisonTest, TheBattleBeforeTheVoteFitsANarrowWindow) {
    for (const int width : {800, 480}) {
        showComparison(false, false, QStringLiteral("Beta says no"), width);
        for (const ZunoButton* button : bubble->findChildren<ZunoButton*>()) {
            EXPECT_TRUE(captionFits(*button)) << button->objectName().toStdString();
            // A button's geometry is relative to its parent, so it is shifted into the bubble's
            // coordinates. For a button at (10, 5) in a parent at (20, 100), mapTo gives (30,
            // 105), the shift is (20, 100), and the rectangle starts at (30, 105).
            EXPECT_TRUE(bubble->rect().contains(
                button->geometry().translated(button->mapTo(bubble, QPoint()) - button->pos())))
                << button->objectName().toStdString() << " inside the bubble";
        }
        harness->kit.snap(QStringLiteral("chat_bubble_battle_vote_") + QString::number(width));
    }
}

}  // namespace
