/*
 * Checks how the engine loads the gateway's model list, chooses a model and remembers the choice.
 * Most tests script a catalogue, run init, act on the engine and then compare its state with the
 * ids kept in the box, where text and image models have separate keys. What a test puts in the box
 * must be there before the load that is meant to read it. The later tests cover switches between
 * ask, write and imagine, the toast shown when no image model exists, the order of favourites, and
 * the search and filter state.
 */
#include "app/features/home/home_cubit_fixture.h"

#include "core/constants/storage_constants.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_message_toast.h"

#include "support/qt_printers.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

namespace {

// Image models list text as an output too, so an engine that took each model with text output for
// a text model would fail these tests.
const QStringList kImageOutput{QStringLiteral("image"), QStringLiteral("text")};

QJsonObject textModel(const QString& id, const QString& name = {}) {
    return LocalGateway::model(id, name);
}

QJsonObject imageModel(const QString& id, const QString& name) {
    return LocalGateway::model(id, name, {QStringLiteral("text"), QStringLiteral("image")}, kImageOutput);
}

// Removes the key instead of leaving an empty name, so the engine meets a model whose name is
// absent.
QJsonObject namelessModel(const QString& id) {
    QJsonObject model = LocalGateway::model(id);
    model.remove(QStringLiteral("name"));
    return model;
}

QStringList idsOf(const QList<OpenRouterModelModel>& models) {
    QStringList ids;
    for (const OpenRouterModelModel& model : models) {
        // A missing id shows up as a visible entry, so the list keeps its length and a failed
        // comparison shows the position.
        ids.append(model.id.value_or(QStringLiteral("<none>")));
    }
    return ids;
}

// Gives nullopt both when there is no model and when the model has no id.
std::optional<QString> idOf(const std::optional<OpenRouterModelModel>& model) {
    return model ? model->id : std::nullopt;
}

class HomeCubitModelsTest : public HomeCubitFixture {
protected:
    /// A catalogue of two text models (the default among them) and two image models, loaded.
    void loadMixedCatalogue() {
        // Text and image models alternate, and the order differs from the order by name. By
        // character code "GPT Image" sorts before "Google Image", yet the gateway lists the Google
        // model first, so a test can tell which order the engine followed.
        gateway.setModels(
            {textModel(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             imageModel(QStringLiteral("google/gemini-2.5-flash-image"), QStringLiteral("Google Image")),
             textModel(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4")),
             imageModel(QStringLiteral("openai/gpt-image-1"), QStringLiteral("GPT Image"))});
        awaitTask(cubit->init());
    }

    std::optional<QString> stored(bool image) {
        // Reads the box directly instead of asking the engine, so it shows what a restart would
        // find. An absent key gives nullopt.
        const BoxValue value = locator.get<Box>()->get(image ? StorageConstants::selectedImageModelKey()
                                                             : StorageConstants::selectedTextModelKey());
        return value.isNull() ? std::nullopt : std::make_optional(value.toText());
    }

    // Leaves a selection as an earlier run would have. It goes past the engine, so call it before
    // init.
    void storeSelection(bool image, const QString& id) {
        locator.get<Box>()->put(
            image ? StorageConstants::selectedImageModelKey() : StorageConstants::selectedTextModelKey(),
            BoxValue::fromText(id));
    }

    // Returns a copy of the model as the engine holds it, so the catalogue has to be loaded. For
    // an unknown id the test is marked as failed and goes on with an empty model, because ASSERT
    // cannot be used in a function that returns a value.
    OpenRouterModelModel catalogueModel(const QString& id) const {
        for (const OpenRouterModelModel& model : cubit->state().models) {
            if (model.id == id) {
                return model;
            }
        }
        ADD_FAILURE() << "no model " << id.toStdString();
        return {};
    }
};

// ---- Start-up

struct StartupCase {
    // Becomes the suffix of the test's name, so it may hold just letters, digits and underscores.
    const char* name;
    QJsonArray catalogue;
    // The id in the box before init; nullopt leaves the key absent.
    std::optional<QString> savedText;
    std::optional<QString> selected;
    // The id expected in the box after init. It differs from `savedText` when the engine replaced
    // or first wrote the selection.
    std::optional<QString> storedText;
    ZunoStatus status;
    // The ids in the order of the engine's `models` list, which is by name and not by the
    // gateway's order.
    QStringList sortedIds;
};

// The base fixture already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HomeCubitStartup : public HomeCubitModelsTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(HomeCubitStartup, SelectsTheRestoredOrDefaultModel) {
    const StartupCase& row = GetParam();
    gateway.setModels(row.catalogue);
    if (row.savedText) {
        storeSelection(false, *row.savedText);
    }
    awaitTask(cubit->init());

    const HomeState& state = cubit->state();
    EXPECT_EQ(state.status, row.status);
    EXPECT_EQ(idOf(state.selectedModel), row.selected);
    // The engine saves the model it fell back to: "retired/model" is overwritten with
    // "openai/gpt-5-mini". With an empty catalogue nothing is chosen, and "kept/model" stays for a
    // later load.
    EXPECT_EQ(stored(false), row.storedText);
    EXPECT_EQ(idsOf(state.models), row.sortedIds);
    EXPECT_FALSE(state.selectedTextModel) << "the per-mode fields wait for the first switch or pick";
    if (row.status == ZunoStatus::error) {
        EXPECT_EQ(state.error, QStringLiteral("Failed to load AI models"));
    }
}

// Names are compared by character code, with capitals before small letters: "Alpha", "Zeta",
// "beta" gives a/alpha, z/zeta, b/beta. A model without a name takes part with its id, so
// "m/nameless" comes after "Xenon". The saved id wins if it is listed, then openai/gpt-5-mini,
// then the first model in this order.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, HomeCubitStartup,
    ::testing::Values(
        StartupCase{"saved_model_present",
                    {textModel("openai/gpt-5-mini", "GPT-5 Mini"), textModel("anthropic/claude", "Claude")},
                    QStringLiteral("anthropic/claude"),
                    QStringLiteral("anthropic/claude"),
                    QStringLiteral("anthropic/claude"),
                    ZunoStatus::success,
                    {"anthropic/claude", "openai/gpt-5-mini"}},
        StartupCase{"saved_model_gone",
                    {textModel("openai/gpt-5-mini", "GPT-5 Mini"), textModel("anthropic/claude", "Claude")},
                    QStringLiteral("retired/model"),
                    QStringLiteral("openai/gpt-5-mini"),
                    QStringLiteral("openai/gpt-5-mini"),
                    ZunoStatus::success,
                    {"anthropic/claude", "openai/gpt-5-mini"}},
        StartupCase{"default_present",
                    {textModel("openai/gpt-5-mini", "GPT-5 Mini"), textModel("anthropic/claude", "Claude")},
                    std::nullopt,
                    QStringLiteral("openai/gpt-5-mini"),
                    QStringLiteral("openai/gpt-5-mini"),
                    ZunoStatus::success,
                    {"anthropic/claude", "openai/gpt-5-mini"}},
        StartupCase{"default_absent_takes_first_by_name",
                    {textModel("z/zeta", "Zeta"), textModel("a/alpha", "Alpha"), textModel("b/beta", "beta")},
                    std::nullopt,
                    QStringLiteral("a/alpha"),
                    QStringLiteral("a/alpha"),
                    ZunoStatus::success,
                    {"a/alpha", "z/zeta", "b/beta"}},
        StartupCase{"empty_catalogue",
                    {},
                    QStringLiteral("kept/model"),
                    std::nullopt,
                    QStringLiteral("kept/model"),
                    ZunoStatus::error,
                    {}},
        StartupCase{"nameless_model_sorts_by_id",
                    {namelessModel("m/nameless"), textModel("b/beta", "Beta"), textModel("x/xenon", "Xenon")},
                    std::nullopt,
                    QStringLiteral("b/beta"),
                    QStringLiteral("b/beta"),
                    ZunoStatus::success,
                    {"b/beta", "x/xenon", "m/nameless"}}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

TEST_F(HomeCubitModelsTest, APickSurvivesARestartAndAReloadKeepsTheSelection) {
    loadMixedCatalogue();
    ASSERT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("openai/gpt-5-mini"));
    // Picks the model that is not the default, so a fallback to the default in the steps below
    // would show.
    cubit->selectModel(catalogueModel(QStringLiteral("anthropic/claude-sonnet-4")));
    EXPECT_EQ(idOf(cubit->state().selectedTextModel), QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_EQ(stored(false), QStringLiteral("anthropic/claude-sonnet-4"));

    // Loads the list again on the same engine, which must not put the default back in place of the
    // pick.
    awaitTask(cubit->getProvidersAndModels());
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("anthropic/claude-sonnet-4"));

    // The new engine shares only the box and the services with the old one, so the pick can come
    // back just from what was stored.
    makeEngine();
    awaitTask(cubit->init());
    EXPECT_EQ(cubit->state().chatMode, ChatMode::ask);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("anthropic/claude-sonnet-4"));
}

TEST_F(HomeCubitModelsTest, ARetryAfterAnEmptyCatalogueRestoresTheRememberedModel) {
    locator.get<Box>()->put(StorageConstants::selectedTextModelKey(), BoxValue::fromText("anthropic/claude"));
    // No models were scripted, so the gateway's list is empty and the load ends in an error. The
    // saved id has to survive this for the retry to find it.
    awaitTask(cubit->init());
    ASSERT_EQ(cubit->state().status, ZunoStatus::error);
    EXPECT_FALSE(cubit->state().selectedModel);

    // The default is listed as well, so selecting anthropic/claude proves that the saved id was
    // used and not the fallback.
    gateway.setModels(
        {textModel("openai/gpt-5-mini", "GPT-5 Mini"), textModel("anthropic/claude", "Claude")});
    awaitTask(cubit->getProvidersAndModels());
    EXPECT_EQ(cubit->state().status, ZunoStatus::success);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("anthropic/claude"));
}

