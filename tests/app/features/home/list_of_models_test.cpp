/*
 * These tests drive the model picker as a user would, with mouse, keys and a hand-advanced clock,
 * and read the outcome from the list, the cubit state, the toasts and a recorded browser.
 * Catalogue data goes from the gateway into the shared cubit, and the picker shows its own
 * searched and filtered copy of it. Most tests therefore load the catalogue first, then build the
 * picker, then let events settle before they read geometry or visibility. Three suites stand
 * apart: the card test and the row test build their objects directly, and the banner suite swaps
 * the process-wide configuration around each case.
 */
#include "features/home/widgets/models/list_of_models.h"

#include "features/home/widgets/models/detail_model.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_peek_preview.h"
#include "features/home/widgets/models/model_row_swipe.h"

#include "platform/config/app_config.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/picker_world.h"
#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/outside_markup.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

using namespace std::chrono_literals;

class ListOfModelsTest : public PickerWorld {
protected:
    // The locator is a parameter so that a test can hand the picker a different set of services
    // while the cubit stays the same. The root is shown and events settle before the return,
    // because row rectangles and visibility are only meaningful once the layout has run.
    ListOfModels* makePicker(ServiceLocator& pickerLocator) {
        auto* picker =
            harness.add(new ListOfModels(cubit, clock, harness.root.get(), pickerLocator, &browser));
        harness.root->show();
        settleEvents();
        return picker;
    }
    ListOfModels* makePicker() { return makePicker(locator); }

    // A model without a name adds an empty string instead of being skipped, so a position in this
    // list is also the row number in the view.
    static QStringList shownNames(const ListOfModels& picker) {
        QStringList names;
        for (const OpenRouterModelModel& model : picker.shownModels()) {
            names.append(model.name.value_or(QString()));
        }
        return names;
    }

    // Sends the whole gesture synchronously, so the result can be checked on the next line. Moves
    // carry no changed button but keep the left one in the held set, which is how Qt reports a
    // drag. With a shift of -20 the four moves land at -5, -10, -15 and -20, so the last one is
    // already at the release point.
    static void drag(QWidget* target, QPoint from, QPoint to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, target->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(target, &press);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             {});
            QApplication::sendEvent(target, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(target, &release);
    }

    /// Where action `slot` (0 info, 1 favourite) of `row`'s open pane sits in the viewport.
    static QPoint paneActionCentre(const ListOfModels& picker, int row, int slot) {
        // QRect::right() is the last pixel inside the row, hence the + 1 to get the true edge. The
        // pane is split into two equal halves and the point is the middle of one of them: for a
        // row 800 wide at x = 0 with a pane of 400, slot 0 gives 500 and slot 1 gives 700.
        const QRect box = picker.listView()->visualRect(picker.listView()->rows()->index(row, 0));
        const int pane = picker.rowSwipe()->paneWidth(box.width());
        return {box.right() + 1 - pane + pane / 4 + slot * pane / 2, box.center().y()};
    }

    // The picker swaps its list, its no-match message and its load failure as pages of one stack.
    // Asking for the current page proves what is displayed, where a search of the whole picker
    // would also find hidden pages.
    static QWidget* shownBody(const ListOfModels& picker) {
        return picker.findChild<QStackedWidget*>()->currentWidget();
    }
};

