/*
 * Runs a recipe from its filled-in ingredients to a generated picture and on to a community post.
 * generateImage builds a message, sends it to the gateway, uploads the inline pictures that come
 * back and records the first as a private post; publishPost makes that post public or creates a
 * new public one. These coroutines can outlive the cubit, so after an await they check a guarded
 * pointer before touching members again. Two flags stop a second generation or publication while
 * one is running. Failures end in the state or, where the flow can go on, only in the console.
 */
#include "features/home/widgets/recipe/logic/recipe_cubit.h"

#include "core/errors/detached_task.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/console_print.h"
#include "core/helpers/exception_text.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"
#include "data/services/open_router_service.h"
#include "data/services/supabase_service.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/recipe/logic/recipe_run.h"
#include "shared/services/global_message_service.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/time/clock.h"

#include <QCoroFuture>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr char kUploadMimeType[] = "image/png";
constexpr char kGeneratedImagePrefix[] = "data:image";

// True only while the value is still raw bytes. An image or sketch whose value is already an
// address returns false and is passed on without an upload.
bool holdsPictureBytes(const Ingredient& ingredient) {
    return (ingredient.type == IngredientType::image || ingredient.type == IngredientType::sketch) &&
           ingredient.value.typeId() == QMetaType::QByteArray;
}

// Choices, message and images can each be absent or empty, and a gap at one level gives nullopt,
// which runGeneration turns into a failure. The picture looked at here is the same one that
// storePictures marks as shown: first choice, first image.
std::optional<QString> firstImageUrl(const OpenRouterCompletionResponseModel& response) {
    if (!response.choices || response.choices->isEmpty()) {
        return std::nullopt;
    }
    const std::optional<OpenRouterMessageResponseModel>& message = response.choices->first().message;
    if (!message || !message->images || message->images->isEmpty()) {
        return std::nullopt;
    }
    return message->images->first().imageUrl.url;
}

// Decodes on a pool thread so that a large picture doesn't block the event loop; the text is
// captured by value because the job runs on after this function returns. Only what follows the
// last comma is decoded: "data:image/png;base64,QUJD" leaves "QUJD", which gives "ABC". Without a
// comma lastIndexOf returns -1, so the whole text from position 0 is decoded.
QFuture<QByteArray> decodeDataUri(const QString& dataUri) {
    return QtConcurrent::run(
        [dataUri] { return QByteArray::fromBase64(dataUri.mid(dataUri.lastIndexOf(u',') + 1).toLatin1()); });
}

}  // namespace

// An empty attachment folder selects the default one under the application's data directory, and a
// null clock selects the system clock.
RecipeCubit::RecipeCubit(std::shared_ptr<SupabaseCommunityRepository> repository,
                         std::shared_ptr<OpenRouterService> gateway, RecipeCubitOptions options,
                         QObject* parent)
    : Cubit(RecipeState{}, parent),
      m_repository(std::move(repository)),
      m_gateway(std::move(gateway)),
      m_attachmentFolder(options.attachmentFolder.isEmpty() ? defaultAttachmentFolder()
                                                            : std::move(options.attachmentFolder)),
      m_clock(options.clock ? *options.clock : Clock::system()) {}

RecipeCubit::~RecipeCubit() = default;

QString RecipeCubit::defaultAttachmentFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recipe_attachments");
}

// Recipe, status and step change in a single emit, so listeners don't see the fill step with the
// previous recipe.
void RecipeCubit::setStructure(Recipe recipe) {
    emit(state().copyWith(
        {.status = RecipeStatus::filling, .step = RecipeStep::fill, .recipe = std::move(recipe)}));
}

void RecipeCubit::goBackToStructure() {
    emit(state().copyWith({.step = RecipeStep::structure}));
}

