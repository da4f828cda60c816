#pragma once

// A recipe flow's holder over real parts: the chat engine's world (local gateway, local backend on
// PostgreSQL with Ada signed in, a fake clock) plus the real community repository, the backend facade
// over Ada's client, a folder of its own for the attachment files and a toast host.

#include "features/home/widgets/recipe/logic/recipe_cubit.h"

#include "data/repositories/supabase_community_repository.h"
#include "data/services/supabase_service.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/toast_watch.h"

#include <QColor>
#include <QDir>
#include <QProcessEnvironment>
#include <QWidget>

class RecipeWorld : public HomeCubitFixture {
public:
    static Ingredient slot(const QString& id, IngredientType type, QVariant value = {},
                           const QString& label = QStringLiteral("thing")) {
        return Ingredient{
            .id = id, .label = label, .type = type, .value = std::move(value), .placeholder = {}};
    }
    static RecipePart text(const QString& text) { return TextPart{.text = text}; }
    static RecipePart part(Ingredient ingredient) {
        return IngredientPart{.ingredient = std::move(ingredient)};
    }

protected:
    /// The messages of the chat a recipe run is kept in: the one chat stored on the device.
    QList<UnifiedChatMessageModel> recipeChatMessages() {
        const QList<ChatHistory> stored = awaitTask(chatHistory->getAllChatHistories());
        return stored.size() == 1 ? stored.first().messages : QList<UnifiedChatMessageModel>{};
    }

    RecipeWorld() {
        backend.executeSql(
            QStringLiteral("insert into public.profiles (id, full_name) values ('%1', 'Ada'), "
                           "('%2', 'Ben') on conflict (id) do update set full_name = excluded.full_name")
                .arg(QLatin1String(LocalBackend::kAdaId), QLatin1String(LocalBackend::kBenId)));
        SupabaseService::setClient(&ada);
        // The backend's storage is where the generated pictures load from.
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                           backend.baseUrl().toString());
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
        recipes = makeRecipeCubit();
    }
    ~RecipeWorld() override {
        recipes.reset();
        SupabaseService::setClient(nullptr);
    }

    std::shared_ptr<RecipeCubit> makeRecipeCubit() {
        return std::make_shared<RecipeCubit>(
            community, gatewayService,
            RecipeCubitOptions{.attachmentFolder = attachmentFolder(), .clock = &clock});
    }

    QString attachmentFolder() const { return m_dir.filePath(QStringLiteral("recipe_attachments")); }

    /// "a photo of " [photo bytes] " in " [orange]: the recipe most tests fill.
    static Recipe photoRecipe(const QByteArray& photo = pngBytes()) {
        return Recipe{
            .id = QStringLiteral("r1"),
            .parts = {text(QStringLiteral("a photo of ")),
                      part(slot(QStringLiteral("p"), IngredientType::image, photo, QStringLiteral("my cat"))),
                      text(QStringLiteral(" in ")),
                      part(slot(QStringLiteral("c"), IngredientType::color, QColor(0xFF, 0x88, 0x00),
                                QStringLiteral("colour")))}};
    }

    void answerWithPictures(const QStringList& urls) {
        gateway.setCompletionReplies(
            {ScriptedReply::json(LocalGateway::imageCompletion(QStringLiteral("Here it is"), urls))});
    }

    /// Runs a generation and, when it gave a picture, waits until its chat exchange is in the backend, so
    /// no save is still running when the test ends.
    void generate(std::optional<OpenRouterModelModel> model = std::nullopt,
                  AIModelParameters parameters = AIModelParameters{}) {
        generateWith(*recipes, std::move(model), parameters);
    }
    void generateWith(RecipeCubit& holder, std::optional<OpenRouterModelModel> model = std::nullopt,
                      AIModelParameters parameters = AIModelParameters{}) {
        const int saved = cloudMessageCount();
        awaitTask(holder.generateImage(std::move(model), parameters, cubit));
        if (holder.state().status == RecipeStatus::success) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return cloudMessageCount() >= saved + 2; }, 20000));
        }
        settleEvents();
    }

    /// The object names stored in the bucket, sorted.
    QStringList storedObjects() {
        QStringList names;
        for (const QJsonValue& row : backend.selectRows(QStringLiteral(
                 "select name from storage.objects where bucket_id = 'public-pictures' order by name"))) {
            names.append(row[u"name"].toString());
        }
        return names;
    }

    /// The public address of Ada's object `name` in the bucket.
    QString publicUrl(const QString& name) const {
        return ada.publicObjectUrl(QString::fromLatin1(RecipeCubit::kBucket),
                                   QString::fromLatin1(LocalBackend::kAdaId) + u'/' + name);
    }

    /// The community rows as the superuser sees them, oldest first.
    QJsonArray postRows() {
        return backend.selectRows(QStringLiteral(
            "select id::text, \"privacyLevel\", published, image, \"userPrompt\", topics, hashtags, "
            "ingredients, \"modelId\", \"modelName\" from public.community_posts order by created_at, id"));
    }

    QWidget toastRoot;
    ToastWatch toasts{&toastRoot, clock};
    std::shared_ptr<SupabaseCommunityRepository> community =
        std::make_shared<SupabaseCommunityRepository>(&ada, clock);
    std::shared_ptr<RecipeCubit> recipes;
};
