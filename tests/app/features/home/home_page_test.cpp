/*
 * Drives the Home page as a widget against the local gateway and a test clock, and checks what it
 * shows as its cubits change. Tests act from two sides, by clicks on the page's widgets and by
 * calls on the cubits it was given, and then compare both sides. The fixture owns the cubits, the
 * clock and the window, and showPage() hands them over, so a test that swaps a cubit does it
 * before that call. Steps are followed by settleEvents(), and by clock.advance() where something
 * slides, before results are read. Layout is judged by geometry and by grabbed pixels.
 */
#include "features/home/page/home_page.h"

#include "features/home/chat/chat_list.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/ai_input.h"
#include "features/home/widgets/clear_chat_header_button.h"
#include "features/home/widgets/empty_ask_chat_state.h"
#include "features/home/widgets/empty_imagine_chat_state.h"
#include "features/home/widgets/empty_write_chat_state.h"
#include "features/home/widgets/persona/persona_header.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"

#include "core/errors/detached_task.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "l10n/localization_scope.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/tab_controller.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_message_toast.h"
#include "shared/widgets/zuno_text_field.h"

#include "app/features/home/chat/action_row_gap.h"
#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/ink_rows.h"
#include "app/shared/kit_harness.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

// The page gets shared pointers to the cubits and a plain pointer to the clock, so the page has to
// go before the clock does. The destructor sees to that by dropping the window while the members
// and the base fixture are still alive.
class HomePageTest : public HomeCubitFixture {
protected:
    HomePageTest() {
        m_toasts = new ToastHost(m_harness.root.get(), clock);
        GlobalMessageService::setNavigator(m_harness.root.get());
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
    }
    // The order matters: the global message service lets go of the root first, so it is not left
    // pointing at a deleted widget. The events settled last are those the deletion leaves behind;
    // they run here, while the cubits and the clock still exist, because members are destroyed
    // only after this body.
    ~HomePageTest() override {
        GlobalMessageService::setNavigator(nullptr);
        m_harness.root.reset();
        settleEvents();
    }

    // A text model and an image model, so every chat mode has its models.
    void loadCatalogue() {
        gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(QStringLiteral("google/gemini-2.5-flash-image"),
                                 QStringLiteral("Google Image"),
                                 {QStringLiteral("text"), QStringLiteral("image")},
                                 {QStringLiteral("image"), QStringLiteral("text")})});
        // The gateway has its models by now; awaiting the start-up means a page shown next finds
        // the catalogue loaded instead of catching the cubit halfway.
        awaitTask(cubit->init());
    }

    // Puts the page into the harness window and waits until it is laid out. The dependencies are
    // copied out of the members at this moment, so a cubit replaced later would not reach the
    // page. The text is the route's: it ends up typed in the input bar, and without one the page
    // gets nullopt.
    HomePage* showPage(std::optional<QString> text = std::nullopt) {
        HomePageDependencies dependencies;
        dependencies.home = cubit;
        dependencies.attachments = m_attachments;
        dependencies.personas = m_personas;
        dependencies.contexts = m_contexts;
        dependencies.clock = &clock;
        m_page = m_harness.add(new HomePage(dependencies, std::move(text)));
        m_harness.root->show();
        settleEvents();
        return m_page;
    }

    // Goes through m_page on each call, so it is valid only after showPage() and not once a test
    // has deleted the page.
    AssistantHomeContent* content() const { return m_page->view()->content(); }

    // Clicks the middle of the tab as a user would, so the change starts in the tab bar and not in
    // the cubit. A missing tab ends this helper alone; the calling test runs on with the failure
    // recorded.
    void tapTab(int index) {
        QWidget* tab = content()->tabBar()->findChild<QWidget*>(QStringLiteral("tabButton%1").arg(index));
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
        settleEvents();
    }

    // A toast without a message gives an empty string instead of being left out, so the size of
    // the list is still the number of toasts.
    QStringList toastTexts() const {
        QStringList texts;
        for (const ZunoMessageToast* toast : m_toasts->toasts()) {
            texts.append(toast->options().message.value_or(QString()));
        }
        return texts;
    }

    // A chat long enough to scroll.
    QList<UnifiedChatMessageModel> longChat(int exchanges) {
        // Two messages per exchange, the question first: longChat(20) gives 40 messages and ends
        // with "Answer 19", so the newest message is an answer.
        QList<UnifiedChatMessageModel> messages;
        for (int index = 0; index < exchanges; ++index) {
            messages.append(userMessage(QStringLiteral("Question %1").arg(index), clock));
            messages.append(
                answerMessage(QStringLiteral("Answer %1, long enough to take a few lines in the bubble "
                                             "when the window is narrow, and then some more words.")
                                  .arg(index),
                              clock));
        }
        return messages;
    }

    std::shared_ptr<FileAttachmentCubit> m_attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    std::shared_ptr<PersonaCubit> m_personas =
        std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
    std::shared_ptr<ContextCubit> m_contexts =
        std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
    // Declared after the cubits, so it would also be destroyed before them; the destructor empties
    // its root earlier still. The size is the 800 by 1000 window that tests start from unless they
    // resize it.
    KitHarness m_harness{{800, 1000}};
    // Plain pointers: both widgets live in the harness window and must not be used after its root
    // is reset.
    ToastHost* m_toasts = nullptr;
    HomePage* m_page = nullptr;
};

