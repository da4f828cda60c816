/*
 * Drives the model catalogue sheet from opening to its result, against local HTTP servers for the
 * gateway and the logos. A test first builds the engine with makeEngine(), then usually loads the
 * catalogue, then opens the sheet, which stores its page in m_page for the list helpers. From
 * there it sends real mouse, key and context menu events and reads the outcome from the rows, the
 * cubit, the toasts and the favourites store. Time is partly held by the fixture's clock, so a
 * pause in typing is stepped over by hand, while network replies are waited for in real time.
 */
#include "features/home/widgets/models/list_of_models_page.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/list_of_models_content.h"
#include "features/home/widgets/models/model_list_model.h"
#include "features/home/widgets/models/model_list_view.h"
#include "features/home/widgets/models/model_row_swipe.h"
#include "features/home/widgets/models/remote_logo_cache.h"

#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/services/logo/logo_finder_service.h"
#include "data/services/open_router_service.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include "core/constants/storage_constants.h"
#include "shared/services/global_message_service.h"
#include "shared/services/sheets.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_message_toast.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/data/gateway_test_support.h"
#include "app/data/local_store_fixture.h"
#include "app/features/home/catalogue_test_helpers.h"
#include "app/shared/kit_harness.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using namespace std::chrono_literals;

// A catalogue entry of the gateway with the shapes the rows show: two prices, a context length, input and
// output kinds.
QJsonObject catalogueEntry(const QString& id, const QString& name, const QStringList& inputs,
                           const QStringList& outputs = {QStringLiteral("text")}) {
    QJsonObject entry = LocalGateway::model(id, name, inputs, outputs);
    // The text is built from the name, so every row has a description and each one differs.
    entry.insert(QStringLiteral("description"),
                 name + QStringLiteral(" answers questions, writes and reads what it is given."));
    return entry;
}

// The order matters to the tests: the stored favourite openai/gpt-4.1 is second here, so its place
// at the top can only come from favourites-first sorting. Four models from three providers also
// let the logo test tell one search per provider from one per row, and Mistral Nemo is the one
// without image input.
QJsonArray pageCatalogue() {
    return {
        catalogueEntry(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4"),
                       {"text", "image"}),
        catalogueEntry(QStringLiteral("openai/gpt-4.1"), QStringLiteral("GPT-4.1"),
                       {"text", "image", "file"}),
        catalogueEntry(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"),
                       {"text", "image", "audio"}),
        catalogueEntry(QStringLiteral("mistralai/mistral-nemo"), QStringLiteral("Mistral Nemo"), {"text"}),
    };
}

// A 64 × 64 logo picture: a disc of `color` on white, the provider's initial on it.
QByteArray logoPng(const QColor& color, QChar initial) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    // The disc leaves a margin of 4 pixels on each side: 4 + 56 + 4 = 64.
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(initial));
    // The painter has to let go of the image before it is read for encoding.
    painter.end();
    return encodePng(image);
}

/// What an open catalogue sheet ended with.
struct PickWait {
    // The outer optional is empty while the sheet is open. Once it has closed, the outer one is
    // set and the inner one tells a picked model from a dismissal.
    std::optional<std::optional<OpenRouterModelModel>> result;
};