// Edits a copy of the recipe and emits it whole, because the state is replaced and not changed in
// place. The loop doesn't stop at the first match, so an ingredient that appears in several parts
// gets the same value in each. An unknown id leaves the values as they were, and without a recipe
// the call does nothing.
void RecipeCubit::updateIngredient(const QString& ingredientId, const QVariant& value) {
    if (!state().recipe) {
        return;
    }
    Recipe recipe = *state().recipe;
    for (RecipePart& part : recipe.parts) {
        if (auto* slot = std::get_if<IngredientPart>(&part); slot && slot->ingredient.id == ingredientId) {
            slot->ingredient = slot->ingredient.copyWith(value);
        }
    }
    emit(state().copyWith({.recipe = std::move(recipe)}));
}

void RecipeCubit::startSketching(const QString& ingredientId) {
    emit(state().copyWith({.sketchingIngredientId = ingredientId}));
}

void RecipeCubit::cancelSketching() {
    emit(state().copyWith({}, true));
}

void RecipeCubit::updateTopics(QList<DiscoveryCategory> topics) {
    emit(state().copyWith({.topics = std::move(topics)}));
}

void RecipeCubit::updateHashtags(QStringList hashtags) {
    emit(state().copyWith({.hashtags = std::move(hashtags)}));
}

// Clears the picture and the post id together, so a later publication can neither reuse the old
// picture nor act on the old post. Recipe, topics and hashtags stay, which lets the user run the
// same recipe again.
void RecipeCubit::discardResult() {
    RecipeState next = state();
    next.status = RecipeStatus::initial;
    next.generatedImageUrl.reset();
    next.generatedPostId.reset();
    emit(std::move(next));
}

// Deletes the recorded post, if there is one, and then discards the result in either case. A
// failed deletion is only printed, so the flow returns to its start even when the post may still
// exist in the backend.
QCoro::Task<> RecipeCubit::deletePost() {
    QPointer self(this);
    if (const std::optional<QString> postId = state().generatedPostId) {
        // The local share keeps the repository alive until the request ends, even if the cubit is
        // destroyed meanwhile.
        const std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
        try {
            QCoro::Task<> deleting = repository->deletePost(*postId);
            co_await deleting;
        } catch (...) {
            consolePrint(QStringLiteral("Error deleting post: ") + exceptionText(std::current_exception()));
        }
        if (!self) {
            co_return;
        }
    }
    discardResult();
}

QCoro::Task<> RecipeCubit::generateImage(std::optional<OpenRouterModelModel> model,
                                         AIModelParameters parameters, std::shared_ptr<HomeCubit> home) {
    // A second run would make a second post of the same recipe.
    if (!state().recipe || m_generating) {
        co_return;
    }
    QPointer self(this);
    // Set before the first await, so a second call made during the run already finds it.
    // runGeneration catches the errors of its requests and reports them through the state, so
    // control comes back here and the flag is cleared.
    m_generating = true;
    QCoro::Task<> run = runGeneration(std::move(model), parameters, std::move(home));
    co_await run;
    if (self) {
        m_generating = false;
    }
}