// Checks both directions of the link between the tab bar and the chat mode. A tap has to change
// the mode once, and a mode set on the cubit has to move the tab without the tab answering with a
// mode of its own.
TEST_F(HomePageTest, TabsAndChatModesFollowEachOtherWithoutEchoes) {
    loadCatalogue();
    showPage();
    struct Tap {
        int tab;
        ChatMode mode;
        const char* emptyState;
    };
    // Each row leads to another mode than the row before it, and Ask comes last. A tap on the tab
    // already shown would switch nothing and fail the count of one.
    const QList<Tap> taps{{1, ChatMode::imagine, "emptyImagineChatState"},
                          {2, ChatMode::write, "emptyWriteChatState"},
                          {0, ChatMode::ask, "emptyAskChatState"}};
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.emptyState);
        int switches = 0;
        ChatMode last = cubit->state().chatMode;
        // The signal tells of any state change, so the mode is compared with the last one seen.
        // From Ask to Imagine counts 1; an echo that went back to Ask and then to Imagine again
        // would count 3, though the final mode would look right.
        const QMetaObject::Connection counting = QObject::connect(cubit.get(), &CubitBase::stateChanged, [&] {
            if (cubit->state().chatMode != last) {
                ++switches;
                last = cubit->state().chatMode;
            }
        });
        tapTab(tap.tab);
        // The lambda holds references to this round's locals and the connection has no context
        // object, so it must be cut before the round ends. Otherwise the next state change would
        // write to variables that are gone.
        QObject::disconnect(counting);
        EXPECT_EQ(cubit->state().chatMode, tap.mode);
        EXPECT_EQ(switches, 1) << "one switch per tap";
        ASSERT_NE(content()->emptyState(), nullptr);
        EXPECT_EQ(content()->emptyState()->objectName(), QLatin1String(tap.emptyState));
        EXPECT_EQ(content()->editorButton()->isVisible(), tap.mode == ChatMode::write);
    }

    struct EngineMove {
        ChatMode mode;
        int tab;
        const char* emptyState;
    };
    // Mix is the telling row: it has no tab of its own and shows tab 2, which a tap maps to Write.
    // If the controller's move to tab 2 were sent back like a tap, the cubit would end in Write
    // instead of Mix. Its empty state is the Ask one, so neither the tab nor the state name can be
    // derived from the other.
    for (const EngineMove& move : {EngineMove{ChatMode::imagine, 1, "emptyImagineChatState"},
                                   EngineMove{ChatMode::mix, 2, "emptyAskChatState"},
                                   EngineMove{ChatMode::ask, 0, "emptyAskChatState"}}) {
        SCOPED_TRACE(move.emptyState);
        cubit->switchToChatMode(move.mode);
        settleEvents();
        EXPECT_EQ(content()->tabController()->index(), move.tab);
        EXPECT_EQ(cubit->state().chatMode, move.mode) << "the tabs never send the move back";
        EXPECT_EQ(content()->emptyState()->objectName(), QLatin1String(move.emptyState));
    }
}

