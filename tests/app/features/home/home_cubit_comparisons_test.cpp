/*
 * Exercises the two ways HomeCubit sets models against each other: side by side with two given
 * models, and battle with two drawn from the user's favourites. In both, one prompt goes to two
 * models and their answers end up in a single message with an A side and a B side. The gateway
 * answers by model id, so each answer names its sender and can be matched to its side. Tests that
 * hold replies back start the task, wait until both requests have arrived, change the chat, open
 * the gate and only then await the task.
 */
#include "app/features/home/home_cubit_fixture.h"

#include "support/qt_printers.h"

#include <QHash>
#include <QSet>
#include <QSignalSpy>

namespace {

const QString kAlpha = QStringLiteral("alpha/one");
const QString kBeta = QStringLiteral("beta/two");
// Its catalogue entry has no name, which makes it the sample for falling back to the id. The
// asynchronous test also uses it as a third model outside the comparison.
const QString kNameless = QStringLiteral("gamma/three");

// The last three kinds are all unusable replies, but they are not treated alike. A body without a
// choices list counts as an answer reading "No response received", whereas an empty list or an
// error status marks the side as failed.
enum class ModelReply { text, noChoices, emptyChoices, errorStatus };

// The model id is put into the answer text, so "Answer of beta/two" on side A would reveal swapped
// sides.
ScriptedReply replyOf(ModelReply kind, const QString& modelId) {
    switch (kind) {
        case ModelReply::text:
            return ScriptedReply::json(
                LocalGateway::completion(QStringLiteral("Answer of ") + modelId, modelId));
        // Starts from a regular completion and takes out the one key, so the missing list is the
        // only difference from a good reply.
        case ModelReply::noChoices: {
            QJsonObject body = LocalGateway::completion(QString(), modelId);
            body.remove(QStringLiteral("choices"));
            return ScriptedReply::json(body);
        }
        // Inserting under an existing key replaces its value, which leaves the list present but
        // empty.
        case ModelReply::emptyChoices: {
            QJsonObject body = LocalGateway::completion(QString(), modelId);
            body.insert(QStringLiteral("choices"), QJsonArray());
            return ScriptedReply::json(body);
        }
        case ModelReply::errorStatus:
            return LocalGateway::errorReply(503, QStringLiteral("Provider unavailable"));
    }
    // The switch returns for each of the four kinds; this line only serves a value outside the
    // enum.
    return {};
}

// Starts each test with a loaded catalogue of three models and a gateway that answers for each of
// them. Tests change the behaviour of single models through answerPerModel().
class HomeCubitComparisonsTest : public HomeCubitFixture {
protected:
    // The base fixture is complete by the time this body runs, so the gateway and the cubit can be
    // used here. The models must be set before the cubit asks for them.
    HomeCubitComparisonsTest() {
        QJsonObject nameless = LocalGateway::model(kNameless);
        nameless.remove(QStringLiteral("name"));
        gateway.setModels({LocalGateway::model(kAlpha, QStringLiteral("Alpha One")),
                           LocalGateway::model(kBeta, QStringLiteral("Beta Two")), nameless});
        awaitTask(cubit->getProvidersAndModels());
        // Default for tests that script nothing: each model answers with text and none waits. A
        // later call installs a new handler in its place.
        answerPerModel({});
    }

    /// Each model answers as `replies` says (text when absent); models in `held` wait for `gate`.
    void answerPerModel(QHash<QString, ModelReply> replies, std::shared_ptr<GatewayGate> gate = {},
                        QStringList held = {}) {
        // The handler runs long after this call has returned, so it captures copies. The shared
        // pointer keeps the gate alive for as long as the handler may use it.
        gateway.setCompletionHandler([replies, gate, held](const QJsonObject& body) {
            const QString modelId = body.value(u"model").toString();
            // Only the listed models stop at the gate, so another model can answer while they
            // wait. Without a gate the list has no effect.
            if (gate && held.contains(modelId)) {
                gate->pass();
            }
            return replyOf(replies.value(modelId, ModelReply::text), modelId);
        });
    }

