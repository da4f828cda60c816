/*
 * Drives the prompt catalogue from the list's filter up to the strip, the dialogs, the page and
 * the system-message editor. A bare PromptListModel is checked against a table of queries; the
 * other tests click through widgets that the app's router hosts in a test window. Those tests
 * usually seed rows in the local backend and fetch them into the shared home cubit before they
 * show the home. The widgets work on the same cubit, storage box and clock as the test, so a test
 * can end a delay by moving the clock or make a save fail by closing the box. The last test walks
 * the same surfaces at two widths and measures whether their texts fit.
 */
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/page/prompts_page.h"
#include "features/home/widgets/prompt_detail_dialog.h"
#include "features/home/widgets/prompt_list_model.h"
#include "features/home/widgets/prompts_browser.h"
#include "features/home/widgets/prompts_dialog.h"
#include "features/home/widgets/prompts_section.h"
#include "features/home/widgets/system_message_editor_screen.h"

#include "core/errors/detached_task.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "data/services/supabase_service.h"
#include "platform/config/app_config.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/main_route_name.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/local_http_server.h"
#include "support/recording_url_launcher.h"
#include "support/settle_events.h"
#include "support/theme_screenshots.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QPlainTextEdit>

namespace {

using namespace std::chrono_literals;

// ---- The search, on the list's own model -----------------------------------------------------------------

PromptModel prompt(qint64 id, const QString& act, const QString& text) {
    // The creation time stays empty because the filter cases judge order purely by position in the
    // list given to setPrompts.
    return PromptModel{.id = id, .act = act, .prompt = text, .forDevs = false, .createdAt = std::nullopt};
}

// One row of the query table. The name becomes the suffix of the generated test's name, so it must
// be unique and hold just letters, digits and underscores. The kept titles are compared in order,
// not as a set.
struct FilterCase {
    const char* name;
    QString query;
    QStringList kept;
};

class PromptFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PromptFilter, KeepsThePromptsWhoseTitleOrTextHoldsTheQueryInCatalogueOrder) {
    PromptListModel model;
    // The texts are picked so that title and text can be told apart: "terminal" stands in the
    // title of the first prompt but in the text of the second. The third has no blank in either,
    // which the one-blank case relies on.
    model.setPrompts({prompt(1, QStringLiteral("Linux Terminal"), QStringLiteral("Act as a shell.")),
                      prompt(2, QStringLiteral("Poet"), QStringLiteral("Write verses about the terminal.")),
                      prompt(3, QStringLiteral("Chef"), QStringLiteral("Cook")),
                      prompt(4, QStringLiteral("Travel Guide"), QStringLiteral("Suggest places."))});
    // The query arrives after the prompts, so this checks that a loaded list is filtered again
    // when the query changes.
    model.setQuery(GetParam().query);
    QStringList kept;
    // Reads back through promptAt with the filtered row numbers, which also proves that rows map
    // to the kept prompts. For "TERMINAL" there are two rows, and row 1 must give "Poet" although
    // "Chef" and "Travel Guide" were loaded as well.
    for (int row = 0; row < model.rowCount(); ++row) {
        kept.append(model.promptAt(row).act);
    }
    EXPECT_EQ(kept, GetParam().kept);
}