TEST_F(HomePageTest, AFlagChangeLeavesTheAreaAndTheFirstMessageTakesTheTabsAway) {
    loadCatalogue();
    showPage();
    cubit->switchToChatMode(ChatMode::write);
    settleEvents();
    // A QPointer turns null when its widget is deleted. A plain pointer could pass the comparison
    // below by accident if a rebuilt state were given the same address.
    const QPointer<QWidget> emptyState = content()->emptyState();
    ASSERT_TRUE(emptyState);
    cubit->toggleWebSearch();
    settleEvents();
    EXPECT_EQ(content()->emptyState(), emptyState.data()) << "a flag does not rebuild the area";

    showChat(QStringLiteral("chat-1"), {userMessage(QStringLiteral("First"), clock)});
    settleEvents();
    EXPECT_FALSE(content()->tabBar()->isVisible());
    EXPECT_FALSE(content()->editorButton()->isVisible());
    EXPECT_TRUE(content()->chatList()->isVisible());
    // The clear button is looked for inside the chat list, as is the persona header, since both
    // stand with the messages and not in the page's own bar.
    EXPECT_NE(content()->chatList()->findChild<ClearChatHeaderButton*>(), nullptr);
    // The mode is read after the chat is shown, so the check demands the header in Write and its
    // absence in the other modes, whichever one the cubit is in by then.
    EXPECT_EQ(content()->chatList()->findChild<PersonaHeader*>() != nullptr,
              cubit->state().chatMode == ChatMode::write)
        << "the persona header stands above a Write chat only";

    // The way back: clearing leaves an empty chat, and the same condition that hid the tabs has to
    // show them again.
    awaitTask(cubit->clearChat());
    settleEvents();
    EXPECT_TRUE(content()->tabBar()->isVisible()) << "the tabs come back with an empty chat";
    EXPECT_FALSE(content()->chatList()->isVisible());
}

// The Ask state is built anew for each empty Ask chat, before it joins the window: its shortcut chips
// still show and name their labels, in the window's language, after a new chat, a trip to Imagine and a
// change of language.
TEST_F(HomePageTest, AskShortcutChipsKeepTheirLabelsWheneverTheStateIsBuiltAgain) {
    loadCatalogue();
    showPage();
    auto* scope = m_harness.root->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    // Checks the chips in three ways: the name, a width not below the hint, and visible ink where
    // the label belongs. The ASSERTs leave only this lambda, so later steps still run; the text
    // passed in tells which step failed.
    const auto expectLabelled = [this](const QString& where) {
        auto* state = qobject_cast<EmptyAskChatState*>(content()->emptyState());
        ASSERT_NE(state, nullptr) << qPrintable(where);
        // The expected texts are looked up from the state itself, so they follow the window's
        // language. The list has to keep the order of the chips, as the two are compared by index.
        const AppLocalizations& texts = AppLocalizations::of(state);
        const QStringList labels{texts.shortcutStartAIBattle(), texts.shortcutEditImage(),
                                 texts.shortcutAnalyzeDoc(), texts.shortcutCustomizeModel(),
                                 texts.shortcutSearchInWeb()};
        ASSERT_EQ(state->shortcutChips().size(), labels.size());
        const QImage picture = m_harness.root->grab().toImage();
        for (qsizetype index = 0; index < labels.size(); ++index) {
            QWidget* chip = state->shortcutChips().at(index);
            EXPECT_EQ(chip->accessibleName(), labels.at(index)) << qPrintable(where);
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << qPrintable(where);
            // The label's place: past the 24-wide icon, up to the pill's end.
            const QRect label(chip->mapTo(m_harness.root.get(), QPoint(48, 12)),
                              QSize(std::max(1, chip->width() - 64), chip->height() - 24));
            // The box starts at 48, 12 and leaves 16 free on the right: a chip of 200 by 44 is
            // measured over 136 by 20. A chip whose label box is not wholly within the visible
            // bounds is passed over, since the picture cannot show it in full; its name and width
            // were checked all the same.
            if (chip->visibleRegion().boundingRect().contains(QRect(QPoint(48, 12), label.size()))) {
                EXPECT_GE(TextContrast::inBox(picture, label), TextContrast::kLeast)
                    << qPrintable(where) << ": chip " << index << " shows no label";
            }
        }
    };
    // The steps build on each other in one page: "german, imagine, ask" runs in the language the
    // step before it set. From the second step on, the first check runs at 480 wide, the width the
    // loop below leaves behind.
    const QList<std::pair<QString, std::function<void()>>> steps{
        {QStringLiteral("first shown"), [] {}},
        {QStringLiteral("ask, imagine, ask"),
         [this] {
             // Settling between the two switches lets the page put up the Imagine state, so that
             // the return has to build the Ask state anew.
             cubit->switchToChatMode(ChatMode::imagine);
             settleEvents();
             cubit->switchToChatMode(ChatMode::ask);
         }},
        {QStringLiteral("new chat"),
         [this] {
             showChat(QStringLiteral("chat-1"), {userMessage(QStringLiteral("First"), clock)});
             settleEvents();
             awaitTask(cubit->clearChat());
         }},
        {QStringLiteral("german"), [scope] { scope->setLocale(AppLocale(u"de")); }},
        {QStringLiteral("german, imagine, ask"),
         [this] {
             cubit->switchToChatMode(ChatMode::imagine);
             settleEvents();
             cubit->switchToChatMode(ChatMode::ask);
         }},
    };
    for (const auto& [where, step] : steps) {
        step();
        settleEvents();
        // As the state shows, before a resize or a change of theme makes every widget read its theme anew.
        expectLabelled(where);
        for (const int width : {800, 480}) {
            m_harness.root->resize(width, 1000);
            settleEvents();
            m_harness.inEachTheme([&](const QString& theme) {
                // The step's name is copied because replace() and remove() edit in place: "ask,
                // imagine, ask" becomes "ask_imagine_ask", and the file name begins
                // "home_ask_chips_ask_imagine_ask_800", followed by the theme.
                const QString shot = QStringLiteral("home_ask_chips_%1_%2%3")
                                         .arg(QString(where).replace(u' ', u'_').remove(u','))
                                         .arg(width)
                                         .arg(theme);
                TestScreenshots::save(m_harness.root.get(), shot);
                expectLabelled(shot);
            });
        }
    }
    // The checks above take both sides from the same scope, so they would pass even if the
    // language had not changed. Comparing with the English text shows that it did.
    EXPECT_NE(
        qobject_cast<EmptyAskChatState*>(content()->emptyState())->shortcutChips().first()->accessibleName(),
        QStringLiteral("Start an AI Battle"))
        << "the German texts show";

    // The Write state is built the same way: its add tile names itself too.
    awaitTask(m_personas->addPersona(QStringLiteral("Ada"), QStringLiteral("Terse."), {}));
    cubit->switchToChatMode(ChatMode::write);
    settleEvents();
    auto* tileLabel = content()->emptyState()->findChild<QLabel*>(QStringLiteral("newPersonaLabel"));
    ASSERT_NE(tileLabel, nullptr);
    EXPECT_EQ(tileLabel->text(), AppLocalizations::of(tileLabel).newPersona());
}

