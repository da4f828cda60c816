// What a screen reader finds on the real App's screens, signed in against the local backend and gateway
// on a real X server: every control a user presses, toggles, chooses or types into reaches it with a role
// and a name, on every main screen and over every dialog the road opens.

#include "app/features/home/home_road_fixture.h"

#include "features/community/ui/widgets/comments_sheet.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/discovery/widgets/discovery_grid_view.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/parameters_overlay.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/main_router.h"

#include "core/services/overlay_manager_service.h"

#include "support/accessible_tree.h"
#include "support/text_contrast.h"

#include <QAccessible>
#include <QCoroTask>
#include <QListView>
#include <QScrollArea>

namespace {

// Adds to the home road a scripted gateway, one seeded prompt and helpers that wait for widgets by
// their object name. Helpers that use ASSERT return only from themselves on a failure, so tests
// wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
class AccessibilityRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("accessibility_road_");
        // Exactly one model, which the test of the model sheet relies on when it waits for a
        // single row.
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
        // Every completion gets the same text, whatever was asked, and the request's own model id.
        // The announcement test compares against this exact text.
        m_gateway.setCompletionHandler([](const QJsonObject& body) {
            return ScriptedReply::json(
                LocalGateway::completion(QStringLiteral("A short answer"), body.value(u"model").toString()));
        });
        // Gives the prompt library a row, which the first test clicks to open a prompt's detail.
        m_road.backend().executeSql(
            QStringLiteral("insert into public.prompts (act, prompt, created_at) values "
                           "('Poet', 'I want you to act as a poet.', now())"));
    }

    /// Brings the window to the front, so keys reach the focused widget.
    void activate() {
        // The window is asked for through Qt and through the X server directly, then awaited.
        // `QApplication::focusWidget()` is null while no window of the app is active, so the tests
        // about focus call this before they send keys.
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    /// Presses `key` on the focused widget.
    static void pressOnFocused(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        // Stops before the key is sent, as `keyClick` needs a widget to send it to.
        ASSERT_NE(focused, nullptr) << "nothing has the focus";
        QTest::keyClick(focused, key);
    }

    /// Fails with every control of the shown windows that a screen reader could not announce.
    void expectAnnounced(const QString& screen) {
        // Pending events run first, so that a screen that has just changed is judged in its
        // settled state.
        settleEvents();
        const QStringList faults = unannouncedControls();
        // EXPECT lets the test go on, so one run lists the faults of all the screens it reaches;
        // `screen` tells them apart in the output.
        EXPECT_TRUE(faults.isEmpty())
            << screen.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString();
    }

    /// The shown widget named `name`; one on its way out may still be there beside it.
    template <typename W = QWidget>
    W* shownNamed(const QString& name) {
        for (W* widget : m_window.findChildren<W*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    template <typename W = QWidget>
    W* awaitShown(const QString& name) {
        // On a timeout this records a failure and returns null, so a caller that uses the widget
        // has to check it first.
        W* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = shownNamed<W>(name);
                return shown != nullptr;
            },
            kHomeRoadWaitMs))
            << name.toStdString() << " never showed";
        return shown;
    }

    bool gone(const QString& name) {
        return QTest::qWaitFor(
            [&] {
                // A widget that exists but is hidden counts as gone, so a closed dialog need not
                // be deleted yet. False means it was still visible when the wait ran out.
                const QWidget* widget = find(name);
                return widget == nullptr || !widget->isVisible();
            },
            kHomeRoadWaitMs);
    }

    /// Sends `prompt` from the input bar and waits for its answer.
    void askAndAwaitAnswer(const QString& prompt) {
        auto* input = find<AIInput>(QStringLiteral("aiInput"));
        ASSERT_NE(input, nullptr);
        input->setText(prompt);
        clickWidget(input->findChild<QWidget*>(QStringLiteral("sendButton")));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                // Two bubbles are the question and its answer, so this helper fits only the first
                // question of a chat. The answer's bubble may appear while it is still loading,
                // hence the second condition.
                const QList<ChatBubble*> shown = bubbles();
                return shown.size() == 2 && !shown.last()->message().isLoading;
            },
            kHomeRoadWaitMs))
            << "no answer";
        // The answer can be there before the input is emptied; waiting for both gives the next
        // step a clean input bar.
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    }

    void openTab(const QString& tab, const QString& path) {
        clickWidget(find(QStringLiteral("sidebarMenuButton")));
        QWidget* entry = awaitShown(QStringLiteral("webNavigationElement_") + tab);
        ASSERT_NE(entry, nullptr);
        // The entry counts as visible while the sidebar is still sliding, when a click could miss
        // it. The wait ends once its whole rectangle, mapped into the window's coordinates, lies
        // inside the window.
        ASSERT_TRUE(QTest::qWaitFor(
            [this, entry] {
                return m_window.rect().contains(QRect(entry->mapTo(&m_window, QPoint(0, 0)), entry->size()));
            },
            kHomeRoadWaitMs))
            << "the sidebar does not slide in";
        expectAnnounced(QStringLiteral("the sidebar"));
        clickWidget(entry);
        // The click only starts the navigation; callers may look for the page's widgets once the
        // route has changed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }
};

