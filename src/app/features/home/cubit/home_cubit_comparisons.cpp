// Battle and side-by-side comparisons: one prompt to two models, both answers in one chat message.
#include "features/home/cubit/home_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/local/favorites_storage_service.h"
#include "data/services/open_router_service.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {

// Puts one prompt to two models and gathers both answers in a single chat message. A battle draws
// two random favourites, while side by side takes the two models it is given. Both append the
// user's message and a comparison message, start the two requests together, and let
// publishComparisonAnswers fill that message in by its id. The value of m_chatGeneration taken at
// the start ties the answers to their chat, so they are dropped if it has changed by then. A side
// that failed is noted in the message's metadata, and submitBattleVoteInChat refuses a vote on
// such a message.
constexpr qsizetype kComparisonLogPreview = 50;
// Which sides of a comparison message failed ("A", "B"), so the chat shows them as errors.
constexpr char kComparisonFailedSidesKey[] = "battle_failed_sides";

// Both the single failed request and the failed side-by-side run use this text, so the two read
// alike in the chat.
QString comparisonFailureText(const QString& modelName) {
    return QStringLiteral("Error: Failed to get response from ") + modelName;
}

// The name wins, then the id, then the fallback: a model with no name but the id "x/y" is shown as
// "x/y".
QString nameOrId(const OpenRouterModelModel& model, const QString& fallback) {
    return model.name.value_or(model.id.value_or(fallback));
}

// Missing metadata, a missing key and a value that isn't an array all count as no failure, because
// toArray() then gives an empty array.
bool hasFailedSide(const UnifiedChatMessageModel& message) {
    return message.metadata &&
           !message.metadata->value(QLatin1String(kComparisonFailedSidesKey)).toArray().isEmpty();
}

}  // namespace

// Needs battle mode to be on, otherwise it only logs. The run has three stages: draw two models,
// show the prompt with an unanswered comparison, then await both answers and publish them.
QCoro::Task<> HomeCubit::sendBattleModeMessage(QString prompt) {
    QPointer self(this);
    logDebug(QStringLiteral("HomeCubit: Battle prompt: ") + prompt.left(kComparisonLogPreview));
    if (!state().isBattleModeEnabled) {
        logError(QStringLiteral("HomeCubit: Attempted to send battle message when battle mode is disabled"));
        co_return;
    }
    try {
        // Only the catalogue's text models can answer a battle, so the draw is made among those.
        QHash<QString, OpenRouterModelModel> textModels;
        for (const OpenRouterModelModel& model : computeFilteredModels(ChatMode::ask)) {
            // Models without an id can't be asked and are left out. When two entries share an id,
            // the first one is kept.
            if (model.id && !textModels.contains(*model.id)) {
                textModels.insert(*model.id, model);
            }
        }
        const QList<QString> available = textModels.keys();
        const QStringList ids =
            m_services.favorites->getRandomBattleModels(QSet<QString>(available.begin(), available.end()));
        // With fewer than two ids there is nothing to compare, so the chat gets a visible refusal
        // and no request is sent.
        if (ids.size() < 2) {
            logError(QStringLiteral("HomeCubit: Could not get 2 random models for battle mode"));
            publishComparisonRefusal(
                prompt,
                QStringLiteral("Battle mode needs two different favourite models from the model list."));
            co_return;
        }
        const OpenRouterModelModel modelA = textModels.value(ids.at(0));
        const OpenRouterModelModel modelB = textModels.value(ids.at(1));
        const QString nameA = nameOrId(modelA, QStringLiteral("Model A"));
        const QString nameB = nameOrId(modelB, QStringLiteral("Model B"));
        logInfo(QStringLiteral("HomeCubit: Selected battle models: ") + nameA + QStringLiteral(" vs ") +
                nameB);

        const UnifiedChatMessageModel user =
            UnifiedChatMessageModel::fromUser(prompt, {}, std::nullopt, clock());
        // The new id is the handle by which the answers, and later the vote, find this message
        // again. The missing-id fallbacks differ for A and B, so the two sides stay
        // distinguishable.
        const UnifiedChatMessageModel comparison = UnifiedChatMessageModel::fromBattleMode(
            newId(), modelA.id.value_or(QStringLiteral("unknown-model-a")),
            modelA.name.value_or(QStringLiteral("Model A")),
            modelB.id.value_or(QStringLiteral("unknown-model-b")),
            modelB.name.value_or(QStringLiteral("Model B")), clock());
        // Taken before the first suspension, while the chat is still the one that receives the two
        // messages.
        const quint64 generation = m_chatGeneration;
        HomeState next = state();
        next.unifiedMessages.append(user);
        next.unifiedMessages.append(comparison);
        emit(std::move(next));

        logInfo(QStringLiteral("HomeCubit: Sending parallel requests to battle models"));
        // A QCoro task starts running when it is called, so both requests are under way before the
        // first await. Awaiting A before creating B would put them in sequence: answers taking 3
        // and 5 seconds would need about 8 instead of about 5.
        QCoro::Task<ComparisonAnswer> requestA = sendToBattleModel(modelA, prompt);
        QCoro::Task<ComparisonAnswer> requestB = sendToBattleModel(modelB, prompt);
        const ComparisonAnswer answerA = co_await requestA;
        const ComparisonAnswer answerB = co_await requestB;
        // Both awaits are over here, and the cubit may have gone during either of them.
        if (!self) {
            co_return;
        }
        // The last argument stays false even if a model failed: that is recorded per side, so the
        // other side's answer still shows as a normal one.
        if (publishComparisonAnswers(generation, comparison.id, answerA, answerB, false)) {
            logInfo(QStringLiteral("HomeCubit: Battle mode responses received and added to chat"));
        }
    } catch (...) {
        const QString failureText = exceptionText(std::current_exception());
        logError(QStringLiteral("HomeCubit: Error in battle mode message: ") + failureText);
        HomeState next = state();
        next.unifiedMessages.append(UnifiedChatMessageModel::fromAssistant(
            QStringLiteral("Battle mode failed: ") + failureText, false, true, failureText,
            QStringLiteral("Assistant"), clock()));
        next.isBattleModeEnabled = false;
        safeEmit(std::move(next));
    }
}