// The Improve card fills the input with its request and two line breaks: the field shows the request
// from its start, with the caret after the breaks, ready for the text to improve (the field scrolls to
// it as the user types).
TEST_F(HomePageTest, TheImproveCardShowsItsRequestFromTheStartWithTheCaretAtTheEnd) {
    loadCatalogue();
    showPage();
    cubit->switchToChatMode(ChatMode::write);
    settleEvents();
    for (const int width : {800, 480}) {
        // The round before left its request in the field; emptying it makes the click fill the
        // field again at the new width.
        m_page->view()->input()->setText(QString());
        m_harness.root->resize(width, 1000);
        settleEvents();
        QWidget* improve = content()->emptyState()->findChild<QWidget*>(QStringLiteral("improveTool"));
        ASSERT_NE(improve, nullptr);
        QTest::mouseClick(improve, Qt::LeftButton, {}, improve->rect().center());
        settleEvents();
        QPlainTextEdit* editor = m_page->view()->input()->editor();
        const QString request = AppLocalizations::of(editor).improveWritingPrompt();
        ASSERT_EQ(editor->toPlainText(), request);
        m_harness.inEachTheme([&](const QString& theme) {
            const QString shot = QStringLiteral("home_improve_prefilled_%1%2").arg(width).arg(theme);
            TestScreenshots::save(m_harness.root.get(), shot);
            // A caret at the end normally pulls a text field down to it, so both are checked
            // together: the scroll bar at 0 and the caret at request.size(), which is past the two
            // line breaks.
            EXPECT_EQ(editor->verticalScrollBar()->value(), 0)
                << qPrintable(shot) << ": scrolled past the start";
            EXPECT_EQ(editor->textCursor().position(), request.size()) << qPrintable(shot);
            const QList<QPair<int, int>> ink = inkRowRuns(editor->viewport());
            ASSERT_FALSE(ink.isEmpty()) << qPrintable(shot) << ": the field looks empty";
            // A cursor made from the document stands at position 0, so its rectangle is that of
            // the first line. Ink that begins only below that line means the first line is blank
            // or out of view.
            EXPECT_LT(ink.first().first, editor->cursorRect(QTextCursor(editor->document())).bottom())
                << qPrintable(shot) << ": the request's first line does not show";
        });
    }
}