TEST_F(AccessibilityRoadTest, HomeInItsThreeModesAChatAndTheSheetsOverThem) {
    // The app is started apart from `signIn()` here, so that the sign-in screen can be checked
    // before it is left.
    ASSERT_NO_FATAL_FAILURE(startApp());
    expectAnnounced(QStringLiteral("sign-in"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    expectAnnounced(QStringLiteral("Ask"));
    // Mode 0 is the one Home opens in and was checked above. The loop ends on mode 2, whose cards
    // the next loop clicks, so the order 1, 2 matters.
    for (int mode : {1, 2}) {
        clickWidget(tabs->tabButton(mode));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->selectedIndex() == mode; }, kHomeRoadWaitMs));
        expectAnnounced(tabs->labels().at(mode));
    }
    // Each text tool's dialog over Write, closed by Escape.
    for (const char* tool : {"summarizeTool", "humanCheckTool", "makeShorterTool"}) {
        QWidget* card = awaitShown(QString::fromLatin1(tool));
        ASSERT_NE(card, nullptr);
        if (auto* scroll = shownNamed<QScrollArea>(QStringLiteral("emptyStateScroll"))) {
            // A card below the visible part of the scroll area could not be clicked, so it is
            // brought into view first.
            scroll->ensureWidgetVisible(card);
        }
        clickWidget(card);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.findChild<TextToolDialog*>() != nullptr; },
                                    kHomeRoadWaitMs))
            << tool;
        expectAnnounced(QString::fromLatin1(tool));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Waits until the dialog is deleted, not merely hidden. Otherwise the next round's search
        // for a `TextToolDialog` could find this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.findChild<TextToolDialog*>() == nullptr; },
                                    kHomeRoadWaitMs))
            << "Escape left " << tool << " open";
        // `focusFault` answers an empty string when nothing is wrong; here it checks where the
        // keyboard went once the dialog was gone.
        EXPECT_EQ(focusFault(false), QString()) << "after closing " << tool;
    }
    // Back to the first mode, whose empty state has the button for the prompt library.
    clickWidget(tabs->tabButton(0));

    // The prompt library and a prompt's detail over it.
    QWidget* viewAll = awaitShown(QStringLiteral("viewAllPromptsButton"));
    ASSERT_NE(viewAll, nullptr);
    find<QScrollArea>(QStringLiteral("emptyStateScroll"))->ensureWidgetVisible(viewAll);
    clickWidget(viewAll);
    ASSERT_NE(awaitShown(QStringLiteral("promptsBrowser")), nullptr);
    auto* list = awaitShown<QListView>(QStringLiteral("promptsList"));
    ASSERT_NE(list, nullptr);
    expectAnnounced(QStringLiteral("the prompt library"));
    // The rows are painted by the view and are no widgets of their own, so the click goes to the
    // viewport at the middle of the first row's rectangle.
    clickWidget(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_NE(awaitShown(QStringLiteral("promptDetailDialog")), nullptr);
    expectAnnounced(QStringLiteral("a prompt's detail"));
    // The detail lies over the library, so each Escape closes one layer. The wait between them
    // keeps the second key from reaching a detail that is still closing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("promptDetailDialog")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("promptsBrowser")));

    // A chat with an answer, and the model sheet over it.
    ASSERT_NO_FATAL_FAILURE(askAndAwaitAnswer(QStringLiteral("hello")));
    expectAnnounced(QStringLiteral("a chat with an answer"));
    clickWidget(find<AIInput>(QStringLiteral("aiInput"))->findChild<QWidget*>(QStringLiteral("modelButton")));
    auto* models = awaitShown<ModelListView>(QStringLiteral("modelListView"));
    ASSERT_NE(models, nullptr);
    // The sheet can show before its models are loaded; the single row is the model set in `SetUp`.
    ASSERT_TRUE(QTest::qWaitFor([models] { return models->model()->rowCount() == 1; }, kHomeRoadWaitMs));
    expectAnnounced(QStringLiteral("the model sheet"));
}

// The focus's way around Home from the prompt, by Tab: the objectNames of the focused widgets, the prompt
// last; `backwards` goes by Shift+Tab. Each stop a screen reader could not announce by a role and a name,
// or that is out of sight or shows no focus ring, goes to `unannounced`.
QStringList focusCycleFrom(QWidget* prompt, bool backwards, QStringList* unannounced = nullptr) {
    QStringList visited;
    // The cap of 80 ends the walk when the focus never comes back to the prompt. The last name is
    // then not the prompt's, which the caller checks.
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            break;
        }
        visited.append(focused->objectName());
        QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(focused);
        // A stop needs both a name that is not blank and a role of a control or a container. A
        // widget without an accessible interface fails as well and is listed by its object name.
        const bool announced = stop != nullptr && !stop->text(QAccessible::Name).trimmed().isEmpty() &&
                               (isControlRole(stop->role()) || isContainerRole(stop->role()));
        if (unannounced != nullptr && !announced) {
            unannounced->append(stop != nullptr ? describeAccessible(stop) : focused->objectName());
        }
        if (const QString fault = focusFault(true); unannounced != nullptr && !fault.isEmpty()) {
            unannounced->append(fault);
        }
        // Tested after the name was added, so a full round ends with the prompt: stops A and B
        // give A, B, promptEdit.
        if (focused == prompt) {
            break;
        }
    }
    return visited;
}