    // Takes the entry from the cubit's state instead of building one, so that comparisons such as
    // the one for sideBySideModelA see equal models.
    OpenRouterModelModel model(const QString& id) const {
        for (const OpenRouterModelModel& entry : cubit->state().models) {
            if (entry.id == id) {
                return entry;
            }
        }
        // A fatal assertion needs a void function, so this records the failure and returns an
        // empty model. The test goes on but is already marked as failed.
        ADD_FAILURE() << "no model " << id.toStdString();
        return {};
    }

    // Writes raw JSON under the storage key of the fixture's user. This allows lists such as one
    // id twice, and it has to happen before the battle is sent.
    void storeFavorites(const QString& json) {
        locator.get<Box>()->put(FavoritesStorageService::entryKey(QString::fromLatin1(LocalBackend::kAdaId)),
                                BoxValue::fromText(json));
    }

    // Needs at least one message. Call it again after each action instead of keeping the
    // reference, since the cubit may have published a new list by then.
    const UnifiedChatMessageModel& last() const { return cubit->state().unifiedMessages.last(); }

    // Yields an empty list when the message has no metadata, no such key or no array under it, so
    // a comparison without failures compares equal to {}.
    QStringList failedSides(const UnifiedChatMessageModel& message) const {
        QStringList sides;
        if (message.metadata) {
            for (const QJsonValue& side : message.metadata->value(u"battle_failed_sides").toArray()) {
                sides.append(side.toString());
            }
        }
        return sides;
    }

    /// A comparison message answered by alpha and beta, sent side by side.
    QString answeredComparison(QHash<QString, ModelReply> replies = {}) {
        // The replies have to be installed before sending. Once the task is done the comparison is
        // the last message, so last() supplies the id that the vote tests need.
        answerPerModel(std::move(replies));
        awaitTask(cubit->sendSideBySideModeMessage(model(kAlpha), model(kBeta), QStringLiteral("Compare")));
        return last().id;
    }
};

// ---- Outcomes

struct OutcomeCase {
    const char* name;
    // What each model replies, followed by the text each side must show. A failed side shows an
    // error text in place of an answer.
    ModelReply replyA;
    ModelReply replyB;
    const char* answerA;
    const char* answerB;
    // The letters of the failed sides with A before B, as the message's metadata lists them; empty
    // when both sides count as answered.
    QStringList failedSides;
};

class ComparisonOutcomes : public HomeCubitComparisonsTest,
                           public ::testing::WithParamInterface<OutcomeCase> {};

// Checks a side-by-side run from three ends: the message shown, the two requests sent and what the
// log reveals.
TEST_P(ComparisonOutcomes, SideBySideShowsBothAnswersInOneMessage) {
    const OutcomeCase& row = GetParam();
    answerPerModel({{kAlpha, row.replyA}, {kBeta, row.replyB}});
    // Long on purpose. The log check below looks for 50 letters in a row, so even a line that
    // quotes less than half of the 120 would be caught.
    const QString prompt(120, u'p');
    awaitTask(cubit->sendSideBySideModeMessage(model(kAlpha), model(kBeta), prompt));

    const QList<UnifiedChatMessageModel>& shown = cubit->state().unifiedMessages;
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].content, prompt);
    EXPECT_TRUE(shown[0].isMine);
    const UnifiedChatMessageModel& comparison = shown[1];
    // The content is a fixed label; the answers live in the fields for the two sides.
    EXPECT_EQ(comparison.content, QStringLiteral("Battle Mode Response"));
    EXPECT_TRUE(comparison.isBattleMode);
    EXPECT_TRUE(comparison.isSideBySideMode);
    EXPECT_FALSE(comparison.isLoading);
    // Holds in each row, even when both sides fail: failures are recorded per side and not as an
    // error of the message.
    EXPECT_FALSE(comparison.hasError);
    EXPECT_EQ(comparison.battleModelAName, QStringLiteral("Alpha One"));
    EXPECT_EQ(comparison.battleModelBName, QStringLiteral("Beta Two"));
    EXPECT_EQ(comparison.battleResponseA, QString::fromUtf8(row.answerA));
    EXPECT_EQ(comparison.battleResponseB, QString::fromUtf8(row.answerB));
    EXPECT_EQ(failedSides(comparison), row.failedSides);

    // Each model got the whole prompt alone, with only the temperature set.
    const QList<QJsonObject> bodies = gateway.completionBodies();
    ASSERT_EQ(bodies.size(), 2);
    for (const QJsonObject& body : bodies) {
        const QJsonArray messages = body.value(u"messages").toArray();
        // One message per request, so neither the chat so far nor the other model's answer is sent
        // along.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].toObject().value(u"content").toString(), prompt);
        EXPECT_EQ(body.value(u"temperature").toDouble(), cubit->state().modelParameters.temperature);
        EXPECT_FALSE(body.contains(u"modalities"));
    }
    for (const QString& line : linesAboveDebug()) {
        EXPECT_FALSE(line.contains(QString(50, u'p'))) << "prompts reach the log at debug level only";
    }
}