// Goes through preparing, sending, storing and showing in that order, and gives up quietly after a
// step during which the cubit was destroyed.
QCoro::Task<> RecipeCubit::runGeneration(std::optional<OpenRouterModelModel> model,
                                         AIModelParameters parameters, std::shared_ptr<HomeCubit> home) {
    QPointer self(this);
    RecipeState generating = state();
    generating.status = RecipeStatus::generating;
    generating.step = RecipeStep::fill;
    emit(std::move(generating));
    // An id that is present but empty counts as missing, so it selects the default model just as
    // no model at all does.
    const QString modelId =
        model && model->id && !model->id->isEmpty() ? *model->id : QString::fromLatin1(kDefaultImageModelId);
    // Stays empty when no model was chosen, even though the request then uses the default id.
    const std::optional<QString> modelName = model ? model->name : std::nullopt;
    try {
        // Reading the recipe without a check relies on generateImage, which has tested it with no
        // await in between.
        QCoro::Task<RecipeRun> preparing = RecipeRun::prepare(*state().recipe, m_attachmentFolder, m_clock);
        const RecipeRun run = co_await preparing;
        if (!self) {
            co_return;
        }
        OpenRouterCompletionOptions options;
        options.enableImageGeneration = true;
        options.temperature = parameters.temperature;
        options.topP = parameters.topP;
        options.presencePenalty = parameters.presencePenalty;
        options.frequencyPenalty = parameters.frequencyPenalty;
        const std::shared_ptr<OpenRouterService> gateway = m_gateway;
        QList<OpenRouterMessageModel> messages;
        messages.append(run.message);
        QCoro::Task<OpenRouterCompletionResponseModel> sending =
            gateway->sendMessage(std::nullopt, std::move(messages), modelId, options);
        OpenRouterCompletionResponseModel response = co_await sending;
        if (!self) {
            co_return;
        }
        // Storing comes before the address is read, so the state gets the public address and not
        // the inline data. A picture that couldn't be stored keeps its data address and is still
        // shown.
        QCoro::Task<OpenRouterCompletionResponseModel> storing =
            storePictures(std::move(response), run.templateText, modelName, modelId);
        const OpenRouterCompletionResponseModel stored = co_await storing;
        if (!self) {
            co_return;
        }
        const std::optional<QString> imageUrl = firstImageUrl(stored);
        // An answer without a picture isn't an error for the gateway, so it has to be turned into
        // a failure here.
        if (!imageUrl) {
            publishFailure(QString::fromLatin1(kNoImageText));
            co_return;
        }
        // The state is read anew at this point because recordPrivatePost may have put the post id
        // and prompt into it. Building on the earlier copy would lose them, and publishing would
        // not find the post.
        RecipeState success = state();
        success.status = RecipeStatus::success;
        success.generatedImageUrl = imageUrl;
        emit(std::move(success));
        if (home) {
            // Saving into the chat isn't awaited: the success has been emitted already and doesn't
            // depend on it.
            detach(home->saveRecipeInteraction(run.prompt, run.attachments, *imageUrl));
        }
    } catch (...) {
        // The error is handed on even when the cubit is gone; only the state change needs the
        // cubit. The returned text may be empty, and the failure then has no message.
        const std::optional<QString> shown = BackendFailureText::shown(
            std::current_exception(), QStringLiteral("Error making the recipe's picture"));
        if (self) {
            publishFailure(shown);
        }
    }
}

// Returns the response with its inline pictures replaced by public addresses. Uploads go under the
// user's id, so without a signed-in user the response comes back as it was and no post is
// recorded. The parameters are taken by value because they must survive the awaits.
QCoro::Task<OpenRouterCompletionResponseModel> RecipeCubit::storePictures(
    OpenRouterCompletionResponseModel response, QString templateText, std::optional<QString> modelName,
    QString modelId) {
    QPointer self(this);
    const std::optional<BackendUser> user = SupabaseService::currentUser();
    if (!user || !response.choices) {
        co_return response;
    }
    // The nested lists are copied, edited and put back at the end, so an early return hands out
    // the response unchanged.
    QList<OpenRouterCompletionChoiceModel> choices = *response.choices;
    for (qsizetype choice = 0; choice < choices.size(); ++choice) {
        if (!choices.at(choice).message || !choices.at(choice).message->images) {
            continue;
        }
        QList<OpenRouterImageModel> images = *choices.at(choice).message->images;
        for (qsizetype index = 0; index < images.size(); ++index) {
            const QString url = images.at(index).imageUrl.url;
            // A picture that is already a web address is left alone: it is neither uploaded nor
            // recorded as a post.
            if (!url.startsWith(QLatin1String(kGeneratedImagePrefix))) {
                continue;
            }
            // The index tells pictures of one choice apart even within the same millisecond: the
            // second one stored at 1700000000000 is named generated_image_1700000000000_1.png.
            const QString name = QStringLiteral("generated_image_%1_%2.png").arg(epochMs()).arg(index);
            // Only the picture the flow shows becomes a post: Publish and Delete act on it.
            const bool shown = choice == 0 && index == 0;
            QCoro::Task<std::optional<QString>> storing =
                storePicture(user->id, name, url, shown, templateText, modelName, modelId);
            const std::optional<QString> stored = co_await storing;
            if (!self) {
                co_return response;
            }
            // No value means that the upload failed, and the picture then keeps its inline data.
            if (stored) {
                images[index].imageUrl.url = *stored;
            }
        }
        choices[choice].message->images = images;
    }
    response.choices = choices;
    co_return response;
}