bool isChecked(QWidget* control) {
    // Reads the state through the accessible interface, so the test sees what a screen reader is
    // told and not the button's own property.
    return QAccessible::queryAccessibleInterface(control)->state().checked;
}

TEST_F(AccessibilityRoadTest, TabReachesTheInputBarSpacePressesAndEscapeClosesItsPanel) {
    // The walk by Tab needs the keyboard in the prompt, and the later parts set the focus
    // themselves before they go on. The window has to be active from here on.
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    QWidget* prompt = input->editor();
    prompt->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([prompt] { return prompt->hasFocus(); }));

    // Every control of the input bar, the mode tabs and the sidebar's menu are on the way, which goes
    // back the same way by Shift+Tab.
    QStringList unannounced;
    const QStringList forwards = focusCycleFrom(prompt, false, &unannounced);
    // `value()` gives an empty string for an index outside the list, so an empty walk fails this
    // check instead of reading out of range.
    ASSERT_EQ(forwards.value(forwards.size() - 1), QStringLiteral("promptEdit"))
        << forwards.join(u' ').toStdString();
    EXPECT_TRUE(unannounced.isEmpty())
        << "on the way without a role or a name:\n  " << unannounced.join(u"\n  ").toStdString();
    // Checks that each control is on the way, not in which order; the order is covered by the
    // comparison with the way back.
    for (const char* control :
         {"sidebarMenuButton", "tabButton0", "modelButton", "webSearchButton", "attachButton",
          "parametersButton", "aiActionsButton", "clearInputButton", "expandInputButton", "sendButton"}) {
        EXPECT_TRUE(forwards.contains(QString::fromLatin1(control)))
            << control << " is not on the way: " << forwards.join(u' ').toStdString();
    }
    // The mode tabs are one stop, the selected tab; the arrows reach the others.
    EXPECT_FALSE(forwards.contains(QStringLiteral("tabButton1")) ||
                 forwards.contains(QStringLiteral("tabButton2")))
        << forwards.join(u' ').toStdString();
    QStringList backwards = focusCycleFrom(prompt, true);
    ASSERT_FALSE(backwards.isEmpty());
    // Both walks end in the prompt, which is dropped before comparing. With A, B, C, prompt
    // forwards and C, B, A, prompt backwards, dropping the last and reversing gives A, B, C on
    // both sides.
    backwards.removeLast();
    std::reverse(backwards.begin(), backwards.end());
    QStringList forwardsBeforePrompt = forwards;
    forwardsBeforePrompt.removeLast();
    EXPECT_EQ(backwards, forwardsBeforePrompt);

    // The sidebar's menu opened by the keyboard takes the keyboard round its entries, and Escape closes it
    // with the keyboard back on the menu button.
    QWidget* menuButton = find(QStringLiteral("sidebarMenuButton"));
    menuButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menuButton, Qt::Key_Return);
    QWidget* sidebar = awaitShown(QStringLiteral("sidebarPanel"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [sidebar] {
            return sidebar->isAncestorOf(QApplication::focusWidget()) ||
                   QApplication::focusWidget() == sidebar;
        },
        kHomeRoadWaitMs))
        << "the sidebar opened without the keyboard";
    // An open sidebar has to keep the keyboard: six Tabs in a row may not lead to the widgets of
    // Home behind it.
    for (int press = 0; press < 6; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(sidebar->isAncestorOf(QApplication::focusWidget()))
            << "Tab left the open sidebar for " << QApplication::focusWidget()->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The focus is checked after the sidebar has hidden, as its closing takes a while.
    ASSERT_TRUE(QTest::qWaitFor([sidebar] { return !sidebar->isVisible(); }, kHomeRoadWaitMs));
    EXPECT_TRUE(menuButton->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    prompt->setFocus(Qt::TabFocusReason);

    // The model button reached by Tab wears a ring that a click does not give it.
    const auto tabTo = [&](const QString& name) {
        // Presses Tab until the named widget has the focus, with no press at all if it has it
        // already. After 80 presses the check below fails in place of an endless loop.
        for (int step = 0; step < 80 && QApplication::focusWidget()->objectName() != name; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
        // Lets the focus ring be painted before a caller takes a picture of the button.
        settleEvents();
    };
    // It is plain to see on the white button: its outer band stands out from the bar around the button and
    // its inner band from the button's fill, each by 3:1 at least.
    QWidget* model = input->findChild<QWidget*>(QStringLiteral("modelButton"));
    QWidget* bar = model->parentWidget();
    // Taken while the prompt has the focus, so the button shows no ring yet. The picture is of the
    // parent, since the bar's colour beside the button is needed too.
    const QImage unfocused = bar->grab().toImage();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("modelButton")));
    const QImage focused = bar->grab().toImage();
    snap(QStringLiteral("model_button_focused"));
    const QRect button = model->geometry();
    // Both reference colours come from the picture without the ring. In the focused one, the ring
    // itself could be taken for the fill or the bar.
    const QColor fill = TextContrast::ground(unfocused, button);
    const QColor around = unfocused.pixelColor(button.left() - 3, button.center().y());
    // Answers the best contrast found in the columns `fromX` to `toX` from the button's left edge,
    // over five rows around its middle. With the edge at 100, the outer band is sought in columns
    // 100 and 101 and the inner one in 102 to 104. One pixel that stands out is enough, so
    // softened edges do not matter. Widget positions are used as pixel positions, which fits a
    // device pixel ratio of 1.
    const auto standsOut = [&](int fromX, int toX, const QColor& against) {
        // 1 is the contrast of a colour with itself, the lowest ratio there is.
        double best = 1;
        for (int x = button.left() + fromX; x <= button.left() + toX; ++x) {
            for (int y = button.center().y() - 2; y <= button.center().y() + 2; ++y) {
                best = std::max(best, TextContrast::ratio(focused.pixelColor(x, y), against));
            }
        }
        return best;
    };
    EXPECT_GE(standsOut(0, 1, around), 3.0)
        << "the ring's outer band against the bar " << qPrintable(around.name());
    EXPECT_GE(standsOut(2, 4, fill), 3.0)
        << "the ring's inner band against the button " << qPrintable(fill.name());

    // Space switches web search on, as a click does, and a screen reader reads it as switched on.
    QWidget* webSearch = input->findChild<QWidget*>(QStringLiteral("webSearchButton"));
    // The button has to be off at the start, or Space would switch it off and the wait below would
    // prove nothing.
    ASSERT_FALSE(isChecked(webSearch));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("webSearchButton")));
    QTest::keyClick(webSearch, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isChecked(webSearch); }, kHomeRoadWaitMs))
        << "Space did not press";

    // Enter opens the parameters panel, which takes the focus; Escape closes it and gives the focus back.
    QWidget* parameters = input->findChild<QWidget*>(QStringLiteral("parametersButton"));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("parametersButton")));
    QTest::keyClick(parameters, Qt::Key_Return);
    // Set within the wait's condition, which looks the panel up anew on each poll until it exists
    // and is visible.
    ParametersOverlay* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (panel = m_window.findChild<ParametersOverlay*>()) != nullptr && panel->isVisible(); },
        kHomeRoadWaitMs))
        << "Enter did not open the parameters";
    // The panel can be visible before it has taken the focus, and Escape below goes to whatever
    // has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return parameters->window()->focusWidget() != parameters; }));
    expectAnnounced(QStringLiteral("the parameters panel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_window.findChild<ParametersOverlay*>() == nullptr; }, kHomeRoadWaitMs))
        << "Escape left the parameters open";
    // Polled, because the focus may come back a moment after the panel is deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return parameters->hasFocus(); })) << "the focus did not come back";
    EXPECT_EQ(focusFault(true), QString()) << "after closing the parameters";
}

// What the screen reader is told without the focus moving: the text of the notification that appeared
// last in the window, empty while none shows.
QString lastAnnouncement(QWidget* window) {
    const auto* notice = window->findChild<QWidget*>(QStringLiteral("screenReaderAnnouncement"));
    if (notice == nullptr || !notice->isVisible()) {
        return {};
    }
    // Qt's query takes a non-const object although it is only read here, hence the cast.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(notice));
    // This function is called from wait conditions, so the role is checked on each poll that finds
    // a visible notice.
    EXPECT_EQ(read->role(), QAccessible::Notification);
    return read->text(QAccessible::Name);
}

TEST_F(AccessibilityRoadTest, CtrlReturnKeepsTheKeyboardInThePromptAndTheAnswerAFailureAndAToastAreRead) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    QWidget* prompt = input->editor();
    prompt->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([prompt] { return prompt->hasFocus(); }));

    // `bubbleCount` is the total in the chat, not the number added: each question brings two
    // bubbles, so the first call expects 2 and the second 4.
    const auto sendByKeys = [&](const QString& text, int bubbleCount) {
        input->setText(text);
        // The typist is given keys and no widget, so the chord goes to whatever has the keyboard,
        // as a user's would. A lost focus therefore shows up as a missing answer.
        m_typist.chord(Keysym::kControlL, Keysym::kReturn);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<ChatBubble*> shown = bubbles();
                return shown.size() == bubbleCount && !shown.last()->message().isLoading;
            },
            kHomeRoadWaitMs))
            << "no answer to " << text.toStdString();
        EXPECT_EQ(focusFault(false), QString()) << "after sending " << text.toStdString();
        // Compared with the editor itself: a focus on some other valid control would still be
        // wrong after sending.
        EXPECT_EQ(QApplication::focusWidget(), prompt) << "after sending " << text.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(sendByKeys(QStringLiteral("hello"), 2));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lastAnnouncement(&m_window) == u"A short answer"; }, kHomeRoadWaitMs))
        << "announced: " << lastAnnouncement(&m_window).toStdString();
    // The next key typed lands in the prompt.
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    // The input was awaited empty before this key, so the text has to be exactly one letter.
    m_typist.typeLetter('k');
    EXPECT_TRUE(QTest::qWaitFor([input] { return input->text() == u"k"; }, kHomeRoadWaitMs))
        << "the typed key went elsewhere: " << input->text().toStdString();

    // From here on the gateway answers with status 502. A failure also ends in a bubble that is no
    // longer loading, so `sendByKeys` waits for it just as for an answer.
    m_gateway.setCompletionHandler([](const QJsonObject&) {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("error"),
                         QJsonObject{{QStringLiteral("message"), QStringLiteral("Upstream down")}}}},
            502);
    });
    ASSERT_NO_FATAL_FAILURE(sendByKeys(QStringLiteral("again"), 4));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return lastAnnouncement(&m_window).startsWith(u"Error"); }, kHomeRoadWaitMs))
        << "announced: " << lastAnnouncement(&m_window).toStdString();

    // A toast appears as a notification, read by its kind and text; the keyboard stays in the prompt.
    input->setText(QString());
    // Sending an empty input produces the toast, so the text is cleared just before the click.
    clickWidget(input->findChild<QWidget*>(QStringLiteral("sendButton")));
    auto* toast = awaitShown(QStringLiteral("messageToast"));
    ASSERT_NE(toast, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(toast);
    EXPECT_EQ(read->role(), QAccessible::Notification);
    EXPECT_TRUE(read->text(QAccessible::Name).contains(u"Please enter a message"))
        << read->text(QAccessible::Name).toStdString();
    // The click on the send button and the toast together must leave the focus where it was.
    EXPECT_EQ(QApplication::focusWidget(), prompt);
}

