// The bridges to the recipe flow, the community's remix and the prompt library.
#include "features/home/cubit/home_cubit.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/models/community_post.h"
#include "data/services/supabase_service.h"

#include <QPointer>

// Carries material from outside the chat into HomeCubit: a finished recipe image, a community post
// to remix, and the list of stored prompts. A recipe run becomes its own two-message chat, stored
// locally first and then in the cloud. A remix copies the post's mode, model and prompts into the
// state and parks its system prompt until acceptPendingSystemPrompt or dismissPendingSystemPrompt
// settles it. State changes are made on a copy of state() that is then handed to emit, and the
// coroutines check a QPointer after an await before they touch the cubit again.
QCoro::Task<> HomeCubit::saveRecipeInteraction(QString prompt, QList<AttachmentModel> attachments,
                                               QString imageUrl) {
    QPointer self(this);
    try {
        // The run is a chat of its own: the chat on screen keeps its messages, mode and model.
        const QString chatId = newId();
        UnifiedChatMessageModel user =
            UnifiedChatMessageModel::fromUser(prompt, attachments, std::nullopt, clock());
        QJsonObject userMetadata;
        userMetadata.insert(QStringLiteral("type"), QStringLiteral("mix"));
        userMetadata.insert(QStringLiteral("original_prompt"), prompt);
        user.metadata = userMetadata;
        UnifiedChatMessageModel answer = UnifiedChatMessageModel::fromAssistant(
            QStringLiteral("Here is your generated recipe image:\n\n![](") + imageUrl + u')', false, false,
            std::nullopt, QStringLiteral("Assistant"), clock());
        QJsonObject answerMetadata;
        answerMetadata.insert(QStringLiteral("type"), QStringLiteral("mix"));
        answerMetadata.insert(QStringLiteral("generated_image_url"), imageUrl);
        answer.metadata = answerMetadata;
        // The list takes copies, so user and answer are still whole for the cloud save further
        // down.
        QList<UnifiedChatMessageModel> exchange{user, answer};
        QString failurePrefix = QStringLiteral("HomeCubit: Error keeping the recipe's chat: ");
        co_await storeChatLocally(chatId, std::move(exchange), QJsonObject(), QJsonObject(),
                                  std::move(failurePrefix));
        // The cubit may be destroyed while the local store is suspended, and the steps below need
        // its state and members.
        if (!self) {
            co_return;
        }

        QStringList files;
        // An attachment without a path stays in the message but gives the upload list no entry.
        // The paths must be gathered before user is moved into the call below.
        for (const AttachmentModel& attachment : std::as_const(user.attachments)) {
            if (!attachment.path.isEmpty()) {
                files.append(attachment.path);
            }
        }
        co_await saveExchangeToCloud(chatId, std::move(user), std::move(files), std::move(answer),
                                     state().selectedImageModel);
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error saving recipe interaction: ") +
                 exceptionText(std::current_exception()));
    }
}

// Everything is prepared in one copy and emitted once, so listeners don't see a half-applied
// remix. A post without a mode is treated as an ask post.
void HomeCubit::remixPost(const CommunityPost& post) {
    const ChatMode mode = post.mode.value_or(ChatMode::ask);
    const std::optional<OpenRouterModelModel> model =
        post.modelId ? catalogueModel(*post.modelId) : std::optional<OpenRouterModelModel>();

    HomeState next = state();
    next.chatMode = mode;
    // A model id the catalogue can't resolve leaves the text model the user already had.
    if (model && mode == ChatMode::ask) {
        next.selectedTextModel = model;
    }
    if (mode == ChatMode::imagine) {
        // The image model is chosen in order: the post's own, then the one already selected, then
        // the first in the catalogue. For example, a post with an unknown model id and no earlier
        // selection ends with firstImageModel().
        if (model) {
            next.selectedImageModel = model;
        } else if (!next.selectedImageModel) {
            next.selectedImageModel = firstImageModel();
        }
        // Imagine sends go to the image model, never to a text model left from another mode.
        if (!next.selectedImageModel) {
            logWarning(
                QStringLiteral("HomeCubit: No image model for the remixed imagine post; the mode stays"));
            showNoImageModelToast();
            // Only the copy has been changed so far, so state() still holds the mode from before
            // the remix.
            next.chatMode = state().chatMode;
        } else {
            next.selectedModel = next.selectedImageModel;
        }
    }
    // Another user's system prompt reaches the chat only once the user accepts it.
    next.systemMessage.reset();
    // Clearing first keeps an unanswered offer from an earlier post from being taken for this
    // one's.
    next.pendingSystemPrompt.reset();
    // A prompt of blanks alone raises no offer. The text is kept untrimmed here, as
    // setSystemMessage trims it on acceptance.
    if (post.systemPrompt && !post.systemPrompt->trimmed().isEmpty()) {
        next.pendingSystemPrompt = post.systemPrompt;
    }
    // A recipe's sentence, with its slot marks, goes to the recipe flow, not into the chat input.
    const bool isRecipe = mode == ChatMode::mix && post.ingredients && post.userPrompt;
    // A mix post that lacks its ingredients is no recipe here, and its prompt falls through to the
    // chat input.
    if (isRecipe) {
        next.remixRecipe =
            Recipe::fromTemplate(newId(), *post.userPrompt, *post.ingredients, Recipe::PictureValues::keep);
    } else if (post.userPrompt) {
        next.prefilledInputText = post.userPrompt;
    }
    emit(std::move(next));
    logInfo(QStringLiteral("HomeCubit: Remixed a post in ") + chatModeNames().nameOf(mode) +
            QStringLiteral(" mode"));

    // A recipe's image model is the recipe's: the chat's saved choices stay its own.
    if (model && model->id && !isRecipe) {
        detach(saveModelSelection(*model->id, mode == ChatMode::imagine));
    }
}

// The prompt is copied out before the dismissal, which empties the field it came from. Acceptance
// therefore emits twice: once to withdraw the offer, once to set the system message.
void HomeCubit::acceptPendingSystemPrompt() {
    const std::optional<QString> pending = state().pendingSystemPrompt;
    if (!pending) {
        return;
    }
    dismissPendingSystemPrompt();
    setSystemMessage(pending);
}

void HomeCubit::dismissPendingSystemPrompt() {
    if (!state().pendingSystemPrompt) {
        return;
    }
    HomeState next = state();
    next.pendingSystemPrompt.reset();
    emit(std::move(next));
}

// The loading flag goes up before the request and comes down on success and on failure alike. A
// failed fetch leaves the earlier prompts in place.
QCoro::Task<> HomeCubit::fetchPrompts() {
    QPointer self(this);
    {
        HomeState next = state();
        next.isPromptsLoading = true;
        emit(std::move(next));
    }
    try {
        QList<PromptModel> prompts = co_await SupabaseService::fetchPrompts();
        if (!self) {
            co_return;
        }
        // The state is read anew after the await, since a copy from before it would undo whatever
        // was emitted in the meantime.
        HomeState next = state();
        next.prompts = std::move(prompts);
        next.isPromptsLoading = false;
        emit(std::move(next));
    } catch (...) {
        if (!self) {
            co_return;
        }
        logError(QStringLiteral("Failed to fetch prompts: ") + exceptionText(std::current_exception()));
        HomeState next = state();
        next.isPromptsLoading = false;
        emit(std::move(next));
    }
}
