/*
 * Drives the model catalogue's content widget through its search field, clear button, modality
 * filter and rows, and checks both the cubit's state and what the list then shows. Each test
 * starts from a fresh cubit holding three models, one of them a favourite, with the widget already
 * on screen. Input goes in as key presses, mouse clicks or direct cubit calls; results are read
 * back from the list view's model and the stacked body. The search pause runs on a fake clock, so
 * a test has to advance it and then settle events before it looks at the outcome.
 */
#include "features/home/widgets/models/list_of_models_content.h"
#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"

#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/catalogue_test_helpers.h"
#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// `kinds` fills the input modalities only; the output is text for every model made here, which
// decides what a modality filter can match.
OpenRouterModelModel contentTestModel(const QString& id, const QString& name, QStringList kinds) {
    OpenRouterModelModel model;
    model.id = id;
    model.name = name;
    model.description = QStringLiteral("About ") + name + QStringLiteral(".");
    model.contextLength = 128000;
    model.pricing = OpenRouterModelPricingModel{.prompt = QStringLiteral("0.000003"),
                                                .completion = QStringLiteral("0.000015")};
    model.architecture =
        OpenRouterModelArchitectureModel{.inputModalities = kinds, .outputModalities = QStringList{"text"}};
    return model;
}

class ListOfModelsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QList<OpenRouterModelModel> catalogue{
            contentTestModel(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4"),
                             {"text", "image"}),
            contentTestModel(QStringLiteral("openai/gpt-4.1"), QStringLiteral("GPT-4.1"),
                             {"text", "image", "file"}),
            contentTestModel(QStringLiteral("mistralai/mistral-nemo"), QStringLiteral("Mistral Nemo"),
                             {"text"}),
        };
        // The favourite is `catalogue[1]`, GPT-4.1, deliberately not the first entry: the list has
        // to move it ahead of Claude Sonnet 4 for the order check to pass.
        m_cubit = std::make_shared<ListOfModelsCubit>(m_locator,
                                                      ListOfModelsState::initial({catalogue[1]}, catalogue));
        m_content = m_harness.add(new ListOfModelsContent(m_cubit, m_locator, m_clock, m_harness.root.get()));
        m_harness.root->show();
        settleEvents();
    }

    // Reads the names from the view's model in row order, so it also answers, with an empty list,
    // while the stack shows another page than the list.
    QStringList shownNames() const {
        const auto* view = m_content->findChild<ModelListView*>(QStringLiteral("modelListView"));
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            names.append(view->model()->index(row, 0).data().toString());
        }
        return names;
    }
    // The stack's current page: the list itself, the no-match message or the bare page of a
    // fruitless search.
    QWidget* shownBody() const { return m_content->findChild<QStackedWidget*>()->currentWidget(); }

    KitHarness m_harness{{800, 1000}};
    FakeClock m_clock;
    ServiceLocator m_locator;
    std::shared_ptr<ListOfModelsCubit> m_cubit;
    ListOfModelsContent* m_content = nullptr;
};

TEST_F(ListOfModelsContentTest, TypingSearchesOnceAfterThePause) {
    EXPECT_EQ(shownNames(), (QStringList{"GPT-4.1", "Claude Sonnet 4", "Mistral Nemo"})) << "favourite first";
    auto* field = m_content->findChild<ZunoTextField*>(QStringLiteral("modelSearchField"));
    QSignalSpy published(m_cubit.get(), &ListOfModelsCubit::stateChanged);
    // Four key presses are four edits, yet they must end in one published state: nothing at 499
    // ms, the search at 499 + 1 = 500 ms.
    QTest::keyClicks(field->editor(), QStringLiteral("clau"));
    m_clock.advance(499ms);
    settleEvents();
    EXPECT_EQ(published.size(), 0);
    m_clock.advance(1ms);
    settleEvents();
    EXPECT_EQ(published.size(), 1);
    EXPECT_EQ(m_cubit->state().searchQuery, QStringLiteral("clau"));
    EXPECT_EQ(shownNames(), QStringList{"Claude Sonnet 4"});

    // The keys add to the text already there, so the search is for "clauzzz", which no name
    // contains.
    QTest::keyClicks(field->editor(), QStringLiteral("zzz"));
    m_clock.advance(500ms);
    settleEvents();
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_NE(shownBody()->objectName(), QStringLiteral("modelListView")) << "nothing under the field";
    // A search without matches shows no message, unlike a filter without matches, which offers a
    // button to clear it.
    EXPECT_EQ(shownBody()->findChild<EmptyStateWidget*>(), nullptr);
}