// The rows a_fails and both_fail show that an error status and an empty list lead to the same
// text, which uses the display name and not the id. In no_choices_list side A has no answer
// either, yet it is not listed as failed.
INSTANTIATE_TEST_SUITE_P(Comparisons, ComparisonOutcomes,
                         ::testing::Values(OutcomeCase{"both_answer",
                                                       ModelReply::text,
                                                       ModelReply::text,
                                                       "Answer of alpha/one",
                                                       "Answer of beta/two",
                                                       {}},
                                           OutcomeCase{"a_fails",
                                                       ModelReply::errorStatus,
                                                       ModelReply::text,
                                                       "Error: Failed to get response from Alpha One",
                                                       "Answer of beta/two",
                                                       {QStringLiteral("A")}},
                                           OutcomeCase{"both_fail",
                                                       ModelReply::emptyChoices,
                                                       ModelReply::errorStatus,
                                                       "Error: Failed to get response from Alpha One",
                                                       "Error: Failed to get response from Beta Two",
                                                       {QStringLiteral("A"), QStringLiteral("B")}},
                                           OutcomeCase{"no_choices_list",
                                                       ModelReply::noChoices,
                                                       ModelReply::text,
                                                       "No response received",
                                                       "Answer of beta/two",
                                                       {}}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                             return std::string(info.param.name);
                         });

// With no name in the catalogue the side is labelled "gamma/three", so the label is not left
// empty.
TEST_F(HomeCubitComparisonsTest, ANamelessSideBySideModelIsNamedByItsId) {
    awaitTask(cubit->sendSideBySideModeMessage(model(kNameless), model(kBeta), QStringLiteral("Hi")));
    EXPECT_EQ(last().battleModelAName, kNameless);
    EXPECT_EQ(last().battleResponseA, QStringLiteral("Answer of gamma/three"));
}

// The chat grows while the comparison is still waiting. The answers must go into the message that
// was created for them, now second of four, and not into the last one.
TEST_F(HomeCubitComparisonsTest, AMessageAddedWhileWaitingStaysAndTheAnswersLandById) {
    // The selected model must not be one of the held ones, or the message sent in between would
    // wait at the closed gate as well.
    cubit->selectModel(model(kNameless));
    const auto gate = std::make_shared<GatewayGate>();
    answerPerModel({}, gate, {kAlpha, kBeta});
    // The task starts running at once and is kept without being awaited. Awaiting it here would
    // block, because both replies stay behind the gate until the test opens it.
    QCoro::Task<> comparison =
        cubit->sendSideBySideModeMessage(model(kAlpha), model(kBeta), QStringLiteral("Compare"));
    // Makes sure both comparison requests are out before the chat changes; otherwise the test
    // would not cover the waiting state.
    ASSERT_TRUE(waitForCompletions(2));
    ASSERT_EQ(send(QStringLiteral("Meanwhile")), nullptr);  // the selected model answers at once
    gate->open();
    // Tasks can be moved but not copied, hence the move.
    awaitTask(std::move(comparison));

    const QList<UnifiedChatMessageModel>& shown = cubit->state().unifiedMessages;
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].content, QStringLiteral("Compare"));
    EXPECT_EQ(shown[1].battleResponseA, QStringLiteral("Answer of alpha/one"));
    EXPECT_EQ(shown[1].battleResponseB, QStringLiteral("Answer of beta/two"));
    EXPECT_FALSE(shown[1].isLoading);
    EXPECT_EQ(shown[2].content, QStringLiteral("Meanwhile"));
    EXPECT_EQ(shown[3].content, QStringLiteral("Answer of gamma/three"));
}