// Shows the prompt followed by an error message, so the user's text isn't lost from view. Battle
// mode itself is left as it was.
void HomeCubit::publishComparisonRefusal(const QString& prompt, const QString& errorText) {
    HomeState next = state();
    next.unifiedMessages.append(UnifiedChatMessageModel::fromUser(prompt, {}, std::nullopt, clock()));
    next.unifiedMessages.append(UnifiedChatMessageModel::fromAssistant(errorText, false, true, errorText,
                                                                       QStringLiteral("Assistant"), clock()));
    emit(std::move(next));
}

// Follows the same path as a battle but with given models and visible names. If the run itself
// breaks after the comparison message was shown, both of its sides are filled with failure texts
// so that it doesn't stay unanswered.
QCoro::Task<> HomeCubit::sendSideBySideModeMessage(OpenRouterModelModel modelA, OpenRouterModelModel modelB,
                                                   QString prompt) {
    QPointer self(this);
    const QString nameA = nameOrId(modelA, QStringLiteral("Model A"));
    const QString nameB = nameOrId(modelB, QStringLiteral("Model B"));
    // Empty until the comparison message has been emitted, which tells the catch block whether
    // there is a message to fill in.
    std::optional<QString> comparisonId;
    const quint64 generation = m_chatGeneration;
    try {
        logDebug(QStringLiteral("HomeCubit: Side By Side prompt: ") + prompt.left(kComparisonLogPreview));
        logInfo(QStringLiteral("HomeCubit: Selected models: ") + nameA + QStringLiteral(" vs ") + nameB);
        const UnifiedChatMessageModel user =
            UnifiedChatMessageModel::fromUser(prompt, {}, std::nullopt, clock());
        UnifiedChatMessageModel comparison = UnifiedChatMessageModel::fromBattleMode(
            newId(), modelA.id.value_or(QStringLiteral("unknown")), nameA,
            modelB.id.value_or(QStringLiteral("unknown")), nameB, clock());
        // The message comes from the same factory as a battle's, and this flag is what marks it as
        // side by side.
        comparison.isSideBySideMode = true;
        HomeState next = state();
        next.unifiedMessages.append(user);
        next.unifiedMessages.append(comparison);
        emit(std::move(next));
        comparisonId = comparison.id;

        logInfo(QStringLiteral("HomeCubit: Sending parallel requests to Side By Side models"));
        QCoro::Task<ComparisonAnswer> requestA = sendToSideBySideModel(modelA, prompt);
        QCoro::Task<ComparisonAnswer> requestB = sendToSideBySideModel(modelB, prompt);
        const ComparisonAnswer answerA = co_await requestA;
        const ComparisonAnswer answerB = co_await requestB;
        if (!self) {
            co_return;
        }
        if (publishComparisonAnswers(generation, comparison.id, answerA, answerB, false)) {
            logInfo(QStringLiteral("HomeCubit: Side By Side responses received and updated"));
        }
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error in Side By Side message: ") +
                 exceptionText(std::current_exception()));
        // The whole run failed here, not one model, so both sides are marked as failed and the
        // message as a whole gets hasError. The generation check inside the call still applies.
        if (self && comparisonId) {
            const ComparisonAnswer failedA{comparisonFailureText(nameA), true};
            const ComparisonAnswer failedB{comparisonFailureText(nameB), true};
            publishComparisonAnswers(generation, *comparisonId, failedA, failedB, true);
        }
    }
}