// A single blank is a real query and is not trimmed to an empty one: it keeps "Linux Terminal" and
// "Travel Guide" by title and "Poet" by its text, and drops "Chef", whose text is "Cook". The
// empty query, by contrast, keeps all four.
INSTANTIATE_TEST_SUITE_P(
    Queries, PromptFilter,
    ::testing::Values(FilterCase{"empty_keeps_all",
                                 {},
                                 {QStringLiteral("Linux Terminal"), QStringLiteral("Poet"),
                                  QStringLiteral("Chef"), QStringLiteral("Travel Guide")}},
                      FilterCase{"capitals",
                                 QStringLiteral("TERMINAL"),
                                 {QStringLiteral("Linux Terminal"), QStringLiteral("Poet")}},
                      FilterCase{"text_only", QStringLiteral("verses"), {QStringLiteral("Poet")}},
                      FilterCase{"one_blank",
                                 QStringLiteral(" "),
                                 {QStringLiteral("Linux Terminal"), QStringLiteral("Poet"),
                                  QStringLiteral("Travel Guide")}},
                      FilterCase{"no_match", QStringLiteral("zebra"), {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// ---- The library in the app's own router, over the local backend ------------------------------------------

class PromptLibraryTest : public HomeCubitFixture {
protected:
    PromptLibraryTest() {
        // The dialog history is static and outlives a test, so the fixture clears it at both ends
        // to keep one test's dialogs out of the next.
        Dialogs::clearHistory();
        // The app-wide locator hands out the very box that the fixture's own locator holds.
        // Closing it through `locator` therefore also closes it for the services the widgets use,
        // which the failing save below depends on.
        const std::shared_ptr<Box> box = locator.get<Box>();
        ServiceLocator& app = serviceLocator();
        app.registerLazySingleton<Box>([box] { return box; });
        app.registerLazySingleton<SavedMessagesStorageService>(
            [] { return std::make_shared<SavedMessagesStorageService>(); });
        // Both cubits are built here with the fixture's clock, and the factories below just return
        // them, so code that asks the app-wide locator gets cubits that run on test time.
        auto personas =
            std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        auto contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
        app.registerLazySingleton<PersonaCubit>([personas] { return personas; });
        app.registerLazySingleton<ContextCubit>([contexts] { return contexts; });
        // The scope and the toast host hang on the window's root, which owns them as their parent,
        // so they are not deleted by hand. Being above the navigator, the one scope serves the
        // home, the dialogs and the pushed page with the same cubits.
        auto* scope = new CubitScope(m_window.root.get());
        scope->provide<HomeCubit>(cubit, false);
        scope->provide<FileAttachmentCubit>(m_attachments, false);
        m_toasts = new ToastHost(m_window.root.get(), clock);
        m_window.layout->setContentsMargins(0, 0, 0, 0);
        m_window.add(m_router->router().navigator());
        // From here on two statics point at objects that belong to this fixture; the destructor
        // has to clear them before those objects go.
        GlobalMessageService::setNavigator(m_router->router().navigator());
        SupabaseService::setClient(&ada);
    }
    // The order matters. The statics are cleared first, so that nothing reaches a dead navigator
    // or client. The window is then dropped before the router; left to the members, it would be
    // the other way round, as they are destroyed in reverse order of declaration. The events are
    // settled before the locator is reset, so that deletions still queued run while its services
    // exist.
    ~PromptLibraryTest() override {
        AppConfig::setCurrent(m_previousConfig);
        GlobalMessageService::setNavigator(nullptr);
        SupabaseService::setClient(nullptr);
        m_window.root.reset();
        m_router.reset();
        settleEvents();
        serviceLocator().reset();
        Dialogs::clearHistory();
    }

    /// `count` prompts, the first the newest; the second holds a long text.
    void seedPrompts(int count) {
        for (int index = 0; index < count; ++index) {
            // The second prompt gets 33 characters twenty times over, 660 in all, enough to
            // overflow a card. Neither text holds a quote or a percent sign: the text goes into
            // the SQL unescaped, and a "%3" in it would be replaced by the later arg call.
            const QString text = index == 1 ? QStringLiteral("Act as a very thorough reviewer. ").repeated(20)
                                            : QStringLiteral("Prompt text number %1.").arg(index);
            // The index is padded to two digits and also sets the age in minutes. With a count of
            // 3, "Role 00" is the newest, "Role 01" a minute older and "Role 02" two minutes
            // older. Whole minutes outweigh the moments that pass between the inserts, so the
            // order is fixed.
            backend.executeSql(
                QStringLiteral("insert into public.prompts (act, prompt, for_devs, created_at) "
                               "values ('Role %1', '%2', false, now() - interval '%3 minutes')")
                    .arg(index, 2, 10, QLatin1Char('0'))
                    .arg(text)
                    .arg(index));
        }
        // Rows reach the widgets through the cubit's state, so the helper returns once the fetch
        // has ended, and a home shown afterwards starts with the full catalogue.
        awaitTask(cubit->fetchPrompts());
    }

    // May be called again with another size on the same window, as the screenshots do for each
    // width.
    void showHome(QSize size = {800, 1000}) {
        m_window.root->resize(size);
        m_window.root->show();
        m_router->router().go(QStringLiteral("/home"));
        settleEvents();
    }

    // These three search the tree anew on each call and give null when the widget is not there.
    // The tests use that null as the sign that a dialog has closed, so a pointer taken before a
    // close must not be used after it.
    PromptsSection* section() const { return m_window.root->findChild<PromptsSection*>(); }
    PromptsDialog* promptsDialog() const { return m_window.root->findChild<PromptsDialog*>(); }
    PromptDetailDialog* detailDialog() const { return m_window.root->findChild<PromptDetailDialog*>(); }

    /// Clicks the kept prompt at `row` of `browser`'s list.
    static void clickRow(PromptsBrowser* browser, int row) {
        // The row counts in the filtered model, not in the catalogue. An entry scrolled out of
        // view has its rectangle outside the viewport, where a click would miss it, so the list
        // scrolls and settles before the rectangle is read. The click goes to the viewport, since
        // that is the widget on which an item view receives the mouse.
        QListView* list = browser->list();
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        settleEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settleEvents();
    }

    // Polls in real time for up to five seconds, apart from the test clock, which it does not
    // move. On a timeout it records a failure and may return null, so callers assert on the result
    // before they read the editor's text.
    SystemMessageEditorScreen* waitForEditor() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                auto* editor = m_window.root->findChild<SystemMessageEditorScreen*>();
                return editor != nullptr && editor->isVisible();
            },
            5000));
        return m_window.root->findChild<SystemMessageEditorScreen*>();
    }

    static QString editorText(SystemMessageEditorScreen* editor) {
        return editor->findChild<QPlainTextEdit*>(QStringLiteral("systemMessageField"))->toPlainText();
    }

    QStringList toasts() const { return shownToastMessages(*m_toasts); }

    std::shared_ptr<FileAttachmentCubit> m_attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    KitHarness m_window{{800, 1000}};
    std::unique_ptr<MainRouter> m_router = std::make_unique<MainRouter>(nullptr, nullptr);
    // Owned by the window's root and therefore gone once the root is reset.
    ToastHost* m_toasts = nullptr;
    // Taken before a test body can install its own configuration, so the destructor can put the
    // old one back.
    AppConfig m_previousConfig = AppConfig::current();
};