// The message that should take the answers no longer exists when they arrive. The task must still
// finish, and it must not bring the message back.
TEST_F(HomeCubitComparisonsTest, AChatClearedWhileWaitingDropsTheAnswers) {
    const auto gate = std::make_shared<GatewayGate>();
    answerPerModel({}, gate, {kAlpha, kBeta});
    QCoro::Task<> comparison =
        cubit->sendSideBySideModeMessage(model(kAlpha), model(kBeta), QStringLiteral("Compare"));
    ASSERT_TRUE(waitForCompletions(2));
    // Clearing comes before the gate opens, so both answers are certain to arrive in an empty
    // chat.
    awaitTask(cubit->clearChat());
    gate->open();
    awaitTask(std::move(comparison));
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty());
}

// ---- Battle picks

TEST_F(HomeCubitComparisonsTest, ABattleHidesNothingButPitsTwoDifferentFavourites) {
    // Exactly two favourites, both in the catalogue, so the pair is certain and only the sides are
    // left to the draw.
    storeFavorites(QStringLiteral("[\"alpha/one\",\"beta/two\"]"));
    cubit->toggleBattleMode();
    // Letting just beta fail makes the sides distinguishable: if alpha was drawn as B, then B
    // holds its answer, A holds the error and the failed sides are "A".
    answerPerModel({{kBeta, ModelReply::errorStatus}});
    awaitTask(cubit->sendBattleModeMessage(QStringLiteral("Fight")));

    const QList<UnifiedChatMessageModel>& shown = cubit->state().unifiedMessages;
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].content, QStringLiteral("Fight"));
    const UnifiedChatMessageModel& battle = shown[1];
    EXPECT_TRUE(battle.isBattleMode);
    EXPECT_FALSE(battle.isSideBySideMode);
    EXPECT_FALSE(battle.isLoading);
    // The models stay unrevealed until a vote is cast, although their ids are already in the
    // message.
    EXPECT_FALSE(battle.isBattleRevealed);
    ASSERT_TRUE(battle.battleModelAId && battle.battleModelBId);
    // Compared as sets because either model may be drawn as A.
    EXPECT_EQ(QSet<QString>({*battle.battleModelAId, *battle.battleModelBId}),
              QSet<QString>({kAlpha, kBeta}));
    // The answers belong to their sides whichever way the draw went.
    const bool alphaIsA = battle.battleModelAId == kAlpha;
    EXPECT_EQ(alphaIsA ? battle.battleResponseA : battle.battleResponseB,
              QStringLiteral("Answer of alpha/one"));
    EXPECT_EQ(alphaIsA ? battle.battleResponseB : battle.battleResponseA,
              QStringLiteral("Error: Failed to get response from Beta Two"));
    EXPECT_EQ(failedSides(battle), QStringList{alphaIsA ? QStringLiteral("B") : QStringLiteral("A")});
    EXPECT_TRUE(cubit->state().isBattleModeEnabled) << "battle mode stays on";
    EXPECT_FALSE(cubit->state().chatId);
}