// Owns the whole surroundings of the sheet: window, gateway, logo server, toast host and engine.
// SetUp() prepares the servers and the window but not the engine, so that a test can choose how
// the favourites store behaves.
class ListOfModelsPageTest : public LocalStoreFixture {
protected:
    void SetUp() override {
        LocalStoreFixture::SetUp();
        // The history is shared by the whole process, so sheets opened by an earlier test would
        // spoil a count.
        Sheets::clearHistory();
        // The deployment names the logo service, and the logos it answers with load from its origin.
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kLogoSearchUrl),
                           m_logoServer.baseUrl().toString());
        // The path names no real file, so the settings under test come from the environment built
        // above and not from a configuration on the machine.
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
        m_gateway.setModels(pageCatalogue());
        m_logoServer.onHandler("GET", "/search", [this](const RecordedRequest& request) {
            const QString query = request.query.value(QStringLiteral("q"));
            // An empty result list is a valid answer without a logo. It gives the tests one
            // provider that ends in the noLogo phase, while the others get a picture address such
            // as /logos/openai.png on the same server.
            if (query == u"mistralai") {
                return ScriptedReply::raw(200, "[]");
            }
            const QJsonObject hit{
                {QStringLiteral("name"), query},
                {QStringLiteral("domain"), query + QStringLiteral(".com")},
                {QStringLiteral("logo_url"), m_logoServer.baseUrl().toString() + QStringLiteral("/logos/") +
                                                 query + QStringLiteral(".png")}};
            return ScriptedReply::json(QJsonArray{hit});
        });
        m_logoServer.on("GET", "/logos/anthropic.png",
                        ScriptedReply::png(logoPng(QColor(0xD9, 0x77, 0x57), u'A')));
        m_logoServer.on("GET", "/logos/openai.png",
                        ScriptedReply::png(logoPng(QColor(0x10, 0xA3, 0x7F), u'O')));

        // The window is the parent and deletes the toast host with itself, so m_toasts must not be
        // used after the window is gone.
        m_toasts = new ToastHost(m_harness.root.get(), m_clock);
        GlobalMessageService::setNavigator(m_harness.root.get());
        m_harness.root->show();
    }

    void TearDown() override {
        AppConfig::setCurrent(
            AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
        // The order counts from here on: the message service lets go of the window before it is
        // destroyed, the widgets go next, pending events run, and the engine is released after the
        // page that used it.
        GlobalMessageService::setNavigator(nullptr);
        m_harness.root.reset();
        settleEvents();
        m_home.reset();
        Sheets::clearHistory();
    }

    /// The stores and the logo service in the container, the engine over them; `storeWorks` false gives
    /// the favourites a container without a box, so every write fails.
    void makeEngine(bool storeWorks = true) {
        // The reference names a fixture member, not a local object. The factory below runs after
        // this method has returned and still reaches a living locator.
        ServiceLocator& storeLocator = storeWorks ? m_locator : m_noBox;
        m_locator.registerLazySingleton<FavoritesStorageService>([&storeLocator] {
            return std::make_shared<FavoritesStorageService>(storeLocator,
                                                             [] { return QStringLiteral("reader"); });
        });
        m_locator.registerLazySingleton<LogoFinderService>([this] {
            return std::make_shared<LogoFinderService>(
                m_locator.get<Box>(),
                LogoFinderSettings{m_logoServer.baseUrl().toString(), QStringLiteral("logo-key")}, m_clock);
        });
        // Written before the engine exists, so both favourites stores that work on this box find
        // one favourite from the start.
        box().put(StorageConstants::favoritesKey(),
                  BoxValue::fromText(QStringLiteral("[\"openai/gpt-4.1\"]")));
        HomeCubit::Services services;
        services.gateway = std::make_shared<OpenRouterService>(gateway_test::settingsFor(m_gateway));
        // The engine's own store always works: it has read the favourites before the sheet's store fails.
        services.favorites =
            std::make_shared<FavoritesStorageService>(m_locator, [] { return QStringLiteral("reader"); });
        services.modelSelection = std::make_shared<ModelSelectionStorageService>(m_locator);
        services.screenshotFolder = m_dir.filePath(QStringLiteral("screenshots"));
        // The engine shares the clock that tests advance by hand.
        services.clock = &m_clock;
        m_home = std::make_shared<HomeCubit>(std::move(services));
    }

    // Waits for the load to end, whether it succeeds or fails, so callers check the status
    // themselves.
    void loadCatalogue() { awaitTask(m_home->getProvidersAndModels()); }

    /// Opens the sheet as the chat screen does; its result lands in the returned wait.
    std::shared_ptr<PickWait> openSheet() {
        // Shared with the coroutine, which writes the result long after this method has returned;
        // either side may let go first.
        auto wait = std::make_shared<PickWait>();
        // The lambda captures nothing on purpose. Its closure is gone at the end of this statement
        // while the coroutine is still suspended, so captured values would dangle; parameters are
        // copied into the coroutine's frame, and the two references point to fixture members.
        [](QWidget* context, std::shared_ptr<HomeCubit> home, ServiceLocator& locator, Clock& clock,
           std::shared_ptr<PickWait> into) -> QCoro::Task<> {
            QCoro::Task<std::optional<OpenRouterModelModel>> picking = ListOfModelsPage::pick(
                context, std::move(home), &ListOfModelsPage::chatLists, locator, clock);
            std::optional<OpenRouterModelModel> picked = co_await picking;
            into->result = std::move(picked);
        }(m_harness.root.get(), m_home, m_locator, m_clock, wait);
        settleEvents();
        // Looked up anew for each sheet, because the page of a closed one is destroyed. It is null
        // if no page opened.
        m_page = m_harness.root->findChild<ListOfModelsPage*>();
        return wait;
    }

    // Usable once the catalogue view shows. The error view has no content, and the helpers below
    // use the result without a null check.
    ModelListView* list() const { return m_page->findChild<ModelListView*>(QStringLiteral("modelListView")); }
    QStringList shownIds() const {
        QStringList ids;
        const ModelListModel* rows = list()->rows();
        for (int row = 0; row < rows->rowCount(); ++row) {
            // Reads the rows from the model in display order, so rows scrolled out of sight are
            // included.
            ids.append(rows->modelAt(row).id.value_or(QString()));
        }
        return ids;
    }
    // Gives -1 for an id that is not shown. Ask again after each change, since favourites and
    // filters move the rows.
    int rowOf(const QString& id) const { return static_cast<int>(shownIds().indexOf(id)); }
    // The rectangle is in viewport coordinates, which is why the mouse events in these tests go to
    // the viewport and not to the list.
    QRect rowRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }

    QStringList toastTexts() {
        // Carries out pending deleteLater() calls first, so that toasts already on their way out
        // are gone before the texts are collected.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (const ZunoMessageToast* toast : m_toasts->toasts()) {
            texts.append(toast->options().message.value_or(QString()));
        }
        return texts;
    }

    /// Lets the favourite action's store write, toast and refresh run.
    void settleFavorite() { settleEvents(); }

    // The width and height of the window. The sheet's expected height of 900 and the widths in the
    // logo test refer to it.
    KitHarness m_harness{{800, 1000}};
    LocalGateway m_gateway;
    LocalHttpServer m_logoServer;
    // Left without any registration, so a favourites store built over it finds no box.
    ServiceLocator m_noBox;
    ToastHost* m_toasts = nullptr;
    std::shared_ptr<HomeCubit> m_home;
    // Not owned, and dangling once its sheet has closed. Tests that close a sheet search the
    // window instead, or open another one.
    ListOfModelsPage* m_page = nullptr;
};

