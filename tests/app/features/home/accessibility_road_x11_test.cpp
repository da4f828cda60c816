// What a screen reader finds on the real App's screens, signed in against the local backend and gateway
// on a real X server: every control a user presses, toggles, chooses or types into reaches it with a role
// and a name, on every main screen and over every dialog the road opens.

#include "app/features/home/home_road_fixture.h"

#include "features/home/widgets/parameters_overlay.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "shared/widgets/custom_tab_bar.h"

#include "support/accessible_tree.h"

#include <QAccessible>
#include <QListView>
#include <QScrollArea>

namespace {

class AccessibilityRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("accessibility_road_");
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
        m_gateway.setCompletionHandler([](const QJsonObject& body) {
            return ScriptedReply::json(
                LocalGateway::completion(QStringLiteral("A short answer"), body.value(u"model").toString()));
        });
        m_road.backend().executeSql(
            QStringLiteral("insert into public.prompts (act, prompt, created_at) values "
                           "('Poet', 'I want you to act as a poet.', now())"));
    }

    /// Fails with every control of the shown windows that a screen reader could not announce.
    void expectAnnounced(const QString& screen) {
        settleEvents();
        const QStringList faults = unannouncedControls();
        EXPECT_TRUE(faults.isEmpty())
            << screen.toStdString() << ":\n  " << faults.join(u"\n  ").toStdString();
    }

    template <typename W = QWidget>
    W* awaitShown(const QString& name) {
        W* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = find<W>(name);
                return shown != nullptr && shown->isVisible();
            },
            kHomeRoadWaitMs))
            << name.toStdString() << " never showed";
        return shown;
    }

    bool gone(const QString& name) {
        return QTest::qWaitFor(
            [&] {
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
                const QList<ChatBubble*> shown = bubbles();
                return shown.size() == 2 && !shown.last()->message().isLoading;
            },
            kHomeRoadWaitMs))
            << "no answer";
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    }

    void openTab(const QString& tab, const QString& path) {
        clickWidget(find(QStringLiteral("sidebarMenuButton")));
        QWidget* entry = awaitShown(QStringLiteral("webNavigationElement_") + tab);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [this, entry] {
                return m_window.rect().contains(QRect(entry->mapTo(&m_window, QPoint(0, 0)), entry->size()));
            },
            kHomeRoadWaitMs))
            << "the sidebar does not slide in";
        expectAnnounced(QStringLiteral("the sidebar"));
        clickWidget(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == path; }, kHomeRoadWaitMs))
            << location().toStdString();
    }
};

TEST_F(AccessibilityRoadTest, HomeInItsThreeModesAChatAndTheSheetsOverThem) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    expectAnnounced(QStringLiteral("sign-in"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    expectAnnounced(QStringLiteral("Ask"));
    for (int mode : {1, 2}) {
        clickWidget(tabs->tabButton(mode));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->selectedIndex() == mode; }, kHomeRoadWaitMs));
        expectAnnounced(tabs->labels().at(mode));
    }
    // A text tool's dialog over Write, closed by Escape.
    clickWidget(awaitShown(QStringLiteral("humanCheckTool")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_window.findChild<TextToolDialog*>() != nullptr; }, kHomeRoadWaitMs));
    expectAnnounced(QStringLiteral("a text tool"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_window.findChild<TextToolDialog*>() == nullptr; }, kHomeRoadWaitMs))
        << "Escape left the text tool open";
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
    clickWidget(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_NE(awaitShown(QStringLiteral("promptDetailDialog")), nullptr);
    expectAnnounced(QStringLiteral("a prompt's detail"));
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
    ASSERT_TRUE(QTest::qWaitFor([models] { return models->model()->rowCount() == 1; }, kHomeRoadWaitMs));
    expectAnnounced(QStringLiteral("the model sheet"));
}

// The focus's way around Home from the prompt, by Tab: the objectNames of the focused widgets, the prompt
// last; `backwards` goes by Shift+Tab.
QStringList focusCycleFrom(QWidget* prompt, bool backwards) {
    QStringList visited;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            break;
        }
        visited.append(focused->objectName());
        if (focused == prompt) {
            break;
        }
    }
    return visited;
}

bool isChecked(QWidget* control) {
    return QAccessible::queryAccessibleInterface(control)->state().checked;
}