// The input bar's tour comes a second after Home shows, when nothing has the keyboard yet; however it
// ends, the keyboard is in the prompt afterwards, so Return and typing work.
class AccessibilityTourRoadTest : public AccessibilityRoadTest {
protected:
    void SetUp() override {
        AccessibilityRoadTest::SetUp();
        // Set after the base's set-up and before `signIn()`, so that the tour comes up; the tests
        // of the base fixture do not wait for one.
        m_tourTakenBefore = false;
    }

    /// Signs in, waits for the tour's first step with the keyboard on its button, presses `endKey` until
    /// the tour is gone, and checks the keyboard is in the prompt.
    void endTourBy(std::uint32_t endKey) {
        ASSERT_NO_FATAL_FAILURE(signIn());
        ASSERT_NO_FATAL_FAILURE(activate());
        // The tour deletes itself when it ends. The QPointer turns null at that moment, and the
        // loop and its conditions rely on this to notice the end.
        QPointer<AIInputTour> tour = awaitShown<AIInputTour>(QStringLiteral("aiInputTour"));
        ASSERT_FALSE(tour.isNull());
        // Tests the pointers first, since this is polled while the tour may disappear and while
        // nothing may have the focus.
        const auto onTourButton = [&] {
            return !tour.isNull() && QApplication::focusWidget() != nullptr &&
                   tour->isAncestorOf(QApplication::focusWidget());
        };
        // Each round waits for the keyboard, notes the step, presses the key once and waits for an
        // effect, so no key falls between two steps. At step 1, for example, the wait ends when
        // `currentStep()` is no longer 1 or the tour is gone. Ten presses are the limit, and a
        // tour still there after them fails the check below.
        for (int press = 0; press < 10 && !tour.isNull(); ++press) {
            ASSERT_TRUE(QTest::qWaitFor(onTourButton, kHomeRoadWaitMs)) << "the tour's step has no keyboard";
            const int step = tour->currentStep();
            m_typist.tap(endKey);
            ASSERT_TRUE(QTest::qWaitFor([&] { return tour.isNull() || tour->currentStep() != step; },
                                        kHomeRoadWaitMs))
                << "the key did not end or move on the tour at step " << step;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return tour.isNull(); }, kHomeRoadWaitMs)) << "the tour stays";
        QWidget* prompt = find<AIInput>(QStringLiteral("aiInput"))->editor();
        // The tour can be gone shortly before the prompt gets the focus, so this is polled; the
        // stricter check follows once it has settled.
        EXPECT_TRUE(QTest::qWaitFor([prompt] { return prompt->hasFocus(); }, kHomeRoadWaitMs))
            << focusFault(false).toStdString();
        EXPECT_EQ(focusFault(false), QString());
    }
};