// Decodes and uploads one picture and, for the shown one, records the private post. Errors are
// printed and not passed on, so one bad picture doesn't end the whole generation.
QCoro::Task<std::optional<QString>> RecipeCubit::storePicture(QString userId, QString name, QString dataUri,
                                                              bool shown, QString templateText,
                                                              std::optional<QString> modelName,
                                                              QString modelId) {
    QPointer self(this);
    std::optional<QString> publicUrl;
    try {
        QFuture<QByteArray> decoding = decodeDataUri(dataUri);
        const QByteArray bytes = co_await decoding;
        QCoro::Task<QString> uploading = upload(userId, name, bytes);
        const QString address = co_await uploading;
        // Set before the post is recorded, so that a failure there still returns the address of
        // the uploaded picture. If decoding or uploading throws, this line isn't reached and the
        // result is nullopt.
        publicUrl = address;
        // Recording reads the recipe, topics and hashtags from the cubit, so it is left out once
        // the cubit is gone.
        if (shown && self) {
            QCoro::Task<> recording = recordPrivatePost(address, templateText, modelName, modelId);
            co_await recording;
        }
    } catch (...) {
        consolePrint(QStringLiteral("Error processing image: ") + exceptionText(std::current_exception()));
    }
    co_return publicUrl;
}

// Uploads the ingredient pictures first, because the draft should refer to them by address, and
// then creates the post as private. Exceptions go to storePicture, which prints them.
QCoro::Task<> RecipeCubit::recordPrivatePost(QString imageUrl, QString templateText,
                                             std::optional<QString> modelName, QString modelId) {
    QPointer self(this);
    const std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<QList<Ingredient>> preparing = prepareIngredientsForPublishing();
    const QList<Ingredient> ingredients = co_await preparing;
    if (!self) {
        co_return;
    }
    CommunityPostDraft draft = recipeDraft(imageUrl, templateText, modelName, modelId, ingredients, false);
    QCoro::Task<CommunityPost> creating = repository->createCommunityPost(std::move(draft));
    const CommunityPost post = co_await creating;
    if (!self) {
        co_return;
    }
    RecipeState::Changes recorded;
    // Post id, prompt and model are kept together: the id lets runPublication publish this very
    // post, and the rest lets it build a new one if that fails.
    recorded.generatedPostId = post.id;
    recorded.generatedUserPrompt = templateText;
    recorded.generatedModelName = modelName;
    recorded.generatedModelId = modelId;
    emit(state().copyWith(recorded));
}

// Stores the bytes under the user's own folder and returns the public address: user "u1" and name
// "a.png" give the path "u1/a.png". A failure is thrown and not returned, and the callers catch it
// for each picture.
QCoro::Task<QString> RecipeCubit::upload(QString userId, QString name, QByteArray bytes) {
    BackendClient& client = SupabaseService::client();
    const QString path = userId + u'/' + name;
    // The client is only borrowed, so it may be destroyed during the upload. The guard then turns
    // null, and the code throws instead of asking a dead object for the address.
    QPointer<BackendClient> guard(&client);
    const QString bucket = QString::fromLatin1(kBucket);
    const QString contentType = QString::fromLatin1(kUploadMimeType);
    QCoro::Task<BackendResult<QString>> uploading =
        client.uploadObject(bucket, path, std::move(bytes), contentType);
    const BackendResult<QString> stored = co_await uploading;
    // The backend reports failure as a value; throwing it gives callers one way to handle both
    // this and a lost client.
    if (!stored.isOk()) {
        throw BackendException(stored.error());
    }
    if (!guard) {
        throw GeneralException(QStringLiteral("The backend client went away during the upload"));
    }
    co_return guard->publicObjectUrl(bucket, path);
}