TEST_F(PromptLibraryTest, TheAskStateShowsTheFirstTenPromptsAndTheDialogAllOfThem) {
    seedPrompts(25);
    ASSERT_EQ(cubit->state().prompts.size(), 25);
    showHome();
    ASSERT_NE(section(), nullptr);
    ASSERT_EQ(section()->cards().size(), PromptsSection::kShownPrompts);
    for (int index = 0; index < PromptsSection::kShownPrompts; ++index) {
        EXPECT_EQ(section()->cards().at(index)->accessibleName(),
                  QStringLiteral("Role %1").arg(index, 2, 10, QLatin1Char('0')))
            << "newest first";
    }
    // Index 1 is the prompt with the 660-character text. The label keeps its cut text with line
    // breaks in it, so three breaks stand for four lines.
    auto* longText = section()->cards().at(1)->findChild<ElidedLabel*>(QStringLiteral("promptCardText"));
    EXPECT_TRUE(longText->isElided());
    EXPECT_EQ(longText->text().count(u'\n'), 3) << "four lines";

    clickShown(section()->viewAllButton());
    ASSERT_NE(promptsDialog(), nullptr);
    EXPECT_EQ(promptsDialog()->browser()->model()->rowCount(), 25);
    EXPECT_EQ(promptsDialog()->browser()->suggestButton(), nullptr) << "no invite address configured";
}