// The tab shell floats its menu button over the page's top left corner: in a Write chat it covers none of
// the persona bar's controls.
TEST_F(HomePageTest, TheShellsMenuButtonCoversNoControlOfTheWriteChatsHeader) {
    loadCatalogue();
    awaitTask(m_personas->addPersona(QStringLiteral("Release Notes"), QStringLiteral("Crisp notes."), {}));
    HomePage* page = showPage();
    // The page is already in the harness; the shell now wraps it, and from here on positions are
    // compared in the shell's coordinates.
    auto* shell = m_harness.add(new AdaptivePageTemplateWithSidebar(page));
    cubit->switchToChatMode(ChatMode::write);
    showChat(QStringLiteral("chat-write"), longChat(1));
    settleEvents();
    for (const int width : {800, 480}) {
        m_harness.root->resize(width, 1000);
        settleEvents();
        m_harness.inEachTheme([&](const QString& theme) {
            const QString shot = QStringLiteral("home_write_chat_shell_%1%2").arg(width).arg(theme);
            TestScreenshots::save(m_harness.root.get(), shot);
            auto* header = content()->chatList()->findChild<PersonaHeader*>();
            ASSERT_NE(header, nullptr) << qPrintable(shot);
            const QWidget* menu = shell->menuButton();
            // Without a menu button there is nothing that could cover a control. The return ends
            // only this theme's pass, not the test.
            if (menu == nullptr) {
                return;
            }
            int controls = 0;
            for (const QWidget* control : header->findChildren<QWidget*>()) {
                // Only what shows and has an accessible name counts as a control. Containers and
                // other unnamed widgets may reach under the button, as covering them takes nothing
                // from the user.
                if (!control->isVisibleTo(shell) || control->accessibleName().isEmpty()) {
                    continue;
                }
                ++controls;
                // mapTo() gives the control's place in the shell, while geometry() is relative to
                // the button's parent. The two compare only as long as the button is placed
                // directly in the shell.
                const QRect placed(control->mapTo(shell, QPoint()), control->size());
                EXPECT_FALSE(placed.intersects(menu->geometry()))
                    << qPrintable(shot) << ": the menu button covers "
                    << qPrintable(control->accessibleName());
            }
            // Guards against an empty pass: if no control were found, the loop above would check
            // nothing and still succeed.
            EXPECT_GT(controls, 0) << qPrintable(shot);
        });
    }
    // The template hands the page back to the router that owns it in the app; here that is the test.
    delete shell;
    // The page goes only after the shell that wrapped it. Clearing m_page keeps a stale pointer
    // out of the fixture.
    delete page;
    m_page = nullptr;
}

TEST_F(HomePageTest, TheViewFollowsTheNewestMessageOnlyFromTheBottom) {
    showChat(QStringLiteral("chat-long"), longChat(20));
    showPage();
    ChatList* list = content()->chatList();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isAtBottom(0); }, 2000))
        << "opening a chat shows its last message at once";

    // Two neighbouring distances test the edge of the following range, which is inclusive: with a
    // limit of 8, a reader 8 pixels up is taken along and one 9 pixels up is left alone. The
    // branch below reads the limit from the page, so these values have to move with it.
    for (const int above : {8, 9}) {
        SCOPED_TRACE(above);
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() - above);
        settleEvents();
        ASSERT_EQ(list->distanceFromBottom(), above);
        // Starts from the messages the cubit holds and keeps the chat's id, so the page sees the
        // same chat grow by one answer and not another chat being opened, which would go to the
        // bottom anyway.
        QList<UnifiedChatMessageModel> grown = cubit->state().unifiedMessages;
        grown.append(answerMessage(QStringLiteral("One more answer"), clock));
        showChat(QStringLiteral("chat-long"), grown);
        settleEvents();
        // 20 frames of 16 ms make 320 ms on the test clock. Events are settled after each frame,
        // so an animated scroll moves on step by step; one large jump would not play the frames
        // between.
        for (int frame = 0; frame < 20; ++frame) {
            clock.advance(std::chrono::milliseconds(16));
            settleEvents();
        }
        if (above <= AssistantHomeContent::kFollowWithinPixels) {
            EXPECT_TRUE(list->isAtBottom(0)) << "follows";
        } else {
            EXPECT_GT(list->distanceFromBottom(), 0) << "stays where the reader is";
        }
    }
}