TEST_F(HomeCubitModelsTest, AFailedLoadKeepsTheListsAndAnEmptyIdIsNeverWritten) {
    loadMixedCatalogue();
    // From here the model request itself fails. Unlike an empty catalogue after a start, this
    // leaves the four models loaded before in place.
    gateway.setModelsReply(LocalGateway::errorReply(503, QStringLiteral("busy")));
    awaitTask(cubit->getProvidersAndModels());
    EXPECT_EQ(cubit->state().status, ZunoStatus::error);
    EXPECT_EQ(cubit->state().error, QStringLiteral("Failed to load AI models"));
    EXPECT_EQ(cubit->state().models.size(), 4);

    // This is openai/gpt-5-mini, which the first load chose as the default and saved.
    const std::optional<QString> before = stored(false);
    OpenRouterModelModel nameless = catalogueModel(QStringLiteral("openai/gpt-image-1"));
    // The optional still has a value, an empty string, so this tries an empty id and not a missing
    // one. The model is an image model, hence the check below that the image key was not written
    // either.
    nameless.id = QString();
    cubit->selectModel(nameless);
    // Has a proper id that the catalogue does not contain; neither the selection nor the box may
    // take it.
    cubit->selectModel(OpenRouterModelModel{.id = QStringLiteral("not/listed"), .name = QStringLiteral("X")});
    EXPECT_EQ(stored(false), before);
    EXPECT_EQ(stored(true), std::nullopt);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("openai/gpt-5-mini"));
}

