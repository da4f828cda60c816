// Every popup, sheet, menu and dialog of the app opened once each in the real App inside the host's window,
// on the X server against the local backend and gateway, one screen per test. Each of them reads its texts
// through the app's localization scope: a lookup outside every scope is a programming error, which fails the
// test.

#include "app/features/home/home_road_fixture.h"

#include "core/services/file_picker.h"
#include "data/models/recipe.h"
#include "features/editor/pages/full_screen_editor_page.h"
#include "features/editor/widgets/editor_toolbar.h"
#include "features/favorite/widgets/chat_history_list_item.h"
#include "features/home/widgets/models/model_peek_preview.h"
#include "features/home/widgets/models/model_row_actions.h"
#include "features/home/widgets/parameters_overlay.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "features/home/widgets/voting_tutorial_dialog.h"
#include "shared/services/sheets.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/zuno_modal_dialog.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/main_router.h"

#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Drives each popup by object name: a helper opens it or waits for it, takes a snapshot where one
// is wanted, closes it and waits until it is gone. The helpers that assert return void, and a
// fatal failure ends only the helper, so the tests wrap them in ASSERT_NO_FATAL_FAILURE to stop as
// well.
class PopupScopeRoadTest : public HomeRoadFixture {
protected:
    /// The shown widget of type W named `name`, once there is one.
    template <typename W = QWidget>
    W* waitForShown(const QString& name) {
        // Looks at all widgets of that name and takes the first visible one, because a hidden one
        // with the same name may still be in the tree.
        W* shown = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                for (W* widget : m_window.findChildren<W*>(name)) {
                    if (widget->isVisible()) {
                        shown = widget;
                        return true;
                    }
                }
                return false;
            },
            kHomeRoadWaitMs);
        // A widget outside the app's root is reported but still returned, so the test goes on and
        // can show further failures. A timeout returns null.
        if (found) {
            EXPECT_TRUE(insideTheApp(shown)) << name.toStdString() << " shows outside the app's root";
        }
        return found ? shown : nullptr;
    }

    /// Whether `widget` sits in the app's root, which holds its texts, theme and layout direction.
    bool insideTheApp(const QWidget* widget) {
        const QWidget* root = app();
        // Walks the parents by hand because QWidget::isAncestorOf stops at window borders. A menu
        // is a window of its own, yet it counts as inside when its parent chain leads to the root.
        for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
            if (current == root) {
                return true;
            }
        }
        return false;
    }

    // Gone means hidden or destroyed. A name that was never shown passes at once, so wait for the
    // widget to show before calling this.
    bool waitForGone(const QString& name) {
        return QTest::qWaitFor(
            [&] {
                const QList<QWidget*> widgets = m_window.findChildren<QWidget*>(name);
                return std::none_of(widgets.begin(), widgets.end(),
                                    [](const QWidget* widget) { return widget->isVisible(); });
            },
            kHomeRoadWaitMs);
    }

    /// Opens the popup `trigger` opens, then dismisses it with a press beside the card.
    void openAnchoredPopup(const QString& trigger, const QString& card) {
        clickWidget(find(trigger));
        ASSERT_NE(waitForShown(card), nullptr) << card.toStdString();
        snap(card);
        // The layer is the surface around the card that takes the press. The point (4, 4) is close
        // to its top left corner, where the card must not reach.
        QWidget* layer = waitForShown(QStringLiteral("anchoredPortalLayer"));
        ASSERT_NE(layer, nullptr);
        clickWidget(layer, QPoint(4, 4));
        ASSERT_TRUE(waitForGone(card)) << card.toStdString();
    }

    void finishDialog(const QString& name) {
        auto* dialog = waitForShown<ZunoModalDialog>(name);
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        snap(name);
        // Finishes the dialog from code, so the same helper serves dialogs with quite different
        // buttons.
        dialog->finish(QString());
        ASSERT_TRUE(waitForGone(name)) << name.toStdString();
    }

    /// Opens the sidebar's entry `tab` and waits for the router to reach `path`.
    void openTab(const QString& tab, const QString& path) {
        clickWidget(find(QStringLiteral("sidebarMenuButton")));
        clickWidget(waitForShown(QStringLiteral("webNavigationElement_") + tab));
        // Compares the whole location, so a path with anything added to it does not count as
        // reached.
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }

    /// Closes the context menu named `name` once it shows, through its action `choice` if one is named;
    /// true in the answer once it has.
    std::shared_ptr<bool> closeMenuOnceShown(const QString& name, const QString& choice = QString()) {
        // Call this before the menu is opened. A menu may run its own event loop inside the call
        // that opens it, and a line after that call would not run until it closes; the timer keeps
        // firing in that inner loop. The flag is shared so that both the timer and the test can
        // hold it.
        auto seen = std::make_shared<bool>(false);
        auto* poll = new QTimer(&m_window);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, name, choice, seen] {
            // Only the popup that is active right now is looked at. Another menu, or one with a
            // different name, is left alone and the polling goes on.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu != nullptr && menu->objectName() == name && menu->isVisible()) {
                EXPECT_TRUE(insideTheApp(menu)) << name.toStdString() << " opens outside the app's root";
                *seen = true;
                // The menu is closed before the action is triggered, so whatever the action opens
                // does not appear beneath a menu that still holds the mouse. The flag tells that
                // the menu showed, not that the action was found.
                menu->close();
                if (QAction* chosen = choice.isEmpty() ? nullptr : menu->findChild<QAction*>(choice)) {
                    chosen->trigger();
                }
                // The timer is inside its own signal here, so it is deleted later and not on the
                // spot. If the menu never shows, the timer goes with the window, its parent.
                poll->deleteLater();
            }
        });
        poll->start(10);
        return seen;
    }

    void finishSheet(const QString& content) {
        QWidget* shown = waitForShown(content);
        ASSERT_NE(shown, nullptr) << content.toStdString();
        snap(content);
        // Takes the content widget, not the sheet around it, so callers name what the sheet holds.
        Sheets::finish(shown, QVariant());
        ASSERT_TRUE(waitForGone(content)) << content.toStdString();
    }
};

