/*
 * Checks the model list's view with four sample models in an 800 by 1000 window: the texts its
 * rows offer, the room they take, and what is destroyed first when the window goes. The fixture
 * fills the rows, shows the window and lets events settle, so each test starts from a finished
 * layout. The tests address the samples by row number, which makes the order of the sample list
 * part of what they rely on.
 */
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_row_swipe.h"
#include "features/home/widgets/models/output_modality_filter_bar.h"

#include "app/shared/kit_harness.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QPointer>

namespace {

OpenRouterModelModel listRowModel(QString id, std::optional<QString> name, std::optional<QString> description,
                                  std::optional<OpenRouterModelPricingModel> pricing,
                                  std::optional<qint64> contextLength, QStringList inputs,
                                  QStringList outputs) {
    OpenRouterModelModel model;
    model.id = std::move(id);
    model.name = std::move(name);
    model.description = std::move(description);
    model.pricing = std::move(pricing);
    model.contextLength = contextLength;
    // The architecture is set even when both lists are empty, so such a row stands for a model
    // with no modalities, not for one without an architecture.
    model.architecture = OpenRouterModelArchitectureModel{.inputModalities = std::move(inputs),
                                                          .outputModalities = std::move(outputs)};
    return model;
}

QList<OpenRouterModelModel> listRowSamples() {
    const QString longText = QStringLiteral(
                                 "A large multimodal model that reads text, pictures and recordings and "
                                 "answers in plain prose. It "
                                 "keeps "
                                 "long conversations in view, follows instructions closely and writes code "
                                 "in many languages. This "
                                 "sentence and the next only make the description run past five lines so the "
                                 "last one is cut. More "
                                 "words "
                                 "follow here to be sure of it, and then a few more, and more still until "
                                 "the row has to end its text "
                                 "with an ellipsis instead of growing without bound as the catalogue's "
                                 "longest descriptions would. A "
                                 "last "
                                 "sentence that must never be seen.")
                                 .repeated(2);
    // Each row covers its own case: 0 has both prices and a long description, 1 only a prompt
    // price, 2 neither name nor description but negative prices, and 3 nothing that could name it.
    // A new sample belongs at the end, together with the row counts in the tests.
    return {
        listRowModel(QStringLiteral("openai/gpt-5-chat"), QStringLiteral("GPT-5 Chat"), longText,
                     OpenRouterModelPricingModel{.prompt = QStringLiteral("0.00000125"),
                                                 .completion = QStringLiteral("0.00001")},
                     400000, {"text", "image", "file"}, {"text"}),
        listRowModel(QStringLiteral("google/gemini-2.5-flash-image-preview"),
                     QStringLiteral("Gemini 2.5 Flash Image Preview"),
                     QStringLiteral("Makes and edits pictures."),
                     OpenRouterModelPricingModel{.prompt = QStringLiteral("0.0000003")}, 32768,
                     {"text", "image"}, {"text", "image"}),
        listRowModel(
            QStringLiteral("router/auto"), std::nullopt, std::nullopt,
            OpenRouterModelPricingModel{.prompt = QStringLiteral("-1"), .completion = QStringLiteral("-1")},
            2000000, {"text", "audio", "video"}, {"text", "audio"}),
        listRowModel(QString(), std::nullopt, QStringLiteral("No id, no name, no price."), std::nullopt,
                     std::nullopt, {}, {}),
    };
}

class ModelListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* bar = m_harness.add(new OutputModalityFilterBar());
        // Nothing here connects the bar to the view, so choosing the image filter leaves all four
        // rows in place although only one sample puts out images.
        bar->setSelectedFilters({OutputModality::image});
        m_view = m_harness.add(new ModelListView());
        m_view->rows()->setModels(listRowSamples(), {QStringLiteral("openai/gpt-5-chat")});
        // Row rectangles are read from the laid-out view, so the window has to be shown and its
        // events handled before a test asks for them.
        m_harness.root->show();
        settleEvents();
    }

    KitHarness m_harness{{800, 1000}};
    // Belongs to the widget tree under the harness root and dangles as soon as a test resets that
    // root.
    ModelListView* m_view = nullptr;
};

TEST_F(ModelListViewTest, RowsReadTheirNameAndPricesAndFallBackToTheIdOrUnknown) {
    const QAbstractItemModel* rows = m_view->model();
    ASSERT_EQ(rows->rowCount(), 4);
    // 0.00000125 and 0.00001 per token come to 1.25 and 10 per million, both written with three
    // decimals.
    EXPECT_EQ(rows->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("GPT-5 Chat, $1.250/M Input, $10.000/M Output"));
    EXPECT_EQ(rows->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Gemini 2.5 Flash Image Preview, $0.3000/M tokens"))
        << "a prompt price alone is one line in tokens";
    // Without a name the id takes its place, and two prices that both read "variable" are still
    // listed separately.
    EXPECT_EQ(rows->index(2, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("router/auto, variable, variable"));
    EXPECT_EQ(rows->index(3, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Unknown Model"));
}

TEST_F(ModelListViewTest, RowsGrowWithTheirContentAndStayInsideTheView) {
    // Row 3 is the yardstick: a one-line description and no price line.
    const int plain = m_view->visualRect(m_view->model()->index(3, 0)).height();
    const int full = m_view->visualRect(m_view->model()->index(0, 0)).height();
    // 5 * 12 is 60 pixels, a lower bound for the additional lines that does not depend on the
    // exact font height.
    EXPECT_GT(full, plain + 5 * 12) << "five description lines and two price lines";
    for (int row = 0; row < 4; ++row) {
        const QRect rect = m_view->visualRect(m_view->model()->index(row, 0));
        // visualRect() is in viewport coordinates, so this holds only if all four rows fit without
        // scrolling, the one with the overlong description included.
        EXPECT_TRUE(m_view->viewport()->rect().contains(rect)) << row;
    }
    m_harness.snap(QStringLiteral("model_list_rows"));
}

TEST_F(ModelListViewTest, ItsRowSwipeGoesBeforeAnyPartOfTheViewIsTornDown) {
    // The QPointer turns null when the swipe is destroyed, so it can still be asked once the view
    // is gone.
    QPointer<ModelRowSwipe> swipe =
        new ModelRowSwipe(m_view, 0.25, [](int) { return QList<ModelRowAction>{}; });
    swipe->openPane(1);
    // The viewport's teardown sends the events the swipe filters; by then the view is only a QWidget.
    std::optional<bool> swipeLivedOnAtViewportTeardown;
    // The optional separates three outcomes: empty if the signal never came, otherwise whether the
    // swipe was still alive. The lambda captures locals by reference, which works because the
    // reset below happens while they are in scope.
    QObject::connect(m_view->viewport(), &QObject::destroyed,
                     [&] { swipeLivedOnAtViewportTeardown = !swipe.isNull(); });

    m_harness.root.reset();
    ASSERT_TRUE(swipeLivedOnAtViewportTeardown.has_value());
    EXPECT_FALSE(*swipeLivedOnAtViewportTeardown);
}

}  // namespace