// Three of the five favourites are not in the catalogue. The draw has to pass over them instead of
// refusing the battle when it meets one.
TEST_F(HomeCubitComparisonsTest, ABattlePitsTheTwoFavouritesTheCatalogueHoldsAmongMany) {
    storeFavorites(
        QStringLiteral("[\"missing/one\",\"alpha/one\",\"missing/two\",\"beta/two\",\"missing/three\"]"));
    cubit->toggleBattleMode();
    // Repeated because the draw is random. Five favourites form ten pairs and only one of them is
    // valid, so an even draw over all five would pass a single round one time in ten, but eight
    // rounds practically never.
    for (int round = 0; round < 8; ++round) {
        awaitTask(cubit->sendBattleModeMessage(QStringLiteral("Fight")));
        // A refused battle ends with an error message in place of a battle, and its text is
        // printed here with the round.
        ASSERT_TRUE(last().isBattleMode) << "round " << round << ": " << last().content.toStdString();
        EXPECT_EQ(QSet<QString>(
                      {last().battleModelAId.value_or(QString()), last().battleModelBId.value_or(QString())}),
                  QSet<QString>({kAlpha, kBeta}));
    }
}

// The favourites are given as the raw JSON to store, so a row can hold a list with a repeated id.
struct PickCase {
    const char* name;
    const char* favorites;
};

class BattlePicksRefused : public HomeCubitComparisonsTest, public ::testing::WithParamInterface<PickCase> {};

// A refusal keeps the user's prompt in the chat and adds the reason as an error message below it.
// It is decided before a model is asked, so the gateway sees no request.
TEST_P(BattlePicksRefused, KeepThePromptAndSayWhy) {
    storeFavorites(QString::fromUtf8(GetParam().favorites));
    cubit->toggleBattleMode();
    awaitTask(cubit->sendBattleModeMessage(QStringLiteral("Fight")));
    EXPECT_EQ(shownContents(), (QStringList{QStringLiteral("Fight"),
                                            QStringLiteral("Battle mode needs two different favourite models "
                                                           "from the model list.")}));
    EXPECT_TRUE(last().hasError);
    EXPECT_TRUE(gateway.completionBodies().isEmpty());
}