TEST_F(ListOfModelsTest, ASwipeRevealsInfoAndFavouriteAndATapPicksTheRow) {
    loadCatalogue();
    ListOfModels* picker = makePicker();
    ModelListView* list = picker->listView();
    ModelRowSwipe* swipe = picker->rowSwipe();
    ASSERT_EQ(shownNames(*picker).size(), 6);
    EXPECT_TRUE(picker->findChild<QWidget*>(QStringLiteral("modelsBanner"))->isVisible());
    EXPECT_EQ(shownNames(*picker).front(), QStringLiteral("OpenAI: GPT-4.1")) << "the favourite first";
    EXPECT_EQ(list->rows()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("DeepSeek: R1, variable | variable"))
        << "a negative price is variable, on one line";

    const QRect first = list->visualRect(list->rows()->index(0, 0));
    // The pane takes half of the row, so the point of no return is a quarter of the row's width.
    // Three tenths lies just past it: on a row 800 wide the drag is 240 against a threshold of
    // 200, and the offset then snaps on to the full 400.
    drag(list->viewport(), first.center(), first.center() - QPoint(first.width() * 3 / 10, 0));
    EXPECT_EQ(swipe->openRow(), 0);
    EXPECT_EQ(swipe->offsetOf(0), swipe->paneWidth(first.width())) << "past half of the pane it stays open";
    EXPECT_EQ(swipe->paneWidth(first.width()), qRound(first.width() * 0.5));
    harness.snap(QStringLiteral("picker_banner_swipe_pane"));

    // The spy exists before the first tap, so it also catches a pick that the closing tap should
    // not make.
    QSignalSpy chosen(picker, &ListOfModels::modelChosen);
    // This is row index 2, not the row whose pane is open, so the id checked below shows that the
    // tapped row is the one reported.
    const QRect second = list->visualRect(list->rows()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(swipe->openRow(), -1) << "the first tap only closes the pane";
    EXPECT_EQ(chosen.size(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    // Must be an ASSERT, since front() on an empty spy is undefined.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().value<OpenRouterModelModel>().id,
              QStringLiteral("deepseek/deepseek-r1"));

    // Twenty pixels is well short of half the pane, so the release has to close it again.
    drag(list->viewport(), second.center(), second.center() - QPoint(20, 0));
    EXPECT_EQ(swipe->openRow(), -1) << "a short drag springs back";
}

TEST_F(ListOfModelsTest, TheInfoActionPeeksAtTheCardBelowAnUpperRowAndAboveALowerOne) {
    loadCatalogue();
    ListOfModels* picker = makePicker();
    ModelListView* list = picker->listView();
    ModelRowSwipe* swipe = picker->rowSwipe();
    // indexOf gives -1 for a missing name, which the assertion stops before it is used as a row.
    const int rich = static_cast<int>(shownNames(*picker).indexOf(QStringLiteral("OpenAI: GPT-4.1")));
    ASSERT_GE(rich, 0);
    // The card's side depends on where the row stands in the window, so the row is scrolled to the
    // top to get the case below it.
    list->scrollTo(list->rows()->index(rich, 0), QAbstractItemView::PositionAtTop);
    settleEvents();
    swipe->openPane(rich);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, paneActionCentre(*picker, rich, 0));
    ModelPeekPreview* preview = picker->peekPreview();
    ASSERT_NE(preview, nullptr);
    // The opening animation has only just begun here, so the scale is still near its start value.
    // It reaches 1.0 only after finishAnimations further down.
    EXPECT_EQ(preview->animation()->duration(), 200);
    EXPECT_NEAR(preview->cardScale(), 0.9, 0.01);
    const QRect row = list->visualRect(list->rows()->index(rich, 0));
    // The view gives the row in viewport coordinates while the card is placed in the root's, so
    // the row is mapped over before the two are compared.
    const QRect rowInWindow(list->viewport()->mapTo(harness.root.get(), row.topLeft()), row.size());
    ASSERT_LT(rowInWindow.top(), 500);
    // bottom() is the row's last pixel, so + 1 steps to its edge and 8 is the gap. A row 72 high
    // at y = 200 has its bottom at 271 and the card starts at 280.
    EXPECT_EQ(preview->cardGeometry().top(), rowInWindow.bottom() + 1 + 8) << "below a row in the upper half";
    EXPECT_EQ(preview->cardGeometry().left(), 16);
    // The margin of 16 on the left is repeated on the right, which leaves 768 of the 800.
    EXPECT_EQ(preview->cardGeometry().width(), 800 - 32);
    EXPECT_LE(preview->cardGeometry().height(), 400);
    finishAnimations(preview);
    EXPECT_DOUBLE_EQ(preview->cardScale(), 1.0);
    EXPECT_TRUE(preview->card()->isVisible());
    const DetailModel* card = preview->card();
    EXPECT_EQ(unannouncedScrollAreas(card), QStringList()) << "the details scroll by keys as a named pane";
    EXPECT_EQ(card->metricLabels(),
              (QStringList{"Provider", "Context", "Max completion", "Moderation", "Tokenizer", "Created",
                           "HF", "Slug", "Input", "Output", "Image", "Request"}));
    EXPECT_EQ(card->metricValue(QStringLiteral("Context")), QStringLiteral("1M tokens"));
    EXPECT_EQ(card->metricValue(QStringLiteral("Max completion")), QStringLiteral("33k tokens"));
    EXPECT_EQ(card->metricValue(QStringLiteral("Moderation")), QStringLiteral("On"));
    EXPECT_EQ(card->metricValue(QStringLiteral("Request")), QStringLiteral("variable"));
    EXPECT_EQ(card->metricValue(QStringLiteral("Image")), QStringLiteral("$0.2500/M pixels"));
    // The preview is closed and played out first, so that each theme's screenshots hold one card
    // only.
    preview->close();
    finishAnimations(harness.root.get());
    harness.inEachTheme([&](const QString& theme) {
        picker->showPeekPreview(rich);
        ModelPeekPreview* shown = picker->peekPreview();
        finishAnimations(shown);
        TestScreenshots::save(harness.root.get(), QStringLiteral("picker_peek_preview") + theme);
        auto* body = shown->card()->findChild<QScrollArea*>(QStringLiteral("detailModelBody"));
        // The scroll maximum is read after the opening has finished and the body has its final
        // size; the second screenshot then shows the end of the details.
        body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
        settleEvents();
        TestScreenshots::save(harness.root.get(), QStringLiteral("picker_peek_preview_end") + theme);
        shown->close();
        finishAnimations(harness.root.get());
    });
    // This preview is left open on purpose, so that the next call has one to replace.
    picker->showPeekPreview(rich);
    preview = picker->peekPreview();

    // A row in the lower half: the old preview plays back and the new card stands above the row.
    QPointer<ModelPeekPreview> first(preview);
    list->scrollTo(list->rows()->index(0, 0), QAbstractItemView::PositionAtTop);
    settleEvents();
    // Looks for the first row that starts below y = 500 in the root and still ends inside the
    // viewport. A row cut off at the bottom edge would not do as an anchor, and -1 remains if no
    // row qualifies.
    int lower = -1;
    for (int index = 0; index < list->rows()->rowCount(); ++index) {
        const QRect box = list->visualRect(list->rows()->index(index, 0));
        if (list->viewport()->mapTo(harness.root.get(), box.topLeft()).y() > 500 &&
            box.bottom() < list->viewport()->height()) {
            lower = index;
            break;
        }
    }
    ASSERT_GE(lower, 0);
    picker->showPeekPreview(lower);
    // The replaced preview is still alive at this point, playing its closing animation next to the
    // new one. The QPointer lets the test see it destroyed afterwards without touching a dangling
    // pointer.
    EXPECT_TRUE(first->isClosing());
    ModelPeekPreview* second = picker->peekPreview();
    ASSERT_NE(second, first.data());
    const QRect lowerRow = list->visualRect(list->rows()->index(lower, 0));
    const int lowerTop = list->viewport()->mapTo(harness.root.get(), lowerRow.topLeft()).y();
    // The same gap of 8, counted upwards: with the row's top at 600 the card's last pixel is 591.
    EXPECT_EQ(second->cardGeometry().bottom() + 1, lowerTop - 8) << "above a row in the lower half";
    finishAnimations(harness.root.get());
    EXPECT_TRUE(first.isNull()) << "the closed preview is gone";

    // The preview is still open when the picker is deleted, and settling events lets a deferred
    // deletion run before the check.
    QPointer<ModelPeekPreview> open(second);
    delete picker;
    settleEvents();
    EXPECT_TRUE(open.isNull()) << "the preview goes with the picker";
}

// The gateway names and describes its models: markup in them shows as written on the model's card.
TEST(DetailModelCard, TheGatewaysMarkupShowsAsWrittenAndReadsNothing) {
    OutsideMarkup markup;
    KitHarness harness({800, 600});
    OpenRouterModelModel model;
    model.id = QStringLiteral("markup/model");
    model.name = markup.text();
    model.description = markup.text();
    // Stands in for the model logo with a plain cell of fixed size, so the card can be built
    // without the real logo. The parent passed in owns the cell.
    const auto logo = [](const OpenRouterModelModel&, QWidget* parent) {
        auto* cell = new QWidget(parent);
        cell->setFixedSize(24, 24);
        return cell;
    };
    harness.add(new DetailModel(
        model, [] {}, logo, harness.root.get()));
    harness.root->show();
    settleEvents();
    markup.expectShownAsWritten(*harness.root, {"detailModelTitle", "detailModelDescription"});
    harness.snap(QStringLiteral("detail_model_markup"));
}

TEST_F(ListOfModelsTest, SearchAndFiltersNarrowOnlyThePickersCopy) {
    loadCatalogue();
    ListOfModels* picker = makePicker();
    auto* field = picker->findChild<ZunoTextField*>(QStringLiteral("pickerSearchField"));
    auto* clear = picker->findChild<ZunoSVGIcon*>(QStringLiteral("pickerSearchClear"));
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(field->editor(), QStringLiteral("GEM"));
    EXPECT_TRUE(clear->isVisible());
    // Typing reaches the state only after a pause of 500 ms. The test clock stops at 499 to show
    // that nothing has been sent yet, and the next millisecond releases it.
    clock.advance(499ms);
    settleEvents();
    EXPECT_EQ(cubit->state().searchQuery, QString());
    clock.advance(1ms);
    settleEvents();
    EXPECT_EQ(cubit->state().searchQuery, QStringLiteral("GEM"));
    // The query is in capitals and the name is not, so the match ignores case.
    EXPECT_EQ(shownNames(*picker), QStringList{"Google: Gemini 2.5 Flash"});
    EXPECT_EQ(cubit->state().filteredModels().size(), 6) << "the engine's own list stays whole";

    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(cubit->state().searchQuery, QString()) << "cleared at once";
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(shownNames(*picker).size(), 6);
    // One second is twice the typing delay, so a search still waiting from before the clear would
    // have fired by now.
    clock.advance(1s);
    settleEvents();
    EXPECT_EQ(cubit->state().searchQuery, QString()) << "the typed search does not come back";

    cubit->toggleModalityFilter(OutputModality::video);
    settleEvents();
    EXPECT_EQ(shownNames(*picker), QStringList{"Google: Gemini 2.5 Flash"})
        << "a kind matches on the input side";
    // Video is switched off before code is switched on, so that the empty result comes from code
    // alone.
    cubit->toggleModalityFilter(OutputModality::video);
    cubit->toggleModalityFilter(OutputModality::code);
    settleEvents();
    auto* message = shownBody(*picker)->findChild<EmptyStateWidget*>(QStringLiteral("modelsNoMatch"));
    ASSERT_NE(message, nullptr);
    auto* clearFilters = shownBody(*picker)->findChild<ZunoButton*>(QStringLiteral("clearFiltersAction"));
    QTest::mouseClick(clearFilters, Qt::LeftButton, {}, clearFilters->rect().center());
    settleEvents();
    EXPECT_TRUE(cubit->state().selectedModalityFilters.empty());
    EXPECT_EQ(shownBody(*picker), picker->listView());

    // The engine keeps the search text: a picker opened later shows it in its field.
    cubit->updateSearchQuery(QStringLiteral("nemo"));
    // The cubit belongs to the fixture and outlives the picker, which is why the text can survive
    // this deletion.
    delete picker;
    ListOfModels* reopened = makePicker();
    EXPECT_EQ(reopened->findChild<ZunoTextField*>(QStringLiteral("pickerSearchField"))->text(),
              QStringLiteral("nemo"));
    EXPECT_TRUE(reopened->findChild<ZunoSVGIcon*>(QStringLiteral("pickerSearchClear"))->isVisible());
    EXPECT_EQ(shownNames(*reopened), QStringList{"Mistral: Nemo"});
}

TEST_F(ListOfModelsTest, TheFavouriteActionMarksAndUnmarksWithAToast) {
    loadCatalogue();
    ListOfModels* picker = makePicker();
    ModelListView* list = picker->listView();
    ModelRowSwipe* swipe = picker->rowSwipe();
    const int nemo = static_cast<int>(shownNames(*picker).indexOf(QStringLiteral("Mistral: Nemo")));
    // The shortcut acts on the list's current row, so the row must be made current and the list
    // given focus before the key is sent.
    list->setCurrentIndex(list->rows()->index(nemo, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    // The favourite is stored asynchronously, so the test polls the store, for ten seconds at the
    // longest, before it reads the toast and the new order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return favoriteIds().size() == 2; }, 10000));
    settleEvents();
    EXPECT_EQ(favoriteIds(), (QStringList{"mistralai/mistral-nemo", "openai/gpt-4.1"}))
        << "in catalogue order";
    EXPECT_EQ(toastMessages(), QStringList{"Added to favorites"});
    EXPECT_EQ(shownNames(*picker).mid(0, 2), (QStringList{"Mistral: Nemo", "OpenAI: GPT-4.1"}))
        << "favourites come first";
    EXPECT_TRUE(list->rows()->isFavorite(0));

    // The list has been reordered, so row 0 is now Nemo, the model just marked; slot 1 takes the
    // mark off again.
    swipe->openPane(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, paneActionCentre(*picker, 0, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return favoriteIds().size() == 1; }, 10000));
    settleEvents();
    // The comparison is with the whole list, so the earlier toast must have gone as well.
    EXPECT_EQ(toastMessages(), QStringList{"Removed from favorites"});
}

TEST_F(ListOfModelsTest, AFailingStoreSaysSoAndReloadsNothing) {
    loadCatalogue();
    // An empty locator from which the favourites service is built, so that its storage cannot be
    // found. It is declared before the picker's locator because the factory captures it by
    // reference and locals are destroyed in reverse order.
    ServiceLocator withoutBox;
    ServiceLocator pickerLocator;
    pickerLocator.registerLazySingleton<FavoritesStorageService>([&withoutBox] {
        return std::make_shared<FavoritesStorageService>(withoutBox, [] { return QStringLiteral("picker"); });
    });
    ListOfModels* picker = makePicker(pickerLocator);
    // The spy starts after the picker is built, so it counts only states published by the failed
    // toggle.
    QSignalSpy published(cubit.get(), &HomeCubit::stateChanged);
    awaitTask(picker->toggleFavorite(0));
    settleEvents();
    EXPECT_EQ(toastMessages(), QStringList{"Failed to update favorites"});
    EXPECT_EQ(published.size(), 0) << "no reload";
}

TEST_F(ListOfModelsTest, AFailedLoadOffersRetry) {
    // An empty catalogue counts as a failed load here, and the picker opens on the failure page.
    gateway.setModels(QJsonArray{});
    loadCatalogue();
    ListOfModels* picker = makePicker();
    EXPECT_EQ(shownBody(*picker)->objectName(), QStringLiteral("pickerLoadFailure"));
    const QString error = picker->findChild<QLabel*>(QStringLiteral("pickerLoadError"))->text();
    EXPECT_EQ(error, cubit->state().error);
    EXPECT_FALSE(error.isEmpty());
    // The gateway gets its models back before the click, because the retry asks it again.
    gateway.setModels(pickerCatalogue());
    auto* retry = picker->findChild<ZunoButton*>(QStringLiteral("pickerRetry"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->shownModels().size() == 6; }, 10000));
    EXPECT_EQ(shownBody(*picker), picker->listView());
}

TEST(PickerRows, ShowOnePriceLineOnlyWithBothPricesAndOutputBadgesAlone) {
    ModelListModel rows;
    rows.setRowStyle(ModelListModel::RowStyle::picker);
    rows.setTexts({.unknownModel = QStringLiteral("Unknown Model"),
                   .tokens = QStringLiteral("tokens"),
                   .priceInput = QStringLiteral("Input"),
                   .priceOutput = QStringLiteral("Output")});
    OpenRouterModelModel model;
    model.architecture = OpenRouterModelArchitectureModel{.inputModalities = QStringList{"text", "image"},
                                                          .outputModalities = QStringList{"text"}};
    model.pricing = OpenRouterModelPricingModel{.prompt = QStringLiteral("0.000002")};
    EXPECT_TRUE(rows.priceLines(model).isEmpty()) << "a prompt price alone shows no price";
    // Prices are per token and shown per million: 0.000002 becomes $2.000 and 0.000008 becomes
    // $8.000, joined in one line.
    model.pricing->completion = QStringLiteral("0.000008");
    EXPECT_EQ(rows.priceLines(model), QStringList{"$2.000/M Input | $8.000/M Output"});
    EXPECT_TRUE(rows.badgeInputs(model).isEmpty());
    // The same model in the catalogue style has a line for each price and shows its two input
    // badges, so the difference comes from the style alone.
    rows.setRowStyle(ModelListModel::RowStyle::catalogue);
    EXPECT_EQ(rows.priceLines(model).size(), 2);
    EXPECT_EQ(rows.badgeInputs(model).size(), 2);
}

// An empty comparisonUrl leaves the variable unset; name becomes the suffix of the test's name.
struct BannerCase {
    const char* name;
    QString comparisonUrl;
};

class PickerBannerTest : public ListOfModelsTest, public ::testing::WithParamInterface<BannerCase> {
protected:
    void SetUp() override {
        // A default-constructed environment is empty, so variables set on the machine cannot leak
        // into the case.
        QProcessEnvironment environment;
        if (!GetParam().comparisonUrl.isEmpty()) {
            environment.insert(QStringLiteral("QUILLOX_MODELS_COMPARISON_URL"), GetParam().comparisonUrl);
        }
        AppConfig::setCurrent(AppConfig::load(environment, QString()));
    }
    void TearDown() override { AppConfig::setCurrent(m_saved); }

    // Initialised when the fixture is constructed, which is before SetUp replaces the
    // configuration, so TearDown can restore it for later tests.
    AppConfig m_saved = AppConfig::current();
};

TEST_P(PickerBannerTest, LearnMoreOpensTheConfiguredPageAndDismissHidesTheBanner) {
    loadCatalogue();
    ListOfModels* picker = makePicker();
    auto* learnMore = picker->findChild<ZunoButton*>(QStringLiteral("modelsBannerLearnMore"));
    if (GetParam().comparisonUrl.isEmpty()) {
        EXPECT_EQ(learnMore, nullptr) << "hidden without an address";
    } else {
        ASSERT_NE(learnMore, nullptr);
        EXPECT_EQ(learnMore->options().text, QStringLiteral("Learn More"));
        QTest::mouseClick(learnMore, Qt::LeftButton, {}, learnMore->rect().center());
        settleEvents();
        EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(GetParam().comparisonUrl)});
    }
    // Dismissing is checked in both cases, as it must work with or without the link button.
    auto* dismiss = picker->findChild<ZunoButton*>(QStringLiteral("modelsBannerDismiss"));
    EXPECT_TRUE(captionFits(*dismiss));
    QTest::mouseClick(dismiss, Qt::LeftButton, {}, dismiss->rect().center());
    settleEvents();
    EXPECT_FALSE(cubit->state().showModelsBanner);
    EXPECT_FALSE(picker->findChild<QWidget*>(QStringLiteral("modelsBanner"))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Picker, PickerBannerTest,
                         ::testing::Values(BannerCase{"without_address", QString()},
                                           BannerCase{"with_address",
                                                      QStringLiteral("https://compare.example/models")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
