/*
 * Hosts the recipe flow as a page that provides the cubit to the widgets below it and shows one
 * screen at a time. Screens call back into the cubit, the cubit signals a changed state, and the
 * view renders it: it swaps the screen when the step differs, then reacts to failures and to a
 * finished publication. The view looks the cubit up when it is first shown, so the cubit must be
 * provided before that.
 */
#include "features/home/widgets/recipe/recipe_flow.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/state/cubit_scope.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/open_router_service.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/recipe/logic/recipe_cubit.h"
#include "features/home/widgets/recipe/widgets/recipe_fill_screen.h"
#include "features/home/widgets/recipe/widgets/recipe_structure_screen.h"
#include "shared/services/global_message_service.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"

#include "platform/time/clock.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr char kFallbackErrorText[] = "An error occurred";

// The view under the page: one screen per step, the failure toasts and the close after publishing.
class RecipeFlowView : public QWidget {
public:
    explicit RecipeFlowView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("recipeFlowView"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        setAutoFillBackground(true);
    }

protected:
    // The screens are made once the flow is shown: only then does it lie under the chat engine, which the
    // fill screen's model box and Generate need (a flow opened with a recipe starts on that screen).
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A widget can be shown many times; without this check each show would connect again and
        // render every change more than once.
        if (m_cubit) {
            return;
        }
        m_cubit = CubitScope::of<RecipeCubit>(this);
        // Without a cubit the view stays empty, and the next show event looks again.
        if (!m_cubit) {
            return;
        }
        // Passing `this` as context ends the connection with the view. The direct render after it
        // is needed because the state reached before connecting sends no signal here.
        connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(); });
        render();
    }

private:
    void render() {
        const RecipeState& state = m_cubit->state();
        // The screen is kept while the step stays the same, so a new status or hashtag does not
        // rebuild it. The null check covers the first render, where the remembered step already
        // equals `structure`.
        if (!m_screen || m_shownStep != state.step) {
            showStep(state.step);
        }
        react(state);
    }

    void showStep(RecipeStep step) {
        delete m_screen;
        // The callbacks hold a guarded view pointer and a weak cubit pointer, so they do not
        // prolong either life and do nothing once the target is gone.
        QPointer self(this);
        std::weak_ptr<RecipeCubit> cubit = m_cubit;
        if (step == RecipeStep::structure) {
            m_screen = new RecipeStructureScreen(
                [self] {
                    if (self) {
                        self->closeFlow();
                    }
                },
                [cubit](Recipe recipe) {
                    if (const std::shared_ptr<RecipeCubit> holder = cubit.lock()) {
                        holder->setStructure(std::move(recipe));
                    }
                },
                m_cubit->state().recipe, Clock::system());
        } else {
            // May be null when no such cubit is in scope; the generate callback below then does
            // nothing.
            std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(this);
            m_screen = new RecipeFillScreen(
                m_cubit, home,
                [cubit, home](const Recipe&) {
                    const std::shared_ptr<RecipeCubit> holder = cubit.lock();
                    if (holder && home) {
                        // The callback cannot wait for the coroutine, so the task is detached and
                        // its outcome comes back as a state change. Model and parameters are read
                        // at the moment of the request, not when the screen is made.
                        detach(holder->generateImage(home->state().selectedImageModel,
                                                     home->state().modelParameters, home));
                    }
                },
                [cubit] {
                    if (const std::shared_ptr<RecipeCubit> holder = cubit.lock()) {
                        holder->goBackToStructure();
                    }
                });
        }
        m_layout->addWidget(m_screen);
        m_shownStep = step;
    }

    // Each failure shows once, when the status turns into it, not on every later state.
    void react(const RecipeState& state) {
        // Compares with the status seen last: generating to failure shows a toast, a topic change
        // while still in failure does not, and a second attempt that fails shows one again.
        const bool generationFailed =
            state.status == RecipeStatus::failure && m_shownStatus != RecipeStatus::failure;
        const bool publicationFailed = state.publishStatus == RecipePublishStatus::failure &&
                                       m_shownPublishStatus != RecipePublishStatus::failure;
        const bool published = state.publishStatus == RecipePublishStatus::success &&
                               m_shownPublishStatus != RecipePublishStatus::success;
        // Remembered before the toast and the close, so a render set off by either would not take
        // the same change for a new one.
        m_shownStatus = state.status;
        m_shownPublishStatus = state.publishStatus;
        if (generationFailed || publicationFailed) {
            // A failure without a message of its own gets the fallback text.
            GlobalMessageService::show(MessageType::error,
                                       state.errorMessage.value_or(QString::fromLatin1(kFallbackErrorText)));
        }
        if (published) {
            closeFlow();
        }
    }

    void closeFlow() {
        if (ZunoRouter* router = ZunoRouter::of(this)) {
            router->pop();
        }
    }

    // Null until the first show event that finds a cubit; from then on the view shares its
    // ownership.
    std::shared_ptr<RecipeCubit> m_cubit;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_screen = nullptr;
    // What the last render saw. The starting values match a fresh RecipeState, so an untouched
    // state causes no toast and no close.
    RecipeStep m_shownStep = RecipeStep::structure;
    RecipeStatus m_shownStatus = RecipeStatus::initial;
    RecipePublishStatus m_shownPublishStatus = RecipePublishStatus::initial;
};

std::shared_ptr<RecipeCubit> cubitFromContainer() {
    ServiceLocator& locator = serviceLocator();
    // The options keep their defaults, so attachments go to the app's own folder.
    return std::make_shared<RecipeCubit>(locator.get<SupabaseCommunityRepository>(),
                                         locator.get<OpenRouterService>());
}

}  // namespace

RecipeFlow::RecipeFlow(std::optional<Recipe> recipe, QWidget* parent)
    : RecipeFlow(cubitFromContainer(), std::move(recipe), parent) {}

RecipeFlow::RecipeFlow(std::shared_ptr<RecipeCubit> cubit, std::optional<Recipe> recipe, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("recipeFlow"));
    // The flow is dark in both themes.
    new ThemeScope(this);
    // Set before the view exists, so its first render already finds the fill step and the
    // structure screen is not built first.
    if (recipe) {
        cubit->setStructure(std::move(*recipe));
    }
    (new CubitScope(this))->provide<RecipeCubit>(std::move(cubit), true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RecipeFlowView(this));
}

std::optional<Recipe> RecipeFlow::recipeFromExtra(const QVariant& extra) {
    // Asks for exactly the Recipe type rather than a convertible one, so an empty variant or other
    // route data gives no recipe instead of a default one.
    if (extra.metaType() != QMetaType::fromType<Recipe>()) {
        return std::nullopt;
    }
    return extra.value<Recipe>();
}