TEST_F(AccessibilityTourRoadTest, EscapeEndsTheTourWithTheKeyboardInThePrompt) {
    ASSERT_NO_FATAL_FAILURE(endTourBy(Keysym::kEscape));
}

TEST_F(AccessibilityTourRoadTest, FinishEndsTheTourWithTheKeyboardInThePrompt) {
    // Return presses the button that has the keyboard, so this way goes through the tour step by
    // step, where `endTourBy` checks the focus at each one.
    ASSERT_NO_FATAL_FAILURE(endTourBy(Keysym::kReturn));
}

TEST_F(AccessibilityRoadTest, TheEditorItsDrawerAndItsFindBar) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    auto* tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    // Tab 2 is the writing mode, which has the button that opens the editor.
    clickWidget(tabs->tabButton(2));
    clickWidget(awaitShown(QStringLiteral("openEditorButton")));
    QWidget* page = awaitShown(QStringLiteral("fullScreenEditorPage"));
    ASSERT_NE(page, nullptr);
    expectAnnounced(QStringLiteral("the editor"));
    clickWidget(page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
    ASSERT_NE(awaitShown(QStringLiteral("closeBuildingBlocksButton")), nullptr);
    expectAnnounced(QStringLiteral("the building blocks drawer"));
    // Escape closes the drawer, and then the find bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The scrim has to be gone before Ctrl+F is sent, so that the key reaches the editor and not
    // the drawer.
    ASSERT_TRUE(gone(QStringLiteral("buildingBlocksScrim"))) << "Escape left the drawer open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(awaitShown(QStringLiteral("editorFindBar")), nullptr);
    expectAnnounced(QStringLiteral("the find bar"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("editorFindBar"))) << "Escape left the find bar open";
}

