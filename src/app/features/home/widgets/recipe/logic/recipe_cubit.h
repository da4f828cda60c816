#pragma once

#include "core/state/cubit.h"
#include "data/models/ai_model_parameters.h"
#include "data/models/open_router_model_model.h"
#include "features/home/widgets/recipe/logic/recipe_state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class Clock;
class HomeCubit;
class OpenRouterService;
class SupabaseCommunityRepository;
struct CommunityPostDraft;
struct OpenRouterCompletionResponseModel;

/// Where the attachment files of a recipe run go, and the clock that names them.
struct RecipeCubitOptions {
    /// The app's own folder when empty.
    QString attachmentFolder;
    const Clock* clock = nullptr;
};

/// The state holder of one recipe flow: the recipe being filled, its generated picture and the community
/// post made from it. Asynchronous operations read the state afresh after every wait, so changes made
/// meanwhile survive. UI thread only.
class RecipeCubit final : public Cubit<RecipeState> {
    Q_OBJECT

public:
    static constexpr char kDefaultImageModelId[] = "google/gemini-2.5-flash-image";
    /// The generated pictures become the pictures of community posts, which every viewer loads.
    static constexpr char kBucket[] = "public-pictures";
    static constexpr char kPostHighlight[] = "Generated Recipe Image";
    static constexpr char kPublishedText[] = "Post published successfully";
    static constexpr char kNoImageText[] = "No image was returned";
    static constexpr char kSignInToPublishText[] = "Sign in to publish your recipe";

    RecipeCubit(std::shared_ptr<SupabaseCommunityRepository> repository,
                std::shared_ptr<OpenRouterService> gateway, RecipeCubitOptions options = {},
                QObject* parent = nullptr);
    ~RecipeCubit() override;

    /// The app-private folder for the pictures a run attaches.
    static QString defaultAttachmentFolder();

    /// Takes `recipe` to fill: the fill step, status filling; an earlier result stays.
    void setStructure(Recipe recipe);
    void goBackToStructure();
    /// Gives every slot `ingredientId` of the recipe `value` (null keeps the old value); nothing without a
    /// recipe.
    void updateIngredient(const QString& ingredientId, const QVariant& value);
    void startSketching(const QString& ingredientId);
    void cancelSketching();
    void updateTopics(QList<DiscoveryCategory> topics);
    void updateHashtags(QStringList hashtags);
    /// Back to status initial without the picture and its post id.
    void discardResult();
    /// Deletes the post of the picture, if there is one, then discards the result. Never fails.
    QCoro::Task<> deletePost();

    /// Sends the filled recipe to `model` (the default image model without one), uploads the returned
    /// pictures, records the one shown as a private post and the run in `home`'s chat. Ends in status
    /// success or failure; never throws. Ignored while a generation runs.
    QCoro::Task<> generateImage(std::optional<OpenRouterModelModel> model, AIModelParameters parameters,
                                std::shared_ptr<HomeCubit> home);
    /// Publishes the picture's post to the world with the chosen topics and hashtags, else creates a
    /// public post of the picture. True when a public post exists afterwards; never throws. Ignored
    /// (false) while a publication runs.
    QCoro::Task<bool> publishPost();

private:
    QCoro::Task<> runGeneration(std::optional<OpenRouterModelModel> model, AIModelParameters parameters,
                                std::shared_ptr<HomeCubit> home);
    /// The response with each data picture uploaded for a signed-in user; the first picture of the first
    /// choice also gets the private post.
    QCoro::Task<OpenRouterCompletionResponseModel> storePictures(OpenRouterCompletionResponseModel response,
                                                                 QString templateText,
                                                                 std::optional<QString> modelName,
                                                                 QString modelId);
    /// The public address of the data picture stored as the user's `name`; none when that failed. The
    /// `shown` picture also becomes the private post.
    QCoro::Task<std::optional<QString>> storePicture(QString userId, QString name, QString dataUri,
                                                     bool shown, QString templateText,
                                                     std::optional<QString> modelName, QString modelId);
    QCoro::Task<> recordPrivatePost(QString imageUrl, QString templateText, std::optional<QString> modelName,
                                    QString modelId);
    /// The public address of `bytes` stored at the user's `name` in the bucket; throws on failure.
    QCoro::Task<QString> upload(QString userId, QString name, QByteArray bytes);
    /// The recipe's ingredients with each picture held as bytes uploaded and given as its address.
    QCoro::Task<QList<Ingredient>> prepareIngredientsForPublishing();
    QCoro::Task<bool> runPublication();
    void publishFailure(const std::optional<QString>& errorMessage);
    /// `status`, and `errorMessage` when given.
    void publishStatus(RecipePublishStatus status, const std::optional<QString>& errorMessage = std::nullopt);
    /// The success toast and the status.
    void publishSucceeded();
    /// A mix post of the picture with the state's topics and hashtags: public and published, or private.
    CommunityPostDraft recipeDraft(const QString& imageUrl, const QString& templateText,
                                   const std::optional<QString>& modelName,
                                   const std::optional<QString>& modelId,
                                   const QList<Ingredient>& ingredients, bool forTheWorld) const;
    qint64 epochMs() const;
    QStringList topicLabels() const;

    std::shared_ptr<SupabaseCommunityRepository> m_repository;
    std::shared_ptr<OpenRouterService> m_gateway;
    QString m_attachmentFolder;
    const Clock& m_clock;
    bool m_generating = false;
    bool m_publishing = false;
};