// ---- Mode switches

class HomeCubitModeTest : public HomeCubitModelsTest {
protected:
    HomeCubitModeTest() {
        toasts = std::make_unique<ToastHost>(&root, clock);
        // The message service keeps this pointer globally, beyond the life of one test.
        GlobalMessageService::setNavigator(&root);
    }
    // Clears the global pointer while `root` still exists. The base destructor runs after `root`
    // is gone and still processes events, so a message sent then must not find the old widget.
    ~HomeCubitModeTest() override { GlobalMessageService::setNavigator(nullptr); }

    QStringList toastTexts() const {
        QStringList texts;
        for (const ZunoMessageToast* toast : toasts->toasts()) {
            // Finds the text by the label's object name; a toast without a label of that name
            // would give a null pointer here.
            texts.append(toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text());
        }
        return texts;
    }

    // Declared before `toasts`, so the host is destroyed before the widget it was built on.
    QWidget root;
    std::unique_ptr<ToastHost> toasts;
};

TEST_F(HomeCubitModeTest, ImagineSelectsAndRemembersTheFirstImageModelThenAskReturnsToTheTextModel) {
    loadMixedCatalogue();
    cubit->switchToChatMode(ChatMode::imagine);
    const HomeState& imagine = cubit->state();
    EXPECT_EQ(imagine.chatMode, ChatMode::imagine);
    // The cached list is an optional that the switch fills, so it may be read just after one.
    EXPECT_EQ(idsOf(*imagine.cachedImageModels),
              (QStringList{"google/gemini-2.5-flash-image", "openai/gpt-image-1"}));
    // The first image model in the gateway's order; by name, "GPT Image" would have come first.
    EXPECT_EQ(idOf(imagine.selectedModel), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(idOf(imagine.selectedImageModel), QStringLiteral("google/gemini-2.5-flash-image"));
    // A model the engine chose by itself is remembered just like one the user picked, and under
    // the image key, so the saved text model is untouched.
    EXPECT_EQ(stored(true), QStringLiteral("google/gemini-2.5-flash-image"));

    cubit->switchToChatMode(ChatMode::ask);
    EXPECT_EQ(cubit->state().chatMode, ChatMode::ask);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("openai/gpt-5-mini"))
        << "the saved text model, never the image model";
    // The mode lists keep the gateway's order, GPT before Claude, although `models` is sorted by
    // name.
    EXPECT_EQ(idsOf(*cubit->state().cachedAskModels),
              (QStringList{"openai/gpt-5-mini", "anthropic/claude-sonnet-4"}));
}

