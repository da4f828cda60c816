/*
 * Runs the recipe flow as a page of the app's router, over the home page, and checks how it opens,
 * steps back, reports failures and closes. The fixture registers services, builds the window and
 * goes home; a test then opens the flow by route name and works on the cubit that the flow itself
 * created. Results are read from the visible step, the router's location and the toasts on the
 * window's host. Services have to be registered before the window is built and must outlast it, so
 * the fixture also takes things down in a fixed order.
 */
#include "features/home/widgets/recipe/recipe_flow.h"
#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"

#include "core/di/service_locator.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/router/main_route_name.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/features/home/recipe/recipe_world.h"
#include "app/shared/routed_window.h"
#include "support/settle_events.h"

#include <QCoroTask>
#include <QLabel>

namespace {

// The app's own router over the chat engine, with the flow's services in the container.
class RecipeFlowTest : public RecipeWorld {
protected:
    RecipeFlowTest() {
        ServiceLocator& services = serviceLocator();
        // Registered as factories that run on first use, so the pages get the same repository and
        // gateway service that the tests script.
        services.registerLazySingleton<SupabaseCommunityRepository>([this] { return community; });
        services.registerLazySingleton<OpenRouterService>([this] { return gatewayService; });
        // What the home page under the flow needs.
        auto personas =
            std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        auto contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
        services.registerLazySingleton<PersonaCubit>([personas] { return personas; });
        services.registerLazySingleton<ContextCubit>([contexts] { return contexts; });
        CubitScope* scope = frameRoutedWindow(root, theme, tabs);
        // Provided before the window is shown, so that the home page finds both cubits when it is
        // built.
        scope->provide<HomeCubit>(cubit, false);
        scope->provide<FileAttachmentCubit>(attachments, false);
        toastHost = showRoutedWindow(root.get(), router, clock, RoutedScreensWorld::kDesktop);
        // Gives the flow a page to lie on; leaving the flow is later recognised by the location
        // being this one again.
        router.router().go(QStringLiteral("/home"));
        settleEvents();
    }
    ~RecipeFlowTest() override {
        // Order matters: the message service lets go of the navigator, then the widgets go while
        // the services they use still exist, and the container is emptied last. That last step is
        // asynchronous and is awaited, so the next test can register its own services.
        GlobalMessageService::setNavigator(nullptr);
        root.reset();
        QCoro::waitFor(serviceLocator().reset());
    }

    /// Opens the flow by its route name, with `recipe` as the extra value when given.
    RecipeFlow* openFlow(std::optional<Recipe> recipe = std::nullopt) {
        // Pushed rather than gone to, so the home page stays underneath. Without a recipe the
        // extra value is an invalid QVariant.
        router.router().pushNamed(MainRouteName::recipe, {}, {},
                                  recipe ? QVariant::fromValue(*recipe) : QVariant());
        settleEvents();
        auto* flow = root->findChild<RecipeFlow*>();
        // An assertion that returns is not possible in a function with a result, so the callers
        // assert on the pointer they get.
        EXPECT_NE(flow, nullptr);
        if (flow) {
            // This is the flow's own cubit, not the fixture's recipe holder. The shared pointer
            // keeps it usable after the page has closed, until the next opening replaces it.
            flowCubit =
                CubitScope::of<RecipeCubit>(flow->findChild<QWidget*>(QStringLiteral("recipeFlowView")));
        }
        return flow;
    }

    // False both for a step that does not exist and for one that is hidden.
    bool shows(const char* screen) const {
        auto* widget = root->findChild<QWidget*>(QLatin1String(screen));
        return widget && widget->isVisible();
    }

    QStringList toastTexts() const {
        settleEvents();
        QStringList texts;
        for (ZunoMessageToast* toast : toastHost->toasts()) {
            // A toast without a message still adds an empty entry, so the length of the list is
            // the number of toasts.
            texts.append(toast->options().message.value_or(QString()));
        }
        return texts;
    }

    // Empties the host so that the next check sees only toasts raised after it.
    void dismissToasts() {
        toastHost->dismissAll();
        settleEvents();
    }

    // Needs openFlow() first, since the cubit is null until then.
    void generateInFlow() { generateWith(*flowCubit); }