// The popups are opened in a fixed order, because several lie on top of others: whatever is opened
// last is closed first, and the next step needs the screen beneath it uncovered.
TEST_F(PopupScopeRoadTest, EveryPopupOfTheChatScreenReadsTheAppsTexts) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"), QStringLiteral("Claude Sonnet 4")),
         LocalGateway::model(QStringLiteral("openai/gpt-4.1"), QStringLiteral("GPT-4.1"))});
    m_snapPrefix = QStringLiteral("popup_scope_road_");
    // Set before signing in, because the tour is offered as the chat screen first appears.
    m_tourTakenBefore = false;
    ASSERT_NO_FATAL_FAILURE(signIn());

    // The input bar's tour, offered on the first start, taken to its end.
    QWidget* tour = waitForShown(QStringLiteral("aiInputTour"));
    ASSERT_NE(tour, nullptr);
    snap(QStringLiteral("aiInputTour"));
    // The tour may be deleted once it ends, so it is watched through a QPointer, which turns null
    // then. A plain pointer would dangle in the wait below.
    const QPointer<QWidget> tourShown(tour);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Every poll presses the main button while the tour is visible, so the test need not
            // know how many steps the tour has.
            if (tourShown && tourShown->isVisible()) {
                clickWidget(tourShown->findChild<QWidget*>(QStringLiteral("showcaseMainButton")));
            }
            return !tourShown || !tourShown->isVisible();
        },
        kHomeRoadWaitMs));

    ASSERT_NO_FATAL_FAILURE(
        openAnchoredPopup(QStringLiteral("parametersButton"), QStringLiteral("parametersOverlay")));
    ASSERT_NO_FATAL_FAILURE(
        openAnchoredPopup(QStringLiteral("attachButton"), QStringLiteral("attachmentOptionsOverlay")));

    // The prompt's own text menu, whose paste goes through the input bar's paste.
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    auto* prompt = input->findChild<QPlainTextEdit*>();
    ASSERT_NE(prompt, nullptr);
    // The watcher is set up first, since sending the event below may not return until the menu is
    // closed.
    const std::shared_ptr<bool> textMenuSeen = closeMenuOnceShown(QStringLiteral("inputContextMenu"));
    const QPoint inside = prompt->viewport()->rect().center();
    // The event goes to the viewport, which is where a text edit receives its mouse and context
    // menu events, and carries the same point in local and in global coordinates.
    QContextMenuEvent opening(QContextMenuEvent::Mouse, inside, prompt->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(prompt->viewport(), &opening);
    ASSERT_TRUE(QTest::qWaitFor([&textMenuSeen] { return *textMenuSeen; }, kHomeRoadWaitMs));

    // The model sheet, and the menu of one of its rows.
    clickWidget(find(QStringLiteral("modelButton")));
    auto* models = waitForShown<ModelListView>(QStringLiteral("modelListView"));
    ASSERT_NE(models, nullptr);
    // The rows arrive from the gateway after the sheet has opened. Until then index(0, 0) is
    // invalid and no row could become the current one.
    ASSERT_TRUE(QTest::qWaitFor([models] { return models->model()->rowCount() > 0; }, kHomeRoadWaitMs));
    models->setCurrentIndex(models->model()->index(0, 0));
    const std::shared_ptr<bool> rowMenuSeen = closeMenuOnceShown(QStringLiteral("modelRowMenu"));
    // The menu key carries no position, so the current index set above decides which row the menu
    // belongs to.
    QTest::keyClick(models, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&rowMenuSeen] { return *rowMenuSeen; }, kHomeRoadWaitMs));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("listOfModelsPage")));

    // The AI actions sheet's choice of saved messages.
    clickWidget(find(QStringLiteral("aiActionsButton")));
    ASSERT_NE(waitForShown(QStringLiteral("aiActionsBottomSheet")), nullptr);
    clickWidget(waitForShown(QStringLiteral("savedMessagesSwitch")));
    // The dialog lies over the actions sheet. Closing it uncovers the sheet, which the next step
    // waits for and uses without opening it again.
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("savedMessagesDialog")));

    // Battle mode: its first use explains the vote, and its banner explains the mode.
    ASSERT_NE(waitForShown(QStringLiteral("aiActionsBottomSheet")), nullptr);
    clickWidget(waitForShown(QStringLiteral("battleCard")));
    // The tutorial has to be closed before the banner beneath it can be pressed.
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("votingTutorialDialog")));
    clickWidget(waitForShown(QStringLiteral("comparisonBanner")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("modeInfoDialog")));

    // The side-by-side selector and the picker of each of its models.
    clickWidget(find(QStringLiteral("aiActionsButton")));
    // Unlike the step before, this one starts again from the input bar's button, with the banner's
    // dialog already closed.
    clickWidget(waitForShown(QStringLiteral("sideBySideCard")));
    ASSERT_NE(waitForShown(QStringLiteral("sideBySideDialog")), nullptr);
    snap(QStringLiteral("side_by_side"));
    clickWidget(waitForShown(QStringLiteral("modelACard")));
    // The picker's rows offer a closer look at their model through their menu.
    auto* picker = waitForShown<ModelListView>(QStringLiteral("pickerListView"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->model()->rowCount() > 0; }, kHomeRoadWaitMs));
    picker->setCurrentIndex(picker->model()->index(0, 0));
    // Here the watcher also triggers the menu's info action, which opens the preview waited for
    // below.
    const std::shared_ptr<bool> infoChosen = closeMenuOnceShown(
        QStringLiteral("modelRowMenu"), QString::fromLatin1(ModelRowActions::kInfoActionId));
    QTest::keyClick(picker, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&infoChosen] { return *infoChosen; }, kHomeRoadWaitMs));
    auto* peek = waitForShown<ModelPeekPreview>(QStringLiteral("modelPeekPreview"));
    ASSERT_NE(peek, nullptr);
    // The preview is animated as it opens. Waiting for the animation to stop makes the snapshot
    // show its final size and place.
    ASSERT_TRUE(QTest::qWaitFor([peek] { return peek->animation()->state() == QAbstractAnimation::Stopped; },
                                kHomeRoadWaitMs));
    snap(QStringLiteral("modelPeekPreview"));
    // The picker lies over the side-by-side dialog, so it is closed first.
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("listOfModels")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("sideBySideDialog")));
}