TEST_F(PromptLibraryTest, WhileLoadingTheStripWaitsAndWithoutPromptsItTakesNoRoom) {
    LocalHttpServer slowBackend;
    // The reply is held back for 1.5 seconds, which leaves time to show the home and the dialog
    // while the fetch is still running.
    slowBackend.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/prompts"),
                   ScriptedReply::raw(200, "[]", 1500ms));
    BackendClient slowClient{BackendConfig{slowBackend.baseUrl(), QStringLiteral("anon")}};
    SupabaseService::setClient(&slowClient);
    // The client is swapped before this call so that the request goes to the slow server. The task
    // is kept rather than awaited: the state stays on loading until it is awaited further down.
    QCoro::Task<> fetching = cubit->fetchPrompts();
    showHome({480, 1000});
    ASSERT_TRUE(cubit->state().isPromptsLoading);
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(section()->height(), PromptsSection::kStripHeight);
    EXPECT_FALSE(section()->viewAllButton()->isVisible());
    // The dialog's task lasts as long as the dialog is open, so awaiting it here would block the
    // test; detaching lets the test go on and act on the dialog.
    detach(showPromptsDialog(section(), cubit, clock));
    settleEvents();
    ASSERT_NE(promptsDialog(), nullptr);
    EXPECT_EQ(promptsDialog()->browser()->shownMessage(), nullptr) << "a spinner, no text";
    m_window.snap(QStringLiteral("prompts_dialog_loading_480"));

    // The dialog is left open across the end of the fetch, so the same browser has to change from
    // the spinner to its message by itself.
    awaitTask(std::move(fetching));
    settleEvents();
    EXPECT_FALSE(cubit->state().isPromptsLoading);
    ASSERT_NE(promptsDialog()->browser()->shownMessage(), nullptr);
    EXPECT_EQ(promptsDialog()->browser()->shownMessage()->text(), QStringLiteral("No prompts available"));
    m_window.snap(QStringLiteral("prompts_dialog_empty_480"));
    promptsDialog()->finish(QString());
    settleEvents();
    EXPECT_EQ(section()->height(), 0) << "no room while the catalogue is empty";
    EXPECT_TRUE(section()->cards().isEmpty());
}

TEST_F(PromptLibraryTest, ACardOpensTheSystemMessageEditorWithItsPrompt) {
    seedPrompts(3);
    showHome();
    clickShown(section()->cards().at(2));
    SystemMessageEditorScreen* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editorText(editor), QStringLiteral("Prompt text number 2."));
}

TEST_F(PromptLibraryTest, UsePromptFromTheDialogClosesBothDialogsOnTheClockAndOpensTheEditor) {
    seedPrompts(3);
    showHome();
    detach(showPromptsDialog(section(), cubit, clock));
    settleEvents();
    ASSERT_NE(promptsDialog(), nullptr);
    // Row 1 holds the long text, so the editor check below also proves that the whole prompt is
    // handed over and not a shortened one.
    clickRow(promptsDialog()->browser(), 1);
    ASSERT_NE(detailDialog(), nullptr);
    clickShown(detailDialog()->useButton());
    EXPECT_EQ(detailDialog(), nullptr);
    ASSERT_NE(promptsDialog(), nullptr) << "the list waits 50 ms";
    // The steps run on the test clock and can be checked to the millisecond: the detail closes at
    // once, the list after 50 ms and the editor opens 100 ms after that, 150 ms from the click.
    // Stopping at 99 ms shows that the editor does not come early; the last millisecond brings it.
    clock.advance(50ms);
    settleEvents();
    EXPECT_EQ(promptsDialog(), nullptr);
    clock.advance(99ms);
    settleEvents();
    EXPECT_EQ(m_window.root->findChild<SystemMessageEditorScreen*>(), nullptr);
    clock.advance(1ms);
    SystemMessageEditorScreen* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editorText(editor), QStringLiteral("Act as a very thorough reviewer. ").repeated(20));
    // Comparing the whole list means exactly one message was shown, with no second one about
    // copying.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Prompt applied to system message")});
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QLatin1String("thorough")))
        << "nothing copied";
}