TEST_F(HomePageTest, TheSelectedPersonasContextsBecomeTheActiveOnes) {
    QList<ContextModel> contexts;
    for (const char* name : {"One", "Two", "Three"}) {
        // Moves the clock on by a millisecond, so that the three contexts are not all created at
        // the same moment.
        clock.advance(std::chrono::milliseconds(1));
        contexts.append(ContextModel::create(QStringLiteral("content"), QLatin1String(name),
                                             QStringLiteral("s"), ContextType::text, clock));
    }
    awaitTask(m_personas->addPersona(QStringLiteral("Ada"), QStringLiteral("Writes"), contexts));
    showPage();
    settleEvents();
    // Compares whole lists, so the order of the persona's contexts counts as well as their
    // content.
    EXPECT_EQ(m_contexts->state().activeContexts, contexts);
    // Added outside the persona before it is deleted: the active list has to end empty, not merely
    // without the persona's own three contexts.
    m_contexts->addContext(ContextModel::create(QStringLiteral("x"), QStringLiteral("Stray"),
                                                QStringLiteral("s"), ContextType::text, clock));
    awaitTask(m_personas->deletePersona(m_personas->state().personas.first().id));
    settleEvents();
    EXPECT_TRUE(m_contexts->state().activeContexts.isEmpty()) << "no persona, no active contexts";
}

TEST_F(HomePageTest, APersonaThatCannotBeStoredIsToldInAToast) {
    // A store with no box behind it fails every write.
    ServiceLocator noStore;
    // Has to come before showPage(), which passes on the cubit held at that time; a later swap
    // would leave the page listening to the old one.
    m_personas = std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(noStore), clock);
    showPage();
    // Clears whatever was told while the page opened, so the count of one below belongs to the
    // failed write.
    m_toasts->dismissAll();
    awaitTask(m_personas->addPersona(QStringLiteral("Ada"), QStringLiteral("Writes"), {}));
    settleEvents();
    ASSERT_EQ(m_personas->state().status, ZunoStatus::error);
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_EQ(toastTexts().first(), m_personas->state().errorMessage.value_or(QString()));
}

TEST_F(HomePageTest, LoadingShowsOnlyTheSpinnerAndAFailedLoadOneToast) {
    // The delay of 300 ms keeps the request open long enough to look at the page while it loads;
    // an immediate error could pass before the first check.
    gateway.setModelsReply(LocalGateway::slow(LocalGateway::errorReply(500, QStringLiteral("down")),
                                              std::chrono::milliseconds(300)));
    showPage(QStringLiteral("word"));
    EXPECT_EQ(m_page->view()->input()->text(), QStringLiteral("word")) << "the route's text is typed";
    // Not awaited: the test goes on while the request runs, as it has to see the loading state
    // before the error.
    detach(cubit->getProvidersAndModels());
    ASSERT_TRUE(QTest::qWaitFor([this] { return cubit->state().status == ZunoStatus::loading; }, 2000));
    settleEvents();
    EXPECT_TRUE(m_page->view()->loading()->isVisible());
    EXPECT_FALSE(m_page->view()->content()->isVisible());
    EXPECT_FALSE(m_page->view()->input()->isVisible());
    m_harness.snap(QStringLiteral("home_loading_800"));

    ASSERT_TRUE(QTest::qWaitFor([this] { return cubit->state().status == ZunoStatus::error; }, 5000));
    settleEvents();
    EXPECT_TRUE(m_page->view()->input()->isVisible());
    EXPECT_EQ(m_page->view()->input()->text(), QStringLiteral("word")) << "nothing typed is lost";
    ASSERT_EQ(toastTexts().size(), 1);
    EXPECT_EQ(toastTexts().first(), cubit->state().error);
    // With the list emptied, a toast found after the next state change can only be a new one. The
    // flag changes the state and leaves the error in place, so the toast has to hang on the move
    // into the error and not on the error being there.
    m_toasts->dismissAll();
    cubit->toggleWebSearch();
    settleEvents();
    EXPECT_TRUE(toastTexts().isEmpty()) << "a later state still in error shows no second toast";
}