// One visit to the account page opens its sheets and dialogs in turn. Each is gone before the next
// button is pressed, so none covers it.
TEST_F(PopupScopeRoadTest, EveryPopupOfTheAccountScreenReadsTheAppsTexts) {
    m_snapPrefix = QStringLiteral("popup_scope_account_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("account"), QStringLiteral("/account")));
    ASSERT_NE(waitForShown(QStringLiteral("accountContent")), nullptr);

    clickWidget(find(QStringLiteral("accountSettingsButton")));
    ASSERT_NE(waitForShown(QStringLiteral("settingsSheet")), nullptr);
    clickWidget(waitForShown(QStringLiteral("settingsLanguageRow")));
    ASSERT_NE(waitForShown(QStringLiteral("languageSheet")), nullptr);
    snap(QStringLiteral("languageSheet"));
    // The language sheet lies over the settings sheet and is closed with its own button. The
    // settings sheet is finished once the upper one is gone.
    clickWidget(waitForShown(QStringLiteral("languageSheetClose")));
    ASSERT_TRUE(waitForGone(QStringLiteral("languageSheet")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("settingsSheet")));

    clickWidget(find(QStringLiteral("aboutMeEditButton")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("editProfileSheet")));
    clickWidget(find(QStringLiteral("sendFeedbackButton")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("feedbackSheet")));
    // Neither this question nor the next is answered through its buttons. The test needs the user
    // to remain signed in, since the delete button is on the same page.
    clickWidget(find(QStringLiteral("logoutButton")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("logoutDialog")));
    clickWidget(find(QStringLiteral("deleteAccountButton")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("deleteAccountDialog")));
}

TEST_F(PopupScopeRoadTest, EveryPopupOfTheChatHistoryReadsTheAppsTexts) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
    // The reply names the model that was asked for, so the answer fits whichever model the chat
    // has selected.
    m_gateway.setCompletionHandler([](const QJsonObject& body) {
        return ScriptedReply::json(
            LocalGateway::completion(QStringLiteral("A short answer"), body.value(u"model").toString()));
    });
    m_snapPrefix = QStringLiteral("popup_scope_history_");
    ASSERT_NO_FATAL_FAILURE(signIn());

    // A picture sent with the prompt opens full screen from its bubble.
    QTemporaryDir files;
    const QString photo = files.filePath(QStringLiteral("lighthouse.png"));
    {
        // The inner block closes the file at its end, so the whole picture is on disk before the
        // app reads it.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodePng(picture));
    }
    clickWidget(find(QStringLiteral("attachButton")));
    // The path is set before the option is pressed, because the press asks the file picker at once
    // and takes the prepared answer.
    FilePicker::setNextPaths({photo});
    clickWidget(waitForShown(QStringLiteral("optionSelectImages")));
    ASSERT_NE(waitForShown(QStringLiteral("attachmentPreviewWidget")), nullptr);
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    // Text is put in so that there is something to clear. The question is then dismissed, and the
    // same input is sent with its picture.
    input->setText(QStringLiteral("hello"));
    clickWidget(input->findChild<QWidget*>(QStringLiteral("clearInputButton")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("clearInputDialog")));
    clickWidget(input->findChild<QWidget*>(QStringLiteral("sendButton")));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // Two bubbles are the prompt and its answer. The answer's bubble can exist while the
            // reply is still on its way, so its loading mark has to be gone as well.
            const QList<ChatBubble*> shown = bubbles();
            return shown.size() == 2 && !shown.last()->message().isLoading;
        },
        kHomeRoadWaitMs));
    QWidget* thumbnail = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The bubble and its thumbnail are looked up again at each poll, as either may be
            // replaced while the chat updates.
            thumbnail = bubbles().first()->findChild<QWidget*>(QStringLiteral("attachmentThumbnail"));
            return thumbnail != nullptr && thumbnail->isVisible();
        },
        kHomeRoadWaitMs));
    clickWidget(thumbnail);
    QWidget* viewer = waitForShown(QStringLiteral("fullScreenImageViewer"));
    ASSERT_NE(viewer, nullptr);
    snap(QStringLiteral("fullScreenImageViewer"));
    QTest::keyClick(viewer, Qt::Key_Escape);
    ASSERT_TRUE(waitForGone(QStringLiteral("fullScreenImageViewer")));
    // The chat's detail reads the cloud's copy: both messages are there before the history opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // Counts the rows in the backend itself, because bubbles on the screen do not prove
            // that the messages were saved.
            return m_road.backend()
                       .selectRows(QStringLiteral("select id from public.chat_messages"))
                       .size() == 2;
        },
        kHomeRoadWaitMs));
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));

    // A card swiped past its threshold asks before it deletes the chat.
    auto* card = waitForShown<ChatHistoryListItem>(QStringLiteral("chatHistoryListItem"));
    ASSERT_NE(card, nullptr);
    const QPoint middle = card->rect().center();
    // Sends a mouse event straight to the card. The button that changed is the left one
    // throughout, while the buttons held differ: left during press and moves, none at the release.
    const auto send = [card](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(card->mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    };
    send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Moves left in eight equal steps up to half the card's width. For a card 400 wide, step 1
        // is 400 / 2 * 1 / 8 = 25 to the left of the middle and step 8 is 200. Multiplying before
        // dividing by the steps keeps the rounding small.
        send(QEvent::MouseMove, middle - QPoint(card->width() / 2 * step / kSteps, 0), Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, middle - QPoint(card->width() / 2, 0), Qt::NoButton);
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("deleteChatDialog")));

    // Continuing the chat from its detail shows a progress dialog on the way back to the chat.
    card = waitForShown<ChatHistoryListItem>(QStringLiteral("chatHistoryListItem"));
    ASSERT_NE(card, nullptr);
    // After the question is dismissed the card slides back. The click waits until it rests at
    // offset 0, so that it lands on a card in its normal place.
    ASSERT_TRUE(QTest::qWaitFor([card] { return card->dragOffset() == 0; }, kHomeRoadWaitMs));
    clickWidget(card);
    ASSERT_NE(waitForShown(QStringLiteral("chatDetailView")), nullptr);
    clickWidget(waitForShown(QStringLiteral("proceedButton")));
    // The progress dialog may be gone before a poll could see it, so the test waits for the
    // arrival at the chat instead. A failed text lookup in the dialog would still fail the test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
        << location().toStdString();
}