TEST_F(PromptLibraryTest, UsePromptFromThePageOpensTheEditorAboveThePage) {
    seedPrompts(3);
    showHome();
    m_router->router().pushNamed(MainRouteName::prompts);
    settleEvents();
    auto* page = m_window.root->findChild<PromptsPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    clickRow(page->browser(), 0);
    ASSERT_NE(detailDialog(), nullptr);
    clickShown(detailDialog()->useButton());
    SystemMessageEditorScreen* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editorText(editor), QStringLiteral("Prompt text number 0."));
    // One pop takes away the editor alone. The page pointer is still valid because the editor was
    // pushed above the page and did not replace it.
    m_router->router().pop();
    settleEvents();
    EXPECT_TRUE(page->isVisible()) << "the page is under the editor";
}

TEST_F(PromptLibraryTest, SaveAsMessageStoresTitleAndTextFirstOrSaysSomethingWentWrong) {
    seedPrompts(2);
    // An older message is stored first, so that the checks below can tell "newest first" from "the
    // one message there is".
    awaitTask(savedMessages->save(QStringLiteral("An older snippet")));
    showHome();
    detach(showPromptsDialog(section(), cubit, clock));
    settleEvents();
    clickRow(promptsDialog()->browser(), 0);
    ASSERT_NE(detailDialog(), nullptr);
    clickShown(detailDialog()->saveButton());
    ASSERT_TRUE(QTest::qWaitFor([this] { return detailDialog() == nullptr; }, 5000));
    const QList<SavedMessage> saved = serviceLocator().get<SavedMessagesStorageService>()->getAll();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.first().content, QStringLiteral("Role 00\n\nPrompt text number 0."));
    EXPECT_FALSE(saved.first().sourceMessageId);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Prompt saved to your messages")});
    EXPECT_NE(promptsDialog(), nullptr) << "the list stays";

    // The next save has to fail, because the app's storage works on this same box. The list is
    // still open from the first save, so another row can be clicked right away.
    locator.get<Box>()->close();
    clickRow(promptsDialog()->browser(), 1);
    ASSERT_NE(detailDialog(), nullptr);
    clickShown(detailDialog()->saveButton());
    // The whole list is compared, so the earlier success message must be gone too before the wait
    // ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return toasts() == QStringList{QStringLiteral("Something went wrong, please try again")}; },
        5000));
    EXPECT_NE(detailDialog(), nullptr) << "the detail stays open";
}

TEST_F(PromptLibraryTest, SuggestAPromptOpensTheConfiguredInvite) {
    // The configuration is loaded from an environment built here, so variables set on the machine
    // running the test have no say. It is installed before the dialog is built, which is when the
    // suggest button must appear.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUILLOX_COMMUNITY_INVITE_URL"),
                       QStringLiteral("https://example.org/invite"));
    AppConfig::setCurrent(AppConfig::load(environment, m_dir.filePath(QStringLiteral("no-config.json"))));
    seedPrompts(1);
    showHome();
    // Stands in for the system's launcher and records the address, so no browser is opened.
    RecordingUrlLauncher launcher;
    detach(showPromptsDialog(section(), cubit, clock, &launcher));
    settleEvents();
    ZunoButton* suggest = promptsDialog()->browser()->suggestButton();
    ASSERT_NE(suggest, nullptr);
    clickShown(suggest);
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/invite"))});
}

// ---- Screenshots ------------------------------------------------------------------------------------------

/// Every shown label and button of `frame` has room for its text and lies inside `window`.
void expectWhole(QWidget* frame, QWidget* window, const QString& where) {
    // The frame's corner is mapped into the window's coordinates, for which the window must be an
    // ancestor of the frame. A frame that fills the window exactly still counts as inside.
    const QRect placed(frame->mapTo(window, QPoint()), frame->size());
    EXPECT_TRUE(window->rect().contains(placed)) << qPrintable(where) << " sticks out of the window";
    expectLabelsFit(frame, where);
    for (ZunoButton* button : frame->findChildren<ZunoButton*>()) {
        // Visibility is judged relative to the frame, and buttons without a text are passed over
        // because they have no caption to measure.
        if (button->isVisibleTo(frame) && !button->options().text.isEmpty()) {
            EXPECT_TRUE(captionFits(*button))
                << qPrintable(where) << ": " << qPrintable(button->options().text);
        }
    }
}