    // Declared before the router, so it would by default be destroyed after it; the destructor
    // resets it by hand to have the widgets go first.
    std::unique_ptr<QWidget> root;
    ThemeScope* theme = nullptr;
    std::shared_ptr<TabCubit> tabs;
    MainRouter router{nullptr, nullptr};
    ToastHost* toastHost = nullptr;
    std::shared_ptr<RecipeCubit> flowCubit;
    // Built with the members, so it exists when the constructor's body provides it to the scope.
    std::shared_ptr<FileAttachmentCubit> attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
};

TEST_F(RecipeFlowTest, OpensOnTheFillStepWithARecipeAndOnTheStructureStepWithout) {
    ASSERT_NE(openFlow(photoRecipe()), nullptr);
    EXPECT_TRUE(shows("recipeFillScreen"));
    EXPECT_EQ(flowCubit->state().step, RecipeStep::fill);
    EXPECT_EQ(flowCubit->state().status, RecipeStatus::filling);
    EXPECT_EQ(flowCubit->state().recipe, photoRecipe());

    auto* fill = root->findChild<QWidget*>(QStringLiteral("recipeFillScreen"));
    // Looked up inside the step's own screen, because both steps name their back button the same.
    QTest::mouseClick(fill->findChild<QWidget*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(shows("recipeStructureScreen")) << "back from the fill step goes to the structure";
    auto* structure = root->findChild<QWidget*>(QStringLiteral("recipeStructureScreen"));
    ASSERT_NE(structure, nullptr);
    // Compares the ingredients held by the text controller, so ids, kinds and values must survive
    // the way back, not only the wording.
    EXPECT_EQ(structure->findChild<RecipeTextEditingController*>()->ingredients(),
              photoRecipe().ingredients())
        << "the sentence comes back with its chips and values";
    QTest::mouseClick(structure->findChild<QWidget*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(router.router().currentLocation(), QStringLiteral("/home")) << "back from the structure closes";

    // The second opening must not inherit the recipe of the first.
    ASSERT_NE(openFlow(), nullptr);
    EXPECT_TRUE(shows("recipeStructureScreen"));
    EXPECT_FALSE(flowCubit->state().recipe);
}

TEST_F(RecipeFlowTest, TheImagineStatesRecipeButtonOpensTheFlow) {
    const QStringList imageOutput{QStringLiteral("text"), QStringLiteral("image")};
    gateway.setModels({LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
                       LocalGateway::model(QStringLiteral("google/gemini-2.5-flash-image"),
                                           QStringLiteral("Google Image"), imageOutput, imageOutput)});
    awaitTask(cubit->init());
    // The button is looked for only after the chat has switched to this mode.
    cubit->switchToChatMode(ChatMode::imagine);
    settleEvents();
    auto* button = root->findChild<QWidget*>(QStringLiteral("makeRecipeButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settleEvents();
    EXPECT_EQ(router.router().currentLocation(), QStringLiteral("/recipe"));
    EXPECT_TRUE(shows("recipeStructureScreen")) << "without a recipe the flow starts with the sentence";
}

TEST_F(RecipeFlowTest, AFailedGenerationShowsItsToastOncePerTurn) {
    ASSERT_NE(openFlow(photoRecipe()), nullptr);
    // A reply made of words alone: the request succeeds, yet the run fails for want of a picture.
    gateway.setCompletionReplies({ScriptedReply::json(LocalGateway::completion(QStringLiteral("No")))});
    generateInFlow();
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("No image was returned")});
    dismissToasts();

    // Changes the state while the failure is still in it. A listener that looked only at the
    // status would show the toast again here.
    flowCubit->updateTopics({DiscoveryCategory::art});
    EXPECT_TRUE(toastTexts().isEmpty()) << "a topic change is no new failure";

    gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("down"))});
    generateInFlow();
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_TRUE(toastTexts().first().contains(u"OpenRouter API error (500)"));
}

TEST_F(RecipeFlowTest, PublishingSignedOutShowsWhyAndASuccessClosesThePage) {
    // Signed out from the start. The run still gives a picture, so publishing is the step that
    // fails.
    SupabaseService::setClient(nullptr);
    ASSERT_NE(openFlow(photoRecipe()), nullptr);
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generateInFlow();
    EXPECT_FALSE(awaitTask(flowCubit->publishPost()));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Sign in to publish your recipe")});
    dismissToasts();

    SupabaseService::setClient(&ada);
    clock.advance(std::chrono::milliseconds(1));
    // Each run uses up its own scripted reply, so a new one is queued.
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generateInFlow();
    EXPECT_TRUE(awaitTask(flowCubit->publishPost()));
    settleEvents();
    // Success takes the page away, and the toast is still there because its host belongs to the
    // window and not to the flow.
    EXPECT_EQ(router.router().currentLocation(), QStringLiteral("/home"));
    EXPECT_EQ(root->findChild<RecipeFlow*>(), nullptr);
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Post published successfully")});
}

}  // namespace