TEST_F(AccessibilityRoadTest, TabReachesTheInputBarSpacePressesAndEscapeClosesItsPanel) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    QWidget* prompt = input->editor();
    prompt->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([prompt] { return prompt->hasFocus(); }));

    // Every control of the input bar, the mode tabs and the sidebar's menu are on the way, which goes
    // back the same way by Shift+Tab.
    const QStringList forwards = focusCycleFrom(prompt, false);
    ASSERT_EQ(forwards.value(forwards.size() - 1), QStringLiteral("promptEdit"))
        << forwards.join(u' ').toStdString();
    for (const char* control : {"sidebarMenuButton", "tabButton0", "tabButton1", "tabButton2", "modelButton",
                                "webSearchButton", "attachButton", "parametersButton", "aiActionsButton",
                                "clearInputButton", "expandInputButton", "sendButton"}) {
        EXPECT_TRUE(forwards.contains(QString::fromLatin1(control)))
            << control << " is not on the way: " << forwards.join(u' ').toStdString();
    }
    QStringList backwards = focusCycleFrom(prompt, true);
    ASSERT_FALSE(backwards.isEmpty());
    backwards.removeLast();
    std::reverse(backwards.begin(), backwards.end());
    QStringList forwardsBeforePrompt = forwards;
    forwardsBeforePrompt.removeLast();
    EXPECT_EQ(backwards, forwardsBeforePrompt);

    // The model button reached by Tab wears a ring that a click does not give it.
    const auto tabTo = [&](const QString& name) {
        for (int step = 0; step < 80 && QApplication::focusWidget()->objectName() != name; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
        settleEvents();
    };
    QWidget* model = input->findChild<QWidget*>(QStringLiteral("modelButton"));
    const QImage unfocused = model->grab().toImage();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("modelButton")));
    EXPECT_NE(model->grab().toImage(), unfocused) << "no focus ring on the model button";
    snap(QStringLiteral("model_button_focused"));

    // Space switches web search on, as a click does, and a screen reader reads it as switched on.
    QWidget* webSearch = input->findChild<QWidget*>(QStringLiteral("webSearchButton"));
    ASSERT_FALSE(isChecked(webSearch));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("webSearchButton")));
    QTest::keyClick(webSearch, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isChecked(webSearch); }, kHomeRoadWaitMs))
        << "Space did not press";

    // Enter opens the parameters panel, which takes the focus; Escape closes it and gives the focus back.
    QWidget* parameters = input->findChild<QWidget*>(QStringLiteral("parametersButton"));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("parametersButton")));
    QTest::keyClick(parameters, Qt::Key_Return);
    ParametersOverlay* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (panel = m_window.findChild<ParametersOverlay*>()) != nullptr && panel->isVisible(); },
        kHomeRoadWaitMs))
        << "Enter did not open the parameters";
    ASSERT_TRUE(QTest::qWaitFor([&] { return parameters->window()->focusWidget() != parameters; }));
    expectAnnounced(QStringLiteral("the parameters panel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_window.findChild<ParametersOverlay*>() == nullptr; }, kHomeRoadWaitMs))
        << "Escape left the parameters open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return parameters->hasFocus(); })) << "the focus did not come back";
}

TEST_F(AccessibilityRoadTest, TheEditorItsDrawerAndItsFindBar) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* tabs = awaitShown<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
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
    ASSERT_TRUE(gone(QStringLiteral("buildingBlocksScrim"))) << "Escape left the drawer open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(awaitShown(QStringLiteral("editorFindBar")), nullptr);
    expectAnnounced(QStringLiteral("the find bar"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("editorFindBar"))) << "Escape left the find bar open";
}

TEST_F(AccessibilityRoadTest, ChatHistoryDiscoveryAndAccount) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(askAndAwaitAnswer(QStringLiteral("hello")));

    ASSERT_NO_FATAL_FAILURE(openTab(QStringLiteral("chatHistory"), QStringLiteral("/chat-history")));
    QWidget* item = awaitShown(QStringLiteral("chatHistoryListItem"));
    ASSERT_NE(item, nullptr);
    expectAnnounced(QStringLiteral("Chat History"));
    clickWidget(item);
    ASSERT_NE(awaitShown(QStringLiteral("chatDetailView")), nullptr);
    expectAnnounced(QStringLiteral("a chat's detail"));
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

}  // namespace