TEST_F(AccessibilityRoadTest, ChatHistoryDiscoveryAndAccount) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The history needs a chat to list, and this one makes it through the app itself.
    ASSERT_NO_FATAL_FAILURE(askAndAwaitAnswer(QStringLiteral("hello")));

    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));
    QWidget* item = awaitShown(QStringLiteral("chatHistoryListItem"));
    ASSERT_NE(item, nullptr);
    expectAnnounced(QStringLiteral("Chat History"));
    clickWidget(item);
    ASSERT_NE(awaitShown(QStringLiteral("chatDetailView")), nullptr);
    expectAnnounced(QStringLiteral("a chat's detail"));
    // The back button is looked up inside the detail's own app bar, since other pages may have a
    // button of the same name.
    clickWidget(find(QStringLiteral("chatDetailAppBar"))->findChild<QWidget*>(QStringLiteral("appBarBack")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return location() == QStringLiteral("/chat-history"); }, kHomeRoadWaitMs))
        << location().toStdString();

    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("discovery"), QStringLiteral("/discovery")));
    ASSERT_NE(awaitShown(QStringLiteral("discoveryPage")), nullptr);
    expectAnnounced(QStringLiteral("Discovery"));

    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("account"), QStringLiteral("/account")));
    ASSERT_NE(awaitShown(QStringLiteral("accountContent")), nullptr);
    expectAnnounced(QStringLiteral("Account"));
    clickWidget(find(QStringLiteral("accountSettingsButton")));
    ASSERT_NE(awaitShown(QStringLiteral("settingsSheet")), nullptr);
    expectAnnounced(QStringLiteral("the settings sheet"));
}

// Ben's published recipe post with a comment of his, in the feed Ada opens.
const QString kRecipePostId = QStringLiteral("20000000-0000-4000-8000-000000000001");

// Inserts the post first and then the comment, which refers to it by its id. The prompt has the
// ingredient mark in two places, as %3 stands twice, to go with the two ingredients photo1 and
// hat1. Column names with capitals are in double quotes, because PostgreSQL turns unquoted ones
// into lower case.
void seedRecipePost(LocalAppRoad& road) {
    road.backend().executeSql(
        QStringLiteral(
            "insert into public.community_posts (id, user_id, highlight, image, \"privacyLevel\", published, "
            "mode, \"userPrompt\", \"modelId\", \"modelName\", ingredients) values ('%1', '%2', "
            "'A recipe', 'http://127.0.0.1:9/recipe.png', 'world', true, 'mix', "
            "'a photo of %3 wearing %3', 'google/gemini-2.5-flash-image', 'Gemini 2.5 Flash Image', "
            "'[{\"id\": \"photo1\", \"label\": \"photo\", \"type\": \"image\", \"value\": "
            "\"http://127.0.0.1:9/cat.png\", \"placeholder\": null}, {\"id\": \"hat1\", \"label\": "
            "\"hat\", \"type\": \"text\", \"value\": \"a blue cap\", \"placeholder\": null}]'::jsonb)")
            .arg(kRecipePostId, QLatin1String(LocalBackend::kBenId),
                 QString(QChar(Recipe::kIngredientMark))));
    // The comment gives the sheet and the post's page an entry that the test can wait for.
    road.backend().executeSql(
        QStringLiteral(
            "insert into public.community_comments (post_id, user_id, content) values ('%1', '%2', "
            "'Lovely hat')")
            .arg(kRecipePostId, QLatin1String(LocalBackend::kBenId)));
}