// An empty list of image models must count as none, otherwise the recipe screen would offer an
// empty sheet. With one image model the list switches to it, while the favourites stay those of
// the chat.
TEST(ListOfModelsPageLists, TheRecipeScreenListsImageModelsWhenThereAreSome) {
    HomeState state;
    state.models = {OpenRouterModelModel::fromJson(pageCatalogue().at(0).toObject())};
    state.cachedAskModels = state.models;
    state.favoriteModels = state.models;
    state.cachedImageModels = QList<OpenRouterModelModel>{};
    EXPECT_EQ(ListOfModelsPage::recipeLists(state).models, state.filteredModels()) << "none: the chat lists";
    const OpenRouterModelModel painter = OpenRouterModelModel::fromJson(LocalGateway::model(
        QStringLiteral("openai/gpt-image-1"), QStringLiteral("GPT Image"), {"text"}, {"image"}));
    state.cachedImageModels = QList<OpenRouterModelModel>{painter};
    const ListOfModelsPage::Lists lists = ListOfModelsPage::recipeLists(state);
    EXPECT_EQ(lists.models, QList<OpenRouterModelModel>{painter});
    EXPECT_EQ(lists.favoriteModels, state.favoriteModels);
}

TEST_F(ListOfModelsPageTest, AFailedLoadOffersRetryAndTheSheetStartsOverWithTheNewCatalogue) {
    makeEngine();
    // Replaces the reply for the model list, so the catalogue set during SetUp() is not served
    // until a later reply brings it back.
    m_gateway.setModelsReply(LocalGateway::errorReply(503, QStringLiteral("busy")));
    loadCatalogue();
    ASSERT_EQ(m_home->state().status, ZunoStatus::error);

    openSheet();
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_page->view(), ListOfModelsPage::View::error);
    ASSERT_NE(m_page->errorMessage(), nullptr);
    EXPECT_EQ(m_page->errorMessage()->shownMessage(), QStringLiteral("Failed to load AI models"));
    EXPECT_TRUE(m_page->errorMessage()->isVisible());
    auto* retry = m_page->findChild<ZunoButton*>(QStringLiteral("catalogueRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->options().text, QStringLiteral("Retry"));
    EXPECT_TRUE(retry->isVisible());
    EXPECT_TRUE(captionFits(*retry));
    EXPECT_FALSE(m_page->findChild<ZunoLoading*>(QStringLiteral("catalogueLoading"))->isVisible())
        << "no endless spinner after a failure";
    // The content belongs to the catalogue view and is not there after a failed load, hence the
    // check for null rather than for a hidden widget.
    EXPECT_EQ(m_page->content(), nullptr);
    EXPECT_EQ(m_page->height(), 900) << "the sheet takes its full height, whatever it shows";
    m_harness.snap(QStringLiteral("catalogue_sheet_error"));

    // Retrying while the gateway still fails keeps the error; once it lists models the catalogue shows.
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // Checked straight after the click without running the event loop, so the page has to switch
    // to the spinner in the same call.
    EXPECT_EQ(m_page->view(), ListOfModelsPage::View::loading) << "the spinner shows while the engine loads";
    EXPECT_TRUE(m_page->findChild<ZunoLoading*>(QStringLiteral("catalogueLoading"))->isVisible());
    // Ten seconds is a ceiling against a hang; the wait ends as soon as the engine leaves the
    // loading state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_home->state().status != ZunoStatus::loading; }, 10000));
    EXPECT_EQ(m_page->view(), ListOfModelsPage::View::error);

    m_gateway.setModelsReply(ScriptedReply::json(QJsonObject{{QStringLiteral("data"), pageCatalogue()}}));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // Waits on the page's view and not on the engine's status, because the view is what the
    // following lines read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_page->view() == ListOfModelsPage::View::catalogue; }, 10000));
    ASSERT_NE(m_page->content(), nullptr);
    EXPECT_TRUE(m_page->content()->isVisible());
    EXPECT_EQ(shownIds(), (QStringList{"openai/gpt-4.1", "anthropic/claude-sonnet-4", "openai/gpt-5-mini",
                                       "mistralai/mistral-nemo"}))
        << "the favourite first, then the gateway's order";
    // The sheet opened with nothing to list, so four models in the cubit show that it took over
    // the new catalogue.
    EXPECT_EQ(m_page->cubit()->state().models.size(), 4);
}

// A successful reply with no models has to end like a failed load, with the same message, and not
// as an empty list.
TEST_F(ListOfModelsPageTest, AnEmptyCatalogueIsAFailureAndALoadingEngineShowsOnlyTheSpinner) {
    makeEngine();
    m_gateway.setModelsReply(
        LocalGateway::slow(ScriptedReply::json(QJsonObject{{QStringLiteral("data"), QJsonArray()}}), 200ms));
    // Started but not awaited. The reply takes 200 ms, which leaves time to open the sheet while
    // the engine is still loading.
    QCoro::Task<> loading = m_home->getProvidersAndModels();
    openSheet();
    EXPECT_EQ(m_page->view(), ListOfModelsPage::View::loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_home->state().status != ZunoStatus::loading; }, 10000));
    EXPECT_EQ(m_page->view(), ListOfModelsPage::View::error);
    EXPECT_EQ(m_page->errorMessage()->shownMessage(), QStringLiteral("Failed to load AI models"));
}