TEST_F(HomeCubitModeTest, WriteUsesTheAskListAndKeepsTheTextModel) {
    loadMixedCatalogue();
    // Picks a model other than the default before the switch, so a reset to the default would be
    // noticed.
    cubit->selectModel(catalogueModel(QStringLiteral("anthropic/claude-sonnet-4")));
    cubit->switchToChatMode(ChatMode::write);
    EXPECT_EQ(cubit->state().chatMode, ChatMode::write);
    EXPECT_EQ(idOf(cubit->state().selectedTextModel), QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("anthropic/claude-sonnet-4"));
}

TEST_F(HomeCubitModeTest, ASavedImageIdThatIsNoImageModelIsPassedOver) {
    // The id is in the catalogue but belongs to a text model, so being listed is not enough for it
    // to be restored in imagine mode.
    storeSelection(true, QStringLiteral("anthropic/claude-sonnet-4"));
    loadMixedCatalogue();
    cubit->switchToChatMode(ChatMode::imagine);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("google/gemini-2.5-flash-image"));

    makeEngine();
    // Takes the second image model, so the result cannot come from the fallback to the first. It
    // is stored before init, as a restart would find it.
    storeSelection(true, QStringLiteral("openai/gpt-image-1"));
    awaitTask(cubit->init());
    cubit->switchToChatMode(ChatMode::imagine);
    EXPECT_EQ(idOf(cubit->state().selectedModel), QStringLiteral("openai/gpt-image-1")) << "saved and listed";
}