TEST_F(HomePageTest, ScreenshotsOfTheEmptyStatesAndAChat) {
    loadCatalogue();
    showPage();
    struct Shot {
        const char* name;
        std::function<void()> arrange;
    };
    // The order matters, as each entry starts from what the one before it left: the persona is
    // added while the Write state shows, and the last chat of two exchanges, four messages, opens
    // with that persona present.
    const QList<Shot> shots{
        {"home_empty_ask", [this] { cubit->switchToChatMode(ChatMode::ask); }},
        {"home_empty_imagine", [this] { cubit->switchToChatMode(ChatMode::imagine); }},
        {"home_empty_write", [this] { cubit->switchToChatMode(ChatMode::write); }},
        {"home_empty_write_persona",
         [this] {
             awaitTask(
                 m_personas->addPersona(QStringLiteral("Release Notes"), QStringLiteral("Crisp notes."), {}));
         }},
        {"home_chat_write", [this] { showChat(QStringLiteral("chat-shot"), longChat(2)); }},
    };
    for (const Shot& shot : shots) {
        shot.arrange();
        clock.advance(std::chrono::milliseconds(400));  // the tab indicator has slid to its tab
        settleEvents();
        for (const int width : {800, 480}) {
            m_harness.root->resize(width, 1000);
            settleEvents();
            m_harness.snap(QStringLiteral("%1_%2").arg(QLatin1String(shot.name)).arg(width));
            const QList<QPair<int, int>> hint = inkRowRuns(m_page->view()->input()->editor()->viewport());
            ASSERT_FALSE(hint.isEmpty()) << shot.name << ": the hint shows";
            // The last ink has to end above the viewport's bottom row. In a viewport 40 high the
            // rows are 0 to 39: ink down to row 38 passes, while ink in row 39 counts as a line
            // cut off.
            EXPECT_LT(hint.last().second, m_page->view()->input()->editor()->viewport()->height() - 1)
                << shot.name << " at " << width << ": no hint line is cut by the field's bottom";
            for (const ChatBubble* bubble : content()->chatList()->viewport()->findChildren<ChatBubble*>()) {
                // The gap is optional, and a bubble that has none, or is hidden, is skipped. In
                // the empty states there are no messages to measure.
                if (const std::optional<int> gap = actionRowGap(bubble); bubble->isVisible() && gap) {
                    EXPECT_LE(*gap, kActionRowMostGap)
                        << shot.name << " at " << width << ": the action row sits under its card";
                }
            }
            const QRect input = m_page->view()->input()->geometry();
            // QRect::bottom() is the last row inside the rectangle, hence the minus one: a bar 100
            // high in a view of 1000 starts at 900 and has its bottom at 999.
            EXPECT_EQ(input.bottom(), m_page->view()->height() - 1)
                << shot.name << ": the bar sits on the bottom";
            EXPECT_EQ(input.width(), m_page->view()->width()) << shot.name;
            QWidget* editor = content()->editorButton();
            if (editor->isVisible()) {
                EXPECT_TRUE(m_page->view()->rect().contains(
                    QRect(editor->mapTo(m_page->view(), QPoint()), editor->size())))
                    << shot.name << ": the editor button shows whole";
                EXPECT_GT(editor->width(), 0);
            }
        }
    }
    EXPECT_NE(content()->chatList()->findChild<PersonaHeader*>(), nullptr);
    EXPECT_TRUE(content()->chatList()->findChild<PersonaHeader*>()->speakingAsLabel()->isVisible());
}