// With fewer than two different favourites the draw takes the built-in list, which this catalogue lacks;
// a favourite outside the catalogue, or one that only draws pictures, cannot take part.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, BattlePicksRefused,
    ::testing::Values(PickCase{"one_id_twice", "[\"alpha/one\",\"alpha/one\"]"},
                      PickCase{"one_not_in_the_catalogue", "[\"alpha/one\",\"missing/model\"]"},
                      PickCase{"fewer_than_two", "[\"alpha/one\"]"}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST_F(HomeCubitComparisonsTest, BattleModeOffPublishesNothing) {
    // Favourites that would allow a battle are stored, so the switch is the only thing that can
    // stop it.
    storeFavorites(QStringLiteral("[\"alpha/one\",\"beta/two\"]"));
    // Created after the setup, so it counts only the state changes caused by the send. Zero means
    // that not even the prompt was shown.
    QSignalSpy published(cubit.get(), &HomeCubit::stateChanged);
    awaitTask(cubit->sendBattleModeMessage(QStringLiteral("Fight")));
    EXPECT_EQ(published.count(), 0);
    EXPECT_TRUE(logs.lines().last().contains(
        QStringLiteral("HomeCubit: Attempted to send battle message when battle mode is disabled")));
}

// ---- Votes

TEST_F(HomeCubitComparisonsTest, VotesNameTheWinnerAndATieClearsIt) {
    const QString id = answeredComparison();
    cubit->submitBattleVoteInChat(id, BattleVoteResult::variantA);
    EXPECT_EQ(last().battleVoteResult, QStringLiteral("variantA"));
    EXPECT_EQ(last().battleWinnerId, kAlpha);
    EXPECT_TRUE(last().isBattleRevealed);

    cubit->submitBattleVoteInChat(id, BattleVoteResult::variantB);
    EXPECT_EQ(last().battleWinnerId, kBeta);

    // Follows a vote that had a winner, so the absent winner id shows that the tie removed it. The
    // message stays revealed.
    cubit->submitBattleVoteInChat(id, BattleVoteResult::bothGreat);
    EXPECT_EQ(last().battleVoteResult, QStringLiteral("bothGreat"));
    EXPECT_EQ(last().battleWinnerId, std::nullopt);
    EXPECT_TRUE(last().isBattleRevealed);
    // toString() gives the name with its type in front, while the message stores the bare
    // "variantA" or "bothGreat"; the two forms are not interchangeable.
    EXPECT_EQ(toString(BattleVoteResult::noneGreat), QStringLiteral("BattleVoteResult.noneGreat"));
}

// The name does more than label the row, as the test picks the message to vote on by it. The log
// line is the text expected right before the id.
struct RefusedVoteCase {
    const char* name;
    const char* logLine;
};

class RefusedVotes : public HomeCubitComparisonsTest,
                     public ::testing::WithParamInterface<RefusedVoteCase> {};

// Builds one chat that offers all three targets: a comparison whose B side failed, an ordinary
// answer after it and an id that does not exist.
TEST_P(RefusedVotes, ChangeNothing) {
    const QString comparisonId = answeredComparison({{kBeta, ModelReply::errorStatus}});
    ASSERT_EQ(send(QStringLiteral("Ordinary")), nullptr);
    const std::string row = GetParam().name;
    // Any name other than the first two ends up at the comparison, so a renamed or added row would
    // silently vote on that message.
    const QString id = row == "unknown_id"         ? QStringLiteral("no-such-message")
                       : row == "ordinary_message" ? cubit->state().unifiedMessages.last().id
                                                   : comparisonId;
    const HomeState before = cubit->state();
    // The vote goes to A, the side that did answer. One failed side is enough to refuse a vote on
    // the whole message.
    cubit->submitBattleVoteInChat(id, BattleVoteResult::variantA);
    EXPECT_EQ(cubit->state(), before);
    EXPECT_TRUE(logs.lines().last().contains(QString::fromUtf8(GetParam().logLine) + id));
}

INSTANTIATE_TEST_SUITE_P(
    Comparisons, RefusedVotes,
    ::testing::Values(
        RefusedVoteCase{"unknown_id", "HomeCubit: Battle message not found: "},
        RefusedVoteCase{"ordinary_message", "HomeCubit: Message is not a battle mode message: "},
        RefusedVoteCase{"failed_side", "HomeCubit: Battle message has a failed answer and takes no vote: "}),
    [](const ::testing::TestParamInfo<RefusedVoteCase>& info) { return std::string(info.param.name); });

// ---- Switches

TEST_F(HomeCubitComparisonsTest, SwitchesLeaveTheOtherModeAsDescribed) {
    // The order matters because the switches are not symmetric: turning battle on leaves side by
    // side on, but enabling side by side turns battle off.
    cubit->enableSideBySideMode(model(kAlpha), model(kBeta));
    cubit->toggleBattleMode();
    EXPECT_TRUE(cubit->state().isBattleModeEnabled);
    EXPECT_TRUE(cubit->state().isSideBySideModeEnabled) << "toggling battle leaves side-by-side on";

    cubit->resetSideBySideMode();
    EXPECT_TRUE(cubit->state().isBattleModeEnabled) << "the reset leaves battle mode on";
    EXPECT_FALSE(cubit->state().isSideBySideModeEnabled);
    EXPECT_EQ(cubit->state().sideBySideModelA, model(kAlpha)) << "the models stay";

    // Uses another pair than before, so the check of model B shows that the kept models were
    // replaced.
    cubit->enableSideBySideMode(model(kBeta), model(kNameless));
    EXPECT_FALSE(cubit->state().isBattleModeEnabled) << "side-by-side turns battle off";
    EXPECT_TRUE(cubit->state().isSideBySideModeEnabled);
    EXPECT_EQ(cubit->state().sideBySideModelB, model(kNameless));

    // Battle was just switched off by the call above, so the two toggles go on and off again and
    // must leave no voting overlay behind.
    cubit->toggleBattleMode();
    cubit->toggleBattleMode();
    EXPECT_FALSE(cubit->state().isBattleModeEnabled);
    EXPECT_FALSE(cubit->state().showVotingOverlay);
}

}  // namespace