TEST_F(HomeCubitModeTest, WithoutAnImageModelImagineIsRefusedWithAToast) {
    gateway.setModels({textModel(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
    awaitTask(cubit->init());
    // A copy, because it is compared with the state after the calls below.
    const HomeState before = cubit->state();
    // Both ways to an image model have to refuse alike: the state stays equal and exactly one
    // toast appears.
    for (const bool fromRecipe : {false, true}) {
        if (fromRecipe) {
            EXPECT_FALSE(cubit->recipeImageModel());
        } else {
            cubit->switchToChatMode(ChatMode::imagine);
        }
        EXPECT_EQ(cubit->state(), before) << (fromRecipe ? "recipeImageModel" : "switchToChatMode");
        EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("No image model is available right now.")});
        // Removes the toast so that the second pass counts just its own.
        toasts->dismissAll();
    }
}

TEST_F(HomeCubitModeTest, AChatWithMessagesRefusesTheSwitchAndTheRecipeScreenLeavesItsModeAndModel) {
    loadMixedCatalogue();
    answerWith(QStringLiteral("Hi"));
    // The finished exchange puts messages into the chat, and these are what block the switch.
    ASSERT_EQ(send(QStringLiteral("Hello")), nullptr);
    const HomeState withMessages = cubit->state();
    cubit->switchToChatMode(ChatMode::imagine);
    EXPECT_EQ(cubit->state(), withMessages);
    EXPECT_TRUE(
        logs.lines().filter(QStringLiteral("HomeCubit: Cannot switch mode with existing messages")).size() ==
        1);

    // The recipe screen gets an image model without a mode switch. The choice is stored and set as
    // the image model, while the mode, the current model and the messages stay as they were.
    EXPECT_EQ(idOf(cubit->recipeImageModel()), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(cubit->state().chatMode, ChatMode::ask);
    EXPECT_EQ(idOf(cubit->state().selectedImageModel), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(cubit->state().selectedModel, withMessages.selectedModel);
    EXPECT_EQ(stored(true), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(cubit->state().unifiedMessages, withMessages.unifiedMessages);

    // Asking again finds the image model already chosen and must leave the whole state equal.
    const HomeState chosen = cubit->state();
    EXPECT_EQ(idOf(cubit->recipeImageModel()), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(cubit->state(), chosen);
}

// ---- The picker list

TEST_F(HomeCubitModelsTest, FavouritesComeFirstInTheModeList) {
    gateway.setModels(
        {textModel("a/a", "A"), textModel("b/b", "B"), textModel("c/c", "C"), textModel("d/d", "D")});
    awaitTask(cubit->init());
    EXPECT_EQ(idsOf(cubit->state().filteredModels()), (QStringList{"a/a", "b/b", "c/c", "d/d"}))
        << "no favourites";

    // Written past the engine, in the form of a JSON list of ids. It names c before a and includes
    // x/x, which is not in the catalogue, to show that order and unknown ids are not taken over.
    locator.get<Box>()->put(FavoritesStorageService::entryKey(QString::fromLatin1(LocalBackend::kAdaId)),
                            BoxValue::fromText(R"(["c/c", "x/x", "a/a"])"));
    // The engine learns of the favourites through this reload.
    awaitTask(cubit->getProvidersAndModels());
    EXPECT_EQ(idsOf(cubit->state().favoriteModels), (QStringList{"a/a", "c/c"})) << "in the gateway's order";
    // Favourites a and c move to the front, and the others, b and d, follow in their former order
    // without repeats.
    EXPECT_EQ(idsOf(cubit->state().filteredModels()), (QStringList{"a/a", "c/c", "b/b", "d/d"}));
}

TEST_F(HomeCubitModelsTest, FiltersSearchAndBannerPublishOnlyChanges) {
    QSignalSpy published(cubit.get(), &CubitBase::stateChanged);
    cubit->toggleModalityFilter(OutputModality::image);
    cubit->toggleModalityFilter(OutputModality::audio);
    EXPECT_EQ(cubit->state().selectedModalityFilters,
              (std::set{OutputModality::image, OutputModality::audio}));
    // The first call takes the image filter out and the second puts it back, while audio stays set
    // throughout.
    cubit->toggleModalityFilter(OutputModality::image);
    cubit->toggleModalityFilter(OutputModality::image);
    EXPECT_EQ(cubit->state().selectedModalityFilters,
              (std::set{OutputModality::image, OutputModality::audio}));
    cubit->clearModalityFilters();
    EXPECT_TRUE(cubit->state().selectedModalityFilters.empty());

    cubit->updateSearchQuery(QStringLiteral("claude"));
    EXPECT_EQ(cubit->state().searchQuery, QStringLiteral("claude"));
    cubit->dismissModelsBanner();
    // Counted after the first dismissal, which does change the state. The repeated dismissal and
    // the clearing of filters that are already empty must not publish anything more.
    const qsizetype count = published.size();
    cubit->dismissModelsBanner();
    cubit->clearModalityFilters();
    EXPECT_EQ(published.size(), count);
    EXPECT_FALSE(cubit->state().showModelsBanner);
}

}  // namespace