// Opens three sheets in a row and ends them by a click, by Escape and by Return. Each closes fully
// before the next opens.
TEST_F(ListOfModelsPageTest, ATapReturnsTheModelAndADismissReturnsNone) {
    makeEngine();
    loadCatalogue();
    std::shared_ptr<PickWait> wait = openSheet();
    ASSERT_EQ(m_page->view(), ListOfModelsPage::View::catalogue);
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().front().objectName, QStringLiteral("listOfModelsSheet"));

    const int row = rowOf(QStringLiteral("anthropic/claude-sonnet-4"));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowRect(row).center());
    settleEvents();
    // Two assertions for two questions: the sheet has ended, and it ended with a model. Without
    // them the access below would read an empty optional.
    ASSERT_TRUE(wait->result.has_value());
    ASSERT_TRUE(wait->result->has_value());
    EXPECT_EQ((*wait->result)->id, QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_EQ(m_harness.root->findChild<ListOfModelsPage*>(), nullptr) << "the sheet closed";

    std::shared_ptr<PickWait> dismissed = openSheet();
    QTest::keyClick(m_harness.root->findChild<ZunoBottomSheet*>(), Qt::Key_Escape);
    settleEvents();
    // The outer value must be there and the inner one must not: a dismissal still completes the
    // wait, or the caller would hang.
    ASSERT_TRUE(dismissed->result.has_value());
    EXPECT_FALSE(dismissed->result->has_value());

    std::shared_ptr<PickWait> byKey = openSheet();
    list()->setFocus();
    // Return acts on the current row, so the row is made current first, without any click that
    // would pick it.
    list()->setCurrentIndex(list()->model()->index(rowOf(QStringLiteral("mistralai/mistral-nemo")), 0));
    QTest::keyClick(list(), Qt::Key_Return);
    settleEvents();
    ASSERT_TRUE(byKey->result.has_value() && byKey->result->has_value());
    EXPECT_EQ((*byKey->result)->id, QStringLiteral("mistralai/mistral-nemo"));
}