// Writes both answers into the message with the given id and clears its loading mark. It returns
// false only when the chat generation has moved on. If the generation matches but no message has
// the id, the messages stay as they are and the result is still true.
bool HomeCubit::publishComparisonAnswers(quint64 generation, const QString& messageId,
                                         const ComparisonAnswer& a, const ComparisonAnswer& b,
                                         bool hasError) {
    if (generation != m_chatGeneration) {
        logInfo(QStringLiteral("HomeCubit: The chat changed during the comparison; its answers are dropped"));
        return false;
    }
    HomeState next = state();
    for (UnifiedChatMessageModel& message : next.unifiedMessages) {
        if (message.id != messageId) {
            continue;
        }
        message.isLoading = false;
        // An error already set on the message survives a later call that passes false.
        message.hasError = message.hasError || hasError;
        message.battleResponseA = a.text;
        message.battleResponseB = b.text;
        QJsonArray failedSides;
        if (a.failed) {
            failedSides.append(QStringLiteral("A"));
        }
        if (b.failed) {
            failedSides.append(QStringLiteral("B"));
        }
        // With A answered and B failed, the metadata gets "battle_failed_sides": ["B"] while
        // hasError keeps its value. With two good answers the key isn't written.
        if (!failedSides.isEmpty()) {
            // The existing metadata is extended, not replaced, so its other keys survive.
            QJsonObject metadata = message.metadata.value_or(QJsonObject());
            metadata.insert(QLatin1String(kComparisonFailedSidesKey), failedSides);
            message.metadata = metadata;
        }
    }
    safeEmit(std::move(next));
    return true;
}

// Passes the task straight through without being a coroutine itself. The label "battle" only
// shapes the log lines.
QCoro::Task<HomeCubit::ComparisonAnswer> HomeCubit::sendToBattleModel(OpenRouterModelModel model,
                                                                      QString prompt) {
    return askComparisonModel(std::move(model), std::move(prompt), QStringLiteral("battle"));
}

QCoro::Task<HomeCubit::ComparisonAnswer> HomeCubit::sendToSideBySideModel(OpenRouterModelModel model,
                                                                          QString prompt) {
    return askComparisonModel(std::move(model), std::move(prompt), QStringLiteral("Side By Side"));
}

// Asks one model and turns a failed request into an answer with failed set to true, so one side's
// failure doesn't cost the other side its answer. The parameters are taken by value because the
// coroutine outlives the caller's expressions.
QCoro::Task<HomeCubit::ComparisonAnswer> HomeCubit::askComparisonModel(OpenRouterModelModel model,
                                                                       QString prompt, QString kind) {
    const QString name = model.name.value_or(model.id.value_or(QString()));
    // This local share keeps the gateway alive for the whole request, even if the cubit is
    // destroyed meanwhile.
    const std::shared_ptr<OpenRouterService> gateway = m_services.gateway;
    OpenRouterCompletionOptions options;
    // Read before the await, so later parameter changes don't affect a request under way. After
    // the await the code works on its own locals, which is why it needs no QPointer.
    options.temperature = state().modelParameters.temperature;
    QList<OpenRouterMessageModel> messages{
        OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, prompt)};
    const QString modelId = model.id.value_or(QString());
    try {
        logInfo(QStringLiteral("HomeCubit: Sending ") + kind + QStringLiteral(" prompt to model: ") + name);
        const OpenRouterCompletionResponseModel response =
            co_await gateway->sendMessage(std::nullopt, messages, modelId, options);
        // This text stands when the response has no choices field or its first choice has no
        // message, and it counts as an answer, not as a failure. A choices list that is present
        // but empty throws and so becomes a failed side.
        QString answer = QStringLiteral("No response received");
        if (response.choices) {
            if (response.choices->isEmpty()) {
                throw std::runtime_error("the answer holds an empty choices list");
            }
            const OpenRouterCompletionChoiceModel& choice = response.choices->first();
            if (choice.message) {
                answer = choice.message->textOrReason(choice.finishReason);
            }
        }
        logDebug(QStringLiteral("HomeCubit: ") + kind + QStringLiteral(" answer: ") +
                 answer.left(kComparisonLogPreview));
        co_return ComparisonAnswer{answer, false};
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error sending to ") + kind + QStringLiteral(" model ") + name +
                 QStringLiteral(": ") + exceptionText(std::current_exception()));
    }
    co_return ComparisonAnswer{comparisonFailureText(name), true};
}