// Returns the recipe's ingredients in their order, with picture bytes replaced by the address of
// an uploaded copy. The state keeps the bytes. Without a signed-in user, or when an upload fails,
// the ingredient is passed on unchanged, so the list loses no entry while the cubit lives.
QCoro::Task<QList<Ingredient>> RecipeCubit::prepareIngredientsForPublishing() {
    if (!state().recipe) {
        co_return {};
    }
    QPointer self(this);
    // Copied once, because the user can edit the recipe during the uploads and the loop must not
    // run over a changing list.
    const QList<Ingredient> ingredients = state().recipe->ingredients();
    const std::optional<BackendUser> user = SupabaseService::currentUser();
    // One time serves the whole list; the ingredient ids in the names tell the uploads apart.
    const qint64 stamp = epochMs();
    QList<Ingredient> prepared;
    for (const Ingredient& ingredient : ingredients) {
        if (!holdsPictureBytes(ingredient) || !user) {
            prepared.append(ingredient);
            continue;
        }
        // The id may come from another user's post: it must stay one part of the path.
        const QString name = QStringLiteral("ingredient_") + HomeCubit::temporaryUploadName(ingredient.id) +
                             u'_' + QString::number(stamp) + QStringLiteral(".png");
        try {
            const QByteArray bytes = ingredient.value.toByteArray();
            QCoro::Task<QString> uploading = upload(user->id, name, bytes);
            const QString url = co_await uploading;
            Ingredient uploaded = ingredient;
            uploaded.value = url;
            prepared.append(std::move(uploaded));
        } catch (...) {
            consolePrint(QStringLiteral("Error uploading ingredient image: ") +
                         exceptionText(std::current_exception()));
            prepared.append(ingredient);
        }
        // The list may be incomplete here. Both callers check their own guard next and drop it.
        if (!self) {
            co_return prepared;
        }
    }
    co_return prepared;
}

// Returns whether this call published the recipe. A call refused because another is running
// returns false, although that other one may still succeed.
QCoro::Task<bool> RecipeCubit::publishPost() {
    // A second publication would make a second public post.
    if (m_publishing) {
        co_return false;
    }
    QPointer self(this);
    m_publishing = true;
    const bool published = co_await runPublication();
    if (self) {
        m_publishing = false;
    }
    co_return published;
}