TEST_F(PromptLibraryTest, ScreenshotsShowTheStripTheListsAndTheDetailWhole) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUILLOX_COMMUNITY_INVITE_URL"),
                       QStringLiteral("https://example.org/invite"));
    AppConfig::setCurrent(AppConfig::load(environment, m_dir.filePath(QStringLiteral("no-config.json"))));
    // Twelve prompts are more than the strip shows, so the strip is full and the list longer than
    // it.
    seedPrompts(12);
    // Both widths use the same window and router, so each round has to close its dialogs and pop
    // its page before the next one starts.
    for (const int width : {800, 480}) {
        showHome({width, 1000});
        const QString size = QString::number(width);
        m_window.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_window.root.get(), QStringLiteral("prompts_ask_state_") + size + theme);
            // The cards scroll sideways and cut their texts by design; the header must be whole.
            auto* title = section()->findChild<QLabel*>(QStringLiteral("promptsSectionTitle"));
            // A label narrower than its size hint would cut its text.
            EXPECT_LE(title->sizeHint().width(), title->width()) << qPrintable(size + theme);
            EXPECT_TRUE(captionFits(*section()->viewAllButton())) << qPrintable(size + theme);
            const QRect button(section()->viewAllButton()->mapTo(m_window.root.get(), QPoint()),
                               section()->viewAllButton()->size());
            EXPECT_TRUE(m_window.root->rect().contains(button)) << qPrintable(size + theme);
            for (QWidget* card : section()->cards()) {
                EXPECT_FALSE(card->findChild<ElidedLabel*>(QStringLiteral("promptCardAct"))->isElided());
            }
        });

        detach(showPromptsDialog(section(), cubit, clock));
        settleEvents();
        PromptsBrowser* browser = promptsDialog()->browser();
        const auto snap = [&](const QString& name) {
            m_window.inEachTheme([&](const QString& theme) {
                TestScreenshots::save(m_window.root.get(), name + size + theme);
                expectWhole(browser, m_window.root.get(), name + size + theme);
            });
        };
        snap(QStringLiteral("prompts_dialog_list_"));
        // Capitals match the lower-case "reviewer", which appears in the text of "Role 01" alone,
        // so one of the twelve prompts is left.
        browser->searchField()->setText(QStringLiteral("REVIEWER"));
        settleEvents();
        EXPECT_EQ(browser->model()->rowCount(), 1);
        snap(QStringLiteral("prompts_dialog_filtered_"));
        browser->searchField()->setText(QStringLiteral("zebra"));
        settleEvents();
        ASSERT_NE(browser->shownMessage(), nullptr);
        EXPECT_EQ(browser->shownMessage()->text(), QStringLiteral("No prompts found matching your search"));
        snap(QStringLiteral("prompts_dialog_no_match_"));
        // The query is cleared so that row 1 counts in the full list again. That row is "Role 01",
        // whose long text is the hardest for the detail card to hold.
        browser->searchField()->setText(QString());
        settleEvents();

        clickRow(browser, 1);
        ASSERT_NE(detailDialog(), nullptr);
        m_window.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_window.root.get(), QStringLiteral("prompts_detail_") + size + theme);
            expectWhole(detailDialog()->findChild<QWidget*>(QStringLiteral("promptDetailCard")),
                        m_window.root.get(), QStringLiteral("detail ") + size + theme);
        });
        // The detail lies above the list and is closed first; the page is pushed once both are
        // gone, so neither covers it in the pictures.
        detailDialog()->finish(QString());
        promptsDialog()->finish(QString());
        settleEvents();

        m_router->router().pushNamed(MainRouteName::prompts);
        settleEvents();
        auto* page = m_window.root->findChild<PromptsPage*>();
        ASSERT_NE(page, nullptr);
        m_window.inEachTheme([&](const QString& theme) {
            TestScreenshots::save(m_window.root.get(), QStringLiteral("prompts_page_") + size + theme);
            expectWhole(page->browser(), m_window.root.get(), QStringLiteral("page ") + size + theme);
        });
        m_router->router().pop();
        settleEvents();
    }
}

}  // namespace