// The input bar's floating panels in the page as the Home tab shows it, the bar at the window's bottom.
class HomePanelsTest : public HomePageTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(HomePanelsTest, EachPanelOpensWhereItFitsAboveEverythingWithWholeRows) {
    loadCatalogue();
    // Sized before the page is added, so the page is laid out for this window from the start.
    m_harness.root->resize(GetParam());
    showPage();
    struct Panel {
        const char* button;
        const char* card;
        QStringList rows;
    };
    const QList<Panel> panels{
        {"attachButton",
         "attachmentOptionsOverlay",
         {QStringLiteral("optionCreateImage"), QStringLiteral("optionEditImage"),
          QStringLiteral("optionSelectFiles"), QStringLiteral("optionSelectImages")}},
        {"parametersButton",
         "parametersOverlay",
         {QStringLiteral("parameterControl_temperature"), QStringLiteral("parameterControl_topP"),
          QStringLiteral("parameterControl_frequencyPenalty"),
          QStringLiteral("parameterControl_presencePenalty")}},
    };
    QWidget* window = m_harness.root.get();
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.card);
        QWidget* button = m_page->findChild<QWidget*>(QLatin1String(panel.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settleEvents();
        // The first settling lets the click open the panel, then 400 ms on the test clock take it
        // through its opening, and the second settling applies the end position. Measured earlier,
        // the card could still be moving.
        clock.advance(std::chrono::milliseconds(400));
        settleEvents();
        auto* card = window->findChild<QWidget*>(QLatin1String(panel.card));
        ASSERT_NE(card, nullptr);
        // Takes the pointer to the window's corner, so that no hover colour gets into the pictures
        // compared below.
        QTest::mouseMove(window, QPoint(1, 1));
        settleEvents();
        TestScreenshots::save(window, QStringLiteral("home_panel_%1_%2x%3")
                                          .arg(QLatin1String(panel.card))
                                          .arg(GetParam().width())
                                          .arg(GetParam().height()));

        const QRect placed(card->mapTo(window, QPoint()), card->size());
        const QRect anchor(button->mapTo(window, QPoint()), button->size());
        EXPECT_TRUE(window->rect().contains(placed)) << "inside the window";
        EXPECT_LT(placed.bottom(), anchor.top()) << "opens above the button, where there is room";
        // The hint is raised to the minimum hint before the comparison, because a layout does not
        // go below the minimum; the card has to get exactly that height.
        EXPECT_EQ(card->height(), card->sizeHint().expandedTo(card->minimumSizeHint()).height())
            << "not squeezed";
        // Starts as a null rectangle, which intersects nothing, so the first row passes. Each row
        // is compared only with the one listed before it, so the names have to be in their order
        // on the card.
        QRect previous;
        for (const QString& name : panel.rows) {
            const QWidget* row = card->findChild<QWidget*>(name);
            ASSERT_NE(row, nullptr) << name.toStdString();
            EXPECT_GE(row->height(), row->sizeHint().height()) << name.toStdString() << " keeps its height";
            const QRect rowRect(row->mapTo(window, QPoint()), row->size());
            EXPECT_TRUE(placed.contains(rowRect)) << name.toStdString() << " shows whole";
            EXPECT_FALSE(rowRect.intersects(previous)) << name.toStdString() << " overlaps the row above";
            previous = rowRect;
        }

        // Nothing else of the window paints over the card: inside its rounded corners the window shows
        // what the card alone shows.
        const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Both pictures are brought to RGB32 so that they compare by colour in one format. Widget
        // coordinates are used as pixel positions, which holds at a device pixel ratio of 1.
        const QImage alone = card->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Leaves out the rim, where the window shows through at the rounded corners and the card
        // alone does not: of a card 300 by 200, columns 20 to 279 and rows 20 to 179 are compared.
        const int inset = 20;
        int differing = 0;
        for (int y = inset; y < card->height() - inset; ++y) {
            for (int x = inset; x < card->width() - inset; ++x) {
                // The comparison binds before the addition, so each differing pixel adds 1 and an
                // equal one 0.
                differing += shown.pixel(placed.topLeft() + QPoint(x, y)) != alone.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the card covered by something else";

        // Closes both, whichever was open, and then lets the closing play out, so that the next
        // panel opens in a window without the last one.
        cubit->closeAttachmentPortal();
        cubit->closeParametersPortal();
        settleEvents();
        clock.advance(std::chrono::milliseconds(400));
        settleEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HomePanelsTest, ::testing::Values(QSize(800, 1000), QSize(480, 900)),
                         [](const auto& info) {
                             // Test names have to be unique and may hold only letters, digits and
                             // underscores, so the size is joined with an "x": 800x1000 and
                             // 480x900.
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