TEST_F(ListOfModelsContentTest, AClearDuringThePauseLeavesNoSearchWaiting) {
    auto* field = m_content->findChild<ZunoTextField*>(QStringLiteral("modelSearchField"));
    field->editor()->setFocus();
    // This first search runs to its end so that the clear has a query to reset; the "de" typed
    // next is still within its pause when the button is clicked.
    QTest::keyClicks(field->editor(), QStringLiteral("clau"));
    m_clock.advance(500ms);
    settleEvents();
    QTest::keyClicks(field->editor(), QStringLiteral("de"));
    auto* clear = m_content->findChild<ZunoIconButton*>(QStringLiteral("modelSearchClear"));
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isVisible());

    // Made after the "clau" search has published, so the count below covers the clear alone.
    QSignalSpy published(m_cubit.get(), &ListOfModelsCubit::stateChanged);
    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    settleEvents();
    EXPECT_EQ(m_cubit->state().searchQuery, QString());
    EXPECT_EQ(shownNames().size(), 3);
    EXPECT_EQ(m_clock.pendingCalls(), 0u) << "neither the typed nor the emptied text's search waits";
    // Twice the pause, so a search left waiting would run here and publish a second state.
    m_clock.advance(1s);
    settleEvents();
    EXPECT_EQ(m_cubit->state().searchQuery, QString());
    EXPECT_EQ(published.size(), 1) << "the clear alone";
}

TEST_F(ListOfModelsContentTest, AFilterWithoutMatchesOffersToClearIt) {
    // No test model has video among its kinds, so this filter empties the list.
    m_cubit->toggleModalityFilter(OutputModality::video);
    settleEvents();
    auto* message = shownBody()->findChild<EmptyStateWidget*>(QStringLiteral("modelsNoMatch"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->shownMessage(), QStringLiteral("No models match the selected filters"));
    auto* clear = shownBody()->findChild<ZunoButton*>(QStringLiteral("clearFiltersAction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->options().text, QStringLiteral("Clear Filters"));
    EXPECT_TRUE(captionFits(*clear));
    finishCatalogueAnimations(m_harness.root.get());
    m_harness.snap(QStringLiteral("catalogue_empty_filter"));

    QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
    settleEvents();
    EXPECT_TRUE(m_cubit->state().selectedModalityFilters.isEmpty());
    EXPECT_EQ(shownNames().size(), 3);
}

TEST_F(ListOfModelsContentTest, ATappedRowIsTheChosenModel) {
    // The image filter keeps the two models that take images as input, though all three put out
    // text only; Mistral Nemo, with text alone, drops out.
    m_cubit->toggleModalityFilter(OutputModality::image);
    settleEvents();
    EXPECT_EQ(shownNames(), (QStringList{"GPT-4.1", "Claude Sonnet 4"}));
    finishCatalogueAnimations(m_harness.root.get());
    m_harness.snap(QStringLiteral("catalogue_filtered"));
    QSignalSpy chosen(m_content, &ListOfModelsContent::modelChosen);
    auto* view = m_content->findChild<ModelListView*>(QStringLiteral("modelListView"));
    // `visualRect` is in the viewport's coordinates, so the click goes to the viewport and not to
    // the view. Row 1 is the second name, Claude Sonnet 4, which tells a real choice from a
    // default to the first row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().value<OpenRouterModelModel>().id,
              QStringLiteral("anthropic/claude-sonnet-4"));
}

}  // namespace