TEST_F(AccessibilityRoadTest, DiscoveryItsGridAPostItsCommentsTheComposerAndTheRecipeScreens) {
    // Seeded before the sign-in, so the post is there when the feed first loads.
    seedRecipePost(m_road);
    // Replaces the single model from `SetUp`; the second one has the id that the seeded post names
    // as its model.
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
         LocalGateway::model(QStringLiteral("google/gemini-2.5-flash-image"),
                             QStringLiteral("Gemini 2.5 Flash Image"), {"text", "image"},
                             {"image", "text"})});
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    app()->mainRouter().router().go(QStringLiteral("/discovery"));
    // Looks the post up anew on each call, because going to other pages and back may build the
    // feed again and leave an old pointer dangling. Hidden items do not count, so null means that
    // the feed does not show the post.
    const auto entry = [this]() -> PostItem* {
        for (PostItem* item : m_window.findChildren<PostItem*>()) {
            if (item->post().id == kRecipePostId && item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry() != nullptr; }, kHomeRoadWaitMs))
        << "no post in Discovery";
    expectAnnounced(QStringLiteral("Discovery's feed"));

    // The comments sheet over the feed.
    clickWidget(entry()->commentsButton());
    CommentsSheet* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = m_window.findChild<CommentsSheet*>()) != nullptr && sheet->isVisible(); },
        kHomeRoadWaitMs));
    // The sheet is visible before its comments have loaded; checking it earlier could pass without
    // having seen one.
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->findChild<QWidget*>(QStringLiteral("commentItem")); },
                                kHomeRoadWaitMs));
    expectAnnounced(QStringLiteral("the comments sheet"));
    ASSERT_NO_FATAL_FAILURE(pressOnFocused(Qt::Key_Escape));
    // The sheet has to be gone before the card under it is clicked, or the click could meet the
    // sheet.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_window.findChild<CommentsSheet*>() == nullptr; }, kHomeRoadWaitMs))
        << "Escape left the comments open";

    // The post's own page with its comments.
    clickWidget(entry()->card());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return location() == QStringLiteral("/discovery/detail/") + kRecipePostId; },
                        kHomeRoadWaitMs));
    QWidget* detail = awaitShown(QStringLiteral("postDetailPage"));
    ASSERT_NE(detail, nullptr);
    // The page loads its comments after it shows, so one is awaited here as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [detail] { return detail->findChild<QWidget*>(QStringLiteral("commentItem")); }, kHomeRoadWaitMs));
    expectAnnounced(QStringLiteral("a post's page"));

    // "Try recipe" opens the blanks; a text blank's value sheet over them.
    app()->mainRouter().router().go(QStringLiteral("/discovery"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry() != nullptr; }, kHomeRoadWaitMs));
    clickWidget(entry()->tryRecipeButton());
    ASSERT_NE(awaitShown(QStringLiteral("recipeFillScreen")), nullptr);
    expectAnnounced(QStringLiteral("the recipe's blanks"));
    // hat1 is the text ingredient of the seeded post, so this blank opens the sheet for a value.
    clickWidget(awaitShown(QStringLiteral("recipeIngredient_hat1")));
    ASSERT_NE(awaitShown(QStringLiteral("recipeValueSheet")), nullptr);
    expectAnnounced(QStringLiteral("a blank's value sheet"));
    ASSERT_NO_FATAL_FAILURE(pressOnFocused(Qt::Key_Escape));
    ASSERT_TRUE(gone(QStringLiteral("recipeValueSheet"))) << "Escape left the value sheet open";

    // The search grid.
    app()->mainRouter().router().go(QStringLiteral("/discovery"));
    clickWidget(awaitShown(QStringLiteral("discoverySearchButton")));
    auto* field = awaitShown<ZunoTextField>(QStringLiteral("discoverySearchField"));
    ASSERT_NE(field, nullptr);
    expectAnnounced(QStringLiteral("Discovery's search"));
    field->setText(QStringLiteral("recipe"));
    // The key goes to the editor inside the field, the widget that takes the typing.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    auto* grid = awaitShown<DiscoveryGridView>(QStringLiteral("discoveryGridView"));
    ASSERT_NE(grid, nullptr);
    // Two signs of the change from feed to grid: no `PostItem` of the post is visible any more,
    // and the grid has at least one cell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry() == nullptr && grid->cellCount() > 0; }, kHomeRoadWaitMs))
        << "no post in the grid";
    expectAnnounced(QStringLiteral("Discovery's grid"));
    // By keys: the grid takes the focus, and Enter opens the post its current cell shows.
    QAbstractScrollArea* cells = grid->grid();
    cells->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([cells] { return cells->hasFocus(); }, kHomeRoadWaitMs));
    // No arrow key comes first, so the grid must have a current cell as soon as it gets the focus.
    ASSERT_NO_FATAL_FAILURE(pressOnFocused(Qt::Key_Return));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return location() == QStringLiteral("/discovery/detail/") + kRecipePostId; },
                        kHomeRoadWaitMs))
        << "Enter on the grid opened no post";

    // The composer.
    app()->mainRouter().router().go(QStringLiteral("/discovery/create"));
    ASSERT_NE(awaitShown(QStringLiteral("createPostPage")), nullptr);
    expectAnnounced(QStringLiteral("the composer"));

    // The sentence, from the Imagine state's recipe button.
    app()->mainRouter().router().go(QStringLiteral("/home"));
    auto* tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    clickWidget(tabs->tabButton(1));
    QWidget* recipeButton = awaitShown(QStringLiteral("makeRecipeButton"));
    ASSERT_NE(recipeButton, nullptr);
    // The button may lie below the visible part of the empty state, so it is scrolled into view
    // before the click.
    find<QScrollArea>(QStringLiteral("emptyStateScroll"))->ensureWidgetVisible(recipeButton);
    clickWidget(recipeButton);
    ASSERT_NE(awaitShown(QStringLiteral("recipeStructureScreen")), nullptr);
    expectAnnounced(QStringLiteral("the recipe's sentence"));
}