TEST_F(PopupScopeRoadTest, EveryPopupOfTheWriteChatAndTheEditorReadsTheAppsTexts) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
    m_snapPrefix = QStringLiteral("popup_scope_write_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    // Tabs count from zero, so this is the third one.
    clickWidget(tabs->tabButton(2));
    // A persona made in its dialog, then its editing dialog, its search for a context and its delete
    // question.
    clickWidget(waitForShown(QStringLiteral("createNewPersonaButton")));
    auto* add = waitForShown<ZunoModalDialog>(QStringLiteral("addPersonaDialog"));
    ASSERT_NE(add, nullptr);
    snap(QStringLiteral("addPersonaDialog"));
    // The text choice comes first, and the name and text fields are filled in after it.
    clickWidget(add->findChild<QWidget*>(QStringLiteral("fromTextButton")));
    add->findChild<ZunoTextField*>(QStringLiteral("personaNameField"))->setText(QStringLiteral("Poet"));
    add->findChild<ZunoTextField*>(QStringLiteral("personaTextField"))
        ->setText(QStringLiteral("Short lines."));
    clickWidget(add->findChild<QWidget*>(QStringLiteral("createPersonaButton")));
    ASSERT_TRUE(waitForGone(QStringLiteral("addPersonaDialog")));
    // The edit icon belongs to a persona, so it can be waited for once the dialog has created one.
    clickWidget(waitForShown(QStringLiteral("writePersonaEditIcon")));
    auto* edit = waitForShown<ZunoModalDialog>(QStringLiteral("editPersonaDialog"));
    ASSERT_NE(edit, nullptr);
    snap(QStringLiteral("editPersonaDialog"));
    clickWidget(edit->findChild<QWidget*>(QStringLiteral("addPersonaContextButton")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("contextSearchDialog")));
    // The search dialog and the delete question both open over the editing dialog. Each is closed
    // before the editing dialog is used again, and dismissing the question leaves the persona's
    // dialog there to be finished last.
    clickWidget(edit->findChild<QWidget*>(QStringLiteral("deletePersonaButton")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("deletePersonaConfirmDialog")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("editPersonaDialog")));

    clickWidget(waitForShown(QStringLiteral("openEditorButton")));
    auto* page = waitForShown<FullScreenEditorPage>(QStringLiteral("fullScreenEditorPage"));
    ASSERT_NE(page, nullptr);
    page->editor()->setFocus();
    page->editor()->insertPlainText(QStringLiteral("A blunt sentence."));
    // The tools are used on a selection, so the whole sentence is selected. Settling lets the
    // toolbar take note of it before a button is pressed.
    page->editor()->selectAll();
    settleEvents();
    for (const char* tool : {"improveItem", "summarizeItem", "shortenItem", "humanizeItem", "checkItem"}) {
        SCOPED_TRACE(tool);
        clickWidget(page->toolbar()->findChild<QToolButton*>(QString::fromLatin1(tool)));
        TextToolDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Searched for by type, as one loop serves all five tools and their dialogs are
                // told apart here by the button pressed.
                dialog = m_window.findChild<TextToolDialog*>();
                return dialog != nullptr && dialog->isVisible();
            },
            kHomeRoadWaitMs));
        snap(QString::fromLatin1(tool));
        dialog->finish(QString());
        // Waits until the dialog is destroyed, not merely hidden. Otherwise the next round's
        // findChild could return the old dialog and never see the new one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<TextToolDialog*>() == nullptr; },
                                    kHomeRoadWaitMs));
    }
    for (const char* item : {"textColorItem", "backgroundColorItem", "blockTypeItem", "linkItem"}) {
        SCOPED_TRACE(item);
        // The menu's name is made from the button's: textColorItem gives textColorMenu and
        // linkItem gives linkMenu. A new button needs a menu named the same way to fit in this
        // loop.
        const QString menu =
            QString::fromLatin1(item).replace(QStringLiteral("Item"), QStringLiteral("Menu"));
        // The watcher again comes before the click, which may not return while the menu is open.
        const std::shared_ptr<bool> seen = closeMenuOnceShown(menu);
        clickWidget(page->toolbar()->findChild<QToolButton*>(QString::fromLatin1(item)));
        ASSERT_TRUE(QTest::qWaitFor([&seen] { return *seen; }, kHomeRoadWaitMs));
    }
    clickWidget(page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
    // The drawer is asked for its own state, and the find bar below is tried once it has closed.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->isDrawerOpen(); }, kHomeRoadWaitMs));
    clickWidget(waitForShown(QStringLiteral("closeBuildingBlocksButton")));
    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->isDrawerOpen(); }, kHomeRoadWaitMs));
    // The drawer's buttons may have taken the focus, so it is given back to the editor before the
    // shortcut is sent.
    page->editor()->setFocus();
    QTest::keyClick(page->editor(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(waitForShown(QStringLiteral("editorFindBar")), nullptr);
    // Escape goes to whichever widget has the focus, which after the shortcut is expected to be
    // inside the find bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitForGone(QStringLiteral("editorFindBar")));

    // The sentence inserted above is still unsaved, which is why going back asks before it
    // discards the text.
    clickWidget(page->findChild<QWidget*>(QStringLiteral("appBarBack")));
    ASSERT_NO_FATAL_FAILURE(finishDialog(QStringLiteral("discardTextDialog")));
}

TEST_F(PopupScopeRoadTest, EveryPopupOfDiscoveryReadsTheAppsTexts) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The server is a local of the test, so it answers for the pictures until the test ends.
    LocalHttpServer pictures;
    pictures.on(QStringLiteral("GET"), QStringLiteral("/lighthouse.png"),
                ScriptedReply::png(encodePng(picture)));
    // A recipe of another member's, whose sentence holds a picture.
    const QString lighthouse = pictures.baseUrl().toString() + QStringLiteral("/lighthouse.png");
    // The post is stored before signing in, so it is there when the discovery page first loads.
    // The picture's address is used twice, as the post's image and as the value of its ingredient,
    // and the mark stands in the prompt where that ingredient belongs. The three values are filled
    // in by one arg call, so a percent sign within one of them is not taken for a placeholder. The
    // column privacyLevel is quoted because PostgreSQL folds unquoted names to lower case.
    m_road.backend().executeSql(
        QStringLiteral(
            "insert into public.community_posts (id, user_id, highlight, image, \"privacyLevel\", "
            "published, mode, \"userPrompt\", ingredients) values "
            "('f0f0f0f0-0000-4000-8000-0000000000f2', '%1', 'A lighthouse', '%2', 'world', true, 'mix', "
            "'a painting of %3 at dusk', '[{\"id\": \"photo1\", \"label\": \"photo\", \"type\": "
            "\"image\", \"value\": \"%2\", \"placeholder\": null}]'::jsonb)")
            .arg(QString::fromLatin1(LocalBackend::kBenId), lighthouse,
                 QString(QChar(Recipe::kIngredientMark))));
    m_snapPrefix = QStringLiteral("popup_scope_discovery_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("discovery"), QStringLiteral("/discovery")));

    clickWidget(waitForShown(QStringLiteral("discoveryFilterButton")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("filterSheet")));

    // Another member's post: its "•••" sheet, the report dialog and the one for a reason of one's own.
    clickWidget(waitForShown(QStringLiteral("postMoreOptions")));
    ASSERT_NE(waitForShown(QStringLiteral("moreOptionsSheet")), nullptr);
    snap(QStringLiteral("moreOptionsSheet"));
    clickWidget(waitForShown(QStringLiteral("moreOptions_report")));
    ASSERT_NE(waitForShown(QStringLiteral("reportPostDialog")), nullptr);
    snap(QStringLiteral("reportPostDialog"));
    // The reason "other" leads to a second dialog for the details. That one is cancelled, so no
    // details are sent from it.
    clickWidget(waitForShown(QStringLiteral("reportReason_other")));
    ASSERT_NE(waitForShown(QStringLiteral("reportDetailsDialog")), nullptr);
    snap(QStringLiteral("reportDetailsDialog"));
    clickWidget(waitForShown(QStringLiteral("reportDetailsCancel")));
    ASSERT_TRUE(waitForGone(QStringLiteral("reportDetailsDialog")));

    clickWidget(waitForShown(QStringLiteral("commentsButton")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("commentsSheetView")));

    // Held down, the sentence's picture shows enlarged over the window.
    QWidget* slot = waitForShown(QStringLiteral("ingredientSlot"));
    ASSERT_NE(slot, nullptr);
    // Press and release are sent apart, because the overlay is there only while the button is
    // held. A plain click would give the test no time to look at it.
    QTest::mousePress(slot, Qt::LeftButton, {}, slot->rect().center());
    ASSERT_NE(waitForShown(QStringLiteral("ingredientOverlay")), nullptr);
    snap(QStringLiteral("ingredientOverlay"));
    QTest::mouseRelease(slot, Qt::LeftButton, {}, slot->rect().center());
    ASSERT_TRUE(waitForGone(QStringLiteral("ingredientOverlay")));

    // Comes after the release has removed the overlay, which would otherwise lie over the picture.
    clickWidget(waitForShown(QStringLiteral("postPicture")));
    ASSERT_NO_FATAL_FAILURE(finishSheet(QStringLiteral("imageViewerBottomSheet")));
}

TEST_F(PopupScopeRoadTest, EveryPopupOfTheTranscriptionPageReadsTheAppsTexts) {
    m_snapPrefix = QStringLiteral("popup_scope_transcription_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Goes to the page through the router, without passing through the sidebar and the discovery
    // page.
    app()->mainRouter().router().go(QStringLiteral("/discovery/new-transcription"));
    ASSERT_NE(waitForShown(QStringLiteral("newTranscriptionPage")), nullptr);

    // The language list, with its entries and with a search that finds none.
    QWidget* selector = waitForShown(QStringLiteral("languageSelector"));
    clickWidget(selector);
    ASSERT_NE(waitForShown(QStringLiteral("dropdownList")), nullptr);
    auto* search = waitForShown<QLineEdit>(QStringLiteral("dropdownSearch"));
    ASSERT_NE(search, nullptr);
    // Text that matches no language brings up the list's empty state, whose wording is then read
    // as well. Settling lets the filter take effect before the snapshot.
    search->setText(QStringLiteral("no such language"));
    settleEvents();
    snap(QStringLiteral("languages"));
    search->clear();
    // A second press on the selector closes the list that the first one opened.
    clickWidget(selector);
    ASSERT_TRUE(waitForGone(QStringLiteral("dropdownList")));
}

}  // namespace