TEST_F(ListOfModelsPageTest, TheClearButtonResetsTheSearchAtOnce) {
    makeEngine();
    loadCatalogue();
    openSheet();
    auto* field = m_page->findChild<ZunoTextField*>(QStringLiteral("modelSearchField"));
    // Looked up on every call, so the test does not hold on to a button that the field may have
    // replaced.
    auto clearButton = [&] { return m_page->findChild<ZunoIconButton*>(QStringLiteral("modelSearchClear")); };
    ASSERT_NE(clearButton(), nullptr);
    EXPECT_FALSE(clearButton()->isVisible());

    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("gpt"));
    // Typing alone does not filter at once; the search waits for a pause. Advancing the clock ends
    // that pause without real waiting, and settling delivers the new state to the rows.
    m_clock.advance(500ms);
    settleEvents();
    EXPECT_EQ(shownIds(), (QStringList{"openai/gpt-4.1", "openai/gpt-5-mini"}));
    ASSERT_TRUE(clearButton()->isVisible());

    QTest::mouseClick(clearButton(), Qt::LeftButton, {}, clearButton()->rect().center());
    // The clock is not advanced here. If clearing went through the typing pause, the old query
    // would still be in place and the next checks would fail.
    settleEvents();
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(m_page->cubit()->state().searchQuery, QString()) << "without waiting for the pause";
    EXPECT_EQ(shownIds().size(), 4);
    EXPECT_FALSE(clearButton()->isVisible());
    EXPECT_FALSE(field->editor()->hasFocus());
}