TEST_F(AccessibilityRoadTest, AccountsSheetsAndTheOverlayPanel) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(activate());
    // Home stays built while Account changes the language.
    const QPointer<CustomTabBar> tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    // Held in a QPointer, so that a rebuilt Home shows later as a null pointer and not as a
    // dangling one.
    ASSERT_NE(tabs, nullptr);
    app()->mainRouter().router().go(QStringLiteral("/account"));
    ASSERT_NE(awaitShown(QStringLiteral("accountContent")), nullptr);
    clickWidget(awaitShown(QStringLiteral("aboutMeEditButton")));
    ASSERT_NE(awaitShown(QStringLiteral("editProfileSheet")), nullptr);
    expectAnnounced(QStringLiteral("the profile sheet"));
    ASSERT_NO_FATAL_FAILURE(pressOnFocused(Qt::Key_Escape));
    ASSERT_TRUE(gone(QStringLiteral("editProfileSheet"))) << "Escape left the profile sheet open";

    clickWidget(awaitShown(QStringLiteral("accountSettingsButton")));
    clickWidget(awaitShown(QStringLiteral("settingsLanguageRow")));
    ASSERT_NE(awaitShown(QStringLiteral("languageSheet")), nullptr);
    expectAnnounced(QStringLiteral("the language sheet"));
    // In another language the names are that language's.
    clickWidget(awaitShown(QStringLiteral("languageRow_de")));
    // Choosing a language closes the language sheet by itself. The settings sheet under it stays,
    // and the Escape that follows is meant for that one.
    ASSERT_TRUE(gone(QStringLiteral("languageSheet")));
    ASSERT_NO_FATAL_FAILURE(pressOnFocused(Qt::Key_Escape));
    ASSERT_TRUE(gone(QStringLiteral("settingsSheet"))) << "Escape left the settings open";
    app()->mainRouter().router().go(QStringLiteral("/home"));
    ASSERT_NE(awaitShown(QStringLiteral("aiInput")), nullptr);
    // Reads the name from the visible widget only. It has no check for a missing one, so Home must
    // be showing first, which the wait above ensures.
    const auto nameOf = [this](const char* control) {
        return QAccessible::queryAccessibleInterface(shownNamed(QString::fromLatin1(control)))
            ->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf("sidebarMenuButton"), QStringLiteral("Menü"));
    EXPECT_EQ(nameOf("sendButton"), QStringLiteral("Senden"));
    ASSERT_TRUE(tabs) << "Home was built again";
    const QStringList german{QStringLiteral("Fragen"), QStringLiteral("Gestalten"),
                             QStringLiteral("Schreiben")};
    // The labels and the accessible names are checked apart: a tab could show the new word and
    // still be announced by the old one.
    EXPECT_EQ(tabs->labels(), german);
    for (int index = 0; index < german.size(); ++index) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tabs->tabButton(index))->text(QAccessible::Name),
                  german.at(index));
    }
    expectAnnounced(QStringLiteral("Home in German"));

    // The overlay panel holds the same view, in the host's own window.
    QPointer<QWidget> input = find(QStringLiteral("aiInput"));
    // `input` was found in the main window, and the wait below follows that same object into
    // another one, so it passes only if the view itself moves. Were it deleted instead, the
    // QPointer would turn null and the wait would fail.
    QCoro::waitFor(OverlayManagerService::instance().showOverlay());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input && input->window() != &m_window && input->isVisible(); },
                                kHomeRoadWaitMs))
        << "the overlay panel did not show";
    expectAnnounced(QStringLiteral("the overlay panel"));
    // Awaited to its end, so the panel is closed before the fixture is torn down.
    QCoro::waitFor(OverlayManagerService::instance().hideOverlay());
}

}  // namespace