// Records the vote, works out the winning model and reveals the battle in one emit. An unknown id,
// a message that isn't a battle, or a battle with a failed side is logged and leaves the state
// unchanged.
void HomeCubit::submitBattleVoteInChat(const QString& messageId, BattleVoteResult vote) {
    const QString voteName = battleVoteResultName(vote);
    logInfo(QStringLiteral("HomeCubit: Submitting battle vote for message ") + messageId +
            QStringLiteral(": ") + voteName);
    try {
        HomeState next = state();
        // The iterator points into the copy, so the edits below reach the chat only through the
        // emit. It must not be used after next has been moved.
        const auto found =
            std::find_if(next.unifiedMessages.begin(), next.unifiedMessages.end(),
                         [&messageId](const UnifiedChatMessageModel& m) { return m.id == messageId; });
        if (found == next.unifiedMessages.end()) {
            logError(QStringLiteral("HomeCubit: Battle message not found: ") + messageId);
            return;
        }
        if (!found->isBattleMode) {
            logError(QStringLiteral("HomeCubit: Message is not a battle mode message: ") + messageId);
            return;
        }
        if (hasFailedSide(*found)) {
            logError(QStringLiteral("HomeCubit: Battle message has a failed answer and takes no vote: ") +
                     messageId);
            return;
        }
        // A vote for A stores model A's id and a vote for B stores model B's. For other results
        // the winner stays empty, while the vote's name is still recorded.
        std::optional<QString> winner;
        if (vote == BattleVoteResult::variantA) {
            winner = found->battleModelAId;
        } else if (vote == BattleVoteResult::variantB) {
            winner = found->battleModelBId;
        }
        found->battleVoteResult = voteName;
        found->battleWinnerId = winner;
        found->isBattleRevealed = true;
        emit(std::move(next));
        logInfo(QStringLiteral("HomeCubit: Battle vote submitted successfully for message ") + messageId);
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error submitting battle vote for message ") + messageId +
                 QStringLiteral(": ") + exceptionText(std::current_exception()));
    }
}

void HomeCubit::toggleBattleMode() {
    try {
        const bool enabled = !state().isBattleModeEnabled;
        logInfo(QStringLiteral("HomeCubit: Toggling battle mode to: ") +
                (enabled ? QStringLiteral("true") : QStringLiteral("false")));
        HomeState next = state();
        next.isBattleModeEnabled = enabled;
        // The voting overlay belongs to battle mode and would otherwise stay up after the mode is
        // off.
        if (!enabled) {
            next.showVotingOverlay = false;
        }
        emit(std::move(next));
        logInfo(QStringLiteral("HomeCubit: Battle mode ") +
                (enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error toggling battle mode: ") +
                 exceptionText(std::current_exception()));
    }
}

// Switches battle mode and its overlay off in the same emit that turns side by side on, so
// listeners don't see both modes active in between.
void HomeCubit::enableSideBySideMode(const OpenRouterModelModel& modelA, const OpenRouterModelModel& modelB) {
    try {
        logInfo(QStringLiteral("HomeCubit: Enabling Side By Side mode with models: ") +
                nameOrId(modelA, QString()) + QStringLiteral(" vs ") + nameOrId(modelB, QString()));
        HomeState next = state();
        next.isBattleModeEnabled = false;
        next.showVotingOverlay = false;
        next.isSideBySideModeEnabled = true;
        next.sideBySideModelA = modelA;
        next.sideBySideModelB = modelB;
        emit(std::move(next));
        logInfo(QStringLiteral("HomeCubit: Side By Side mode enabled successfully"));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error enabling Side By Side mode: ") +
                 exceptionText(std::current_exception()));
    }
}

// Only the flag is lowered. The two chosen models stay in the state until enableSideBySideMode
// replaces them.
void HomeCubit::resetSideBySideMode() {
    try {
        logInfo(QStringLiteral("HomeCubit: Resetting Side By Side mode state"));
        HomeState next = state();
        next.isSideBySideModeEnabled = false;
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error resetting Side By Side mode: ") +
                 exceptionText(std::current_exception()));
    }
}