// Tries two ways in turn. A recorded private post is published first; if there is none, or that
// attempt throws, a new public post is created from the remembered picture and prompt. The first
// failure is only printed because the second way can still succeed, while a failure of the second
// reaches the state.
QCoro::Task<bool> RecipeCubit::runPublication() {
    QPointer self(this);
    publishStatus(RecipePublishStatus::loading);
    const std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    if (const std::optional<QString> postId = state().generatedPostId) {
        try {
            // The private post was recorded with the topics and hashtags of that moment, so the
            // current ones are read now and sent along.
            const QStringList topics = topicLabels();
            const QStringList hashtags = state().hashtags;
            QCoro::Task<CommunityPost> publishing = repository->publishPost(*postId, topics, hashtags);
            co_await publishing;
            // The request has succeeded, so the answer is true even though there is no cubit left
            // to show it.
            if (!self) {
                co_return true;
            }
            publishSucceeded();
            co_return true;
        } catch (...) {
            consolePrint(QStringLiteral("Failed to publish existing post: ") +
                         exceptionText(std::current_exception()));
        }
        if (!self) {
            co_return false;
        }
    }

    // The prompt is set only by recordPrivatePost, which needs a signed-in user. When it is
    // missing and nobody is signed in, the reason shown is therefore the request to sign in, and
    // otherwise a general one.
    if (!state().generatedImageUrl || !state().generatedUserPrompt) {
        const QString reason = SupabaseService::currentUser() ? QStringLiteral("An error occurred")
                                                              : QString::fromLatin1(kSignInToPublishText);
        publishStatus(RecipePublishStatus::failure, reason);
        co_return false;
    }
    try {
        QCoro::Task<QList<Ingredient>> preparing = prepareIngredientsForPublishing();
        const QList<Ingredient> ingredients = co_await preparing;
        if (!self) {
            co_return false;
        }
        CommunityPostDraft draft =
            recipeDraft(*state().generatedImageUrl, *state().generatedUserPrompt, state().generatedModelName,
                        state().generatedModelId, ingredients, true);
        QCoro::Task<CommunityPost> creating = repository->createCommunityPost(std::move(draft));
        co_await creating;
        if (!self) {
            co_return true;
        }
        publishSucceeded();
        co_return true;
    } catch (...) {
        const std::optional<QString> shown = BackendFailureText::shown(
            std::current_exception(), QStringLiteral("Error publishing the recipe"));
        if (self) {
            const QString failed = QStringLiteral("Failed to publish post");
            // With the reason "timeout" the text reads "Failed to publish post: timeout"; without
            // a reason it ends before the colon.
            publishStatus(RecipePublishStatus::failure,
                          shown ? failed + QStringLiteral(": ") + *shown : failed);
        }
    }
    co_return false;
}

// Assigns the message even when it is empty, so the text of an earlier failure doesn't remain
// under a new one.
void RecipeCubit::publishFailure(const std::optional<QString>& errorMessage) {
    RecipeState failed = state();
    failed.status = RecipeStatus::failure;
    failed.errorMessage = errorMessage;
    emit(std::move(failed));
}

// Unlike publishFailure, this keeps the previous message when none is given. After loading or
// success an old text can still be in the state, so the message has to be read together with the
// status.
void RecipeCubit::publishStatus(RecipePublishStatus status, const std::optional<QString>& errorMessage) {
    RecipeState next = state();
    next.publishStatus = status;
    if (errorMessage) {
        next.errorMessage = errorMessage;
    }
    emit(std::move(next));
}

void RecipeCubit::publishSucceeded() {
    GlobalMessageService::show(MessageType::success, QString::fromLatin1(kPublishedText));
    publishStatus(RecipePublishStatus::success);
}

// One argument sets both the privacy level and the published flag, so they can't disagree: true
// gives "world" and published, false gives "private" and unpublished. Topics and hashtags come
// from the state at the time of the call, while the rest is passed in by the caller.
CommunityPostDraft RecipeCubit::recipeDraft(const QString& imageUrl, const QString& templateText,
                                            const std::optional<QString>& modelName,
                                            const std::optional<QString>& modelId,
                                            const QList<Ingredient>& ingredients, bool forTheWorld) const {
    CommunityPostDraft draft;
    draft.images.append(imageUrl);
    draft.highlight = QString::fromLatin1(kPostHighlight);
    draft.mode = ChatMode::mix;
    draft.modelName = modelName;
    draft.privacyLevel = forTheWorld ? QStringLiteral("world") : QStringLiteral("private");
    draft.userPrompt = templateText;
    draft.modelId = modelId;
    draft.published = forTheWorld;
    draft.ingredients = ingredients;
    draft.topics = topicLabels();
    draft.hashtags = state().hashtags;
    return draft;
}

qint64 RecipeCubit::epochMs() const {
    // The integer division drops the part below a millisecond: 1700000000123456 microseconds
    // become 1700000000123.
    return m_clock.now().microsecondsSinceEpoch() / 1000;
}

// Keeps the order in which the topics stand in the state; with none chosen the list is empty.
QStringList RecipeCubit::topicLabels() const {
    QStringList labels;
    for (const DiscoveryCategory topic : state().topics) {
        labels.append(discoveryCategoryLabel(topic));
    }
    return labels;
}