// The three ways to the favourite action of a row.
struct FavoriteWay {
    const char* name;
    // Performs the action on the given row and returns without waiting for its effects; the caller
    // settles the events.
    std::function<void(ListOfModelsPageTest&, ModelListView*, int row)> use;
};

// Adds a parameter to the existing page fixture. The ways are public static functions, so the
// table below can take their addresses. An assertion that fails inside one leaves that function
// but does not stop the test that called it.
class ListOfModelsFavoriteTest : public ListOfModelsPageTest,
                                 public ::testing::WithParamInterface<FavoriteWay> {
public:
    static void swipeAndPress(ListOfModelsPageTest&, ModelListView* view, int row) {
        QWidget* viewport = view->viewport();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // Starts 40 pixels inside the right edge and moves left by 20 pixels ten times. With a
        // right edge at 780 the drag runs from 740 to 540.
        const QPoint start(rect.right() - 40, rect.center().y());
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            // A move made by hand: no button changes, but the left one is reported as held, which
            // is how Qt describes a drag.
            QMouseEvent move(QEvent::MouseMove, start - QPoint(step * 20, 0),
                             viewport->mapToGlobal(start - QPoint(step * 20, 0)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(200, 0));
        ModelRowSwipe* swipe = view->rowSwipe();
        ASSERT_EQ(swipe->openRow(), row);
        ASSERT_EQ(swipe->offsetOf(row), swipe->paneWidth(rect.width())) << "a long drag leaves the pane open";
        // The open pane now covers the right end of the row, so a click 20 pixels from the edge
        // hits the action and not the row itself.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(rect.right() - 20, rect.center().y()));
    }
    static void useTheMenu(ListOfModelsPageTest&, ModelListView* view, int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // The event needs both positions: the local one finds the row, the global one places the
        // menu on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                                view->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(view->viewport(), &event);
        auto* menu = view->findChild<QMenu*>(QStringLiteral("modelRowMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        menu->actions().front()->trigger();
        // Triggering an action from code does not close its menu, and an open popup would catch
        // the input that follows.
        menu->close();
    }
    static void pressTheKey(ListOfModelsPageTest&, ModelListView* view, int row) {
        // The shortcut applies to the list's current row, so focus and current index come first.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    }
};

// Runs the same round trip for each way: mark, check, unmark, check. Mistral Nemo starts as the
// last of four rows, moves to second behind the older favourite, and returns to the end.
TEST_P(ListOfModelsFavoriteTest, MarksAndUnmarksAFavouriteWithAToastAndMovesItToTheTop) {
    makeEngine();
    loadCatalogue();
    openSheet();
    const QString id = QStringLiteral("mistralai/mistral-nemo");
    ModelRowSwipe* swipe = list()->rowSwipe();
    ASSERT_EQ(swipe->paneFraction(), 0.25);

    // Attached before the action, so it counts the resets of the whole chain from store write to
    // refreshed rows. The refresh publishes a loading and a success state, and just one of them
    // may reset the model.
    QSignalSpy rebuilt(list()->model(), &QAbstractItemModel::modelReset);
    GetParam().use(*this, list(), rowOf(id));
    settleFavorite();
    EXPECT_EQ(rebuilt.size(), 1) << "the refresh's loading step rebuilds nothing";
    // Asks the store from the container, the one the sheet writes to, and not the engine's
    // separate instance.
    EXPECT_TRUE(m_locator.get<FavoritesStorageService>()->isFavorite(id));
    EXPECT_EQ(toastTexts(), QStringList{"Added to favorites"});
    EXPECT_EQ(shownIds().mid(0, 2), (QStringList{"openai/gpt-4.1", id}))
        << "favourites first after the refresh";
    EXPECT_TRUE(list()->rows()->isFavorite(rowOf(id)));
    EXPECT_EQ(swipe->openRow(), -1) << "the pane closes with its action";

    // The row is looked up again, because marking has moved it from index 3 to index 1.
    GetParam().use(*this, list(), rowOf(id));
    settleFavorite();
    EXPECT_FALSE(m_locator.get<FavoritesStorageService>()->isFavorite(id));
    // One text and not two: the toast of the first action must have made way for this one.
    EXPECT_EQ(toastTexts(), QStringList{"Removed from favorites"});
    EXPECT_EQ(shownIds().last(), id);
}

INSTANTIATE_TEST_SUITE_P(Ways, ListOfModelsFavoriteTest,
                         ::testing::Values(FavoriteWay{"swipe_pane",
                                                       &ListOfModelsFavoriteTest::swipeAndPress},
                                           FavoriteWay{"context_menu", &ListOfModelsFavoriteTest::useTheMenu},
                                           FavoriteWay{"ctrl_d", &ListOfModelsFavoriteTest::pressTheKey}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListOfModelsPageTest, AFailingStoreSaysSoAndRefreshesNothing) {
    // The sheet's store has no box to write to, while the engine still loads its favourites from a
    // working one, so the catalogue opens normally.
    makeEngine(false);
    loadCatalogue();
    openSheet();
    ASSERT_EQ(m_page->view(), ListOfModelsPage::View::catalogue);
    int published = 0;
    // Connected after the sheet has opened, so states published during opening are not counted.
    QObject::connect(m_page->cubit().get(), &ListOfModelsCubit::stateChanged, [&] { ++published; });
    list()->setFocus();
    list()->setCurrentIndex(list()->model()->index(0, 0));
    QTest::keyClick(list(), Qt::Key_D, Qt::ControlModifier);
    settleFavorite();
    EXPECT_EQ(toastTexts(), QStringList{"Failed to update favorites"});
    EXPECT_EQ(published, 0) << "no refresh after a failed write";
}

TEST_F(ListOfModelsPageTest, AFailedFavouritesRefreshToastsOnce) {
    makeEngine();
    loadCatalogue();
    openSheet();
    // Empties the container after the sheet has opened. The page could be built with its services,
    // and the refresh then finds no favourites store.
    QCoro::waitFor(m_locator.reset());
    awaitTask(m_page->cubit()->refreshFavorites());
    settleEvents();
    EXPECT_EQ(toastTexts(), QStringList{"Failed to refresh favorites"});
    // Clears the first toast, so that any text found below must come from the new state.
    m_toasts->dismissAll();
    m_page->cubit()->updateSearchQuery(QStringLiteral("g"));
    settleEvents();
    EXPECT_TRUE(toastTexts().isEmpty()) << "a later state of the failed refresh says nothing more";
}

TEST_F(ListOfModelsPageTest, EachProviderLogoIsSearchedOnceAndPaintedOnceItArrives) {
    makeEngine();
    loadCatalogue();
    openSheet();
    // Counts searches for one provider and ignores picture downloads, which go to other paths on
    // the same server.
    auto searchesOf = [&](const QString& provider) {
        int count = 0;
        for (const RecordedRequest& request : m_logoServer.requests()) {
            count +=
                request.path == u"/search" && request.query.value(QStringLiteral("q")) == provider ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_logoServer.requests().size() >= 5;  // three searches and two pictures
        },
        10000));
    // Three rounds at widths 800, 790 and 780 force new layouts and paints. A row that asked for
    // its logo on each paint would raise the search counts checked next.
    for (int round = 0; round < 3; ++round) {
        m_harness.root->resize(800 - round * 10, 1000);
        list()->viewport()->repaint();
        settleEvents();
    }
    EXPECT_EQ(searchesOf(QStringLiteral("openai")), 1);
    EXPECT_EQ(searchesOf(QStringLiteral("anthropic")), 1);
    EXPECT_EQ(searchesOf(QStringLiteral("mistralai")), 1);
    RemoteLogoCache* cache = list()->rows()->logoCache();
    ASSERT_NE(cache, nullptr);
    // A recorded request does not mean that the picture has arrived and been decoded, so the phase
    // is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cache->entryFor(QStringLiteral("openai")).phase == RemoteLogoCache::Phase::loaded; },
        10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return cache->entryFor(QStringLiteral("anthropic")).phase == RemoteLogoCache::Phase::loaded; },
        10000));
    EXPECT_EQ(cache->entryFor(QStringLiteral("mistralai")).phase, RemoteLogoCache::Phase::noLogo);
    // The middle of the picture lies in the hollow of the letter O, where the disc shows through.
    // The exact colour proves that the right logo was stored.
    EXPECT_EQ(cache->entryFor(QStringLiteral("openai")).image.pixelColor(32, 32), QColor(0x10, 0xA3, 0x7F));

    // Mistral Nemo takes text alone and drops out, which leaves three rows that must all fit in
    // the viewport without scrolling.
    m_page->cubit()->toggleModalityFilter(OutputModality::image);
    settleEvents();
    EXPECT_EQ(shownIds(), (QStringList{"openai/gpt-4.1", "anthropic/claude-sonnet-4", "openai/gpt-5-mini"}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(list()->viewport()->rect().contains(rowRect(row))) << row;
        EXPECT_EQ(list()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().count(u'$'), 2)
            << "two price lines";
    }
    // Back from 780 to the full width, so that the saved picture has the standard size.
    m_harness.root->resize(800, 1000);
    settleEvents();
    // Animations are brought to their end first, otherwise the picture would depend on the moment
    // it was taken.
    finishCatalogueAnimations(m_harness.root.get());
    m_harness.snap(QStringLiteral("catalogue_sheet_filtered"));

    const int paneRow = rowOf(QStringLiteral("openai/gpt-5-mini"));
    list()->rowSwipe()->openPane(paneRow);
    settleEvents();
    m_harness.inEachTheme([&](const QString& suffix) {
        // One row that is not a favourite and one that is, so both forms of the action are
        // measured for contrast in each theme.
        for (int row : {paneRow, rowOf(QStringLiteral("openai/gpt-4.1"))}) {
            const ModelRowAction action = list()->rowSwipe()->actionsOf(row).front();
            EXPECT_GT(TextContrast::ratio(action.background, action.foreground), 4.5)
                << action.text.toStdString() << suffix.toStdString();
        }
        TestScreenshots::save(m_harness.root.get(), QStringLiteral("catalogue_sheet_swipe_pane") + suffix);
    });
    // Closed before the filter changes, so that no open pane remains in the last picture.
    list()->rowSwipe()->closePane();

    // Video is added before image is removed, so the filter is not empty in between. What remains
    // is video alone, which no model in the catalogue takes or makes, and the list gives way to
    // the empty state.
    m_page->cubit()->toggleModalityFilter(OutputModality::video);
    m_page->cubit()->toggleModalityFilter(OutputModality::image);
    settleEvents();
    auto* noMatch = m_page->findChild<EmptyStateWidget*>(QStringLiteral("modelsNoMatch"));
    ASSERT_NE(noMatch, nullptr);
    EXPECT_TRUE(noMatch->isVisible());
    auto* clearFilters = m_page->findChild<ZunoButton*>(QStringLiteral("clearFiltersAction"));
    EXPECT_TRUE(captionFits(*clearFilters));
    finishCatalogueAnimations(m_harness.root.get());
    m_harness.snap(QStringLiteral("catalogue_sheet_empty_filter"));
}

}  // namespace
