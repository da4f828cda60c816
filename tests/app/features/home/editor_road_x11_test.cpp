// The editor's road through the real App on the X server: from the Write chat's editor button to /editor,
// a text tool run on the selection against the local gateway, the drawer, and back after the leave
// question.

#include "app/features/home/home_road_fixture.h"

#include "features/editor/pages/full_screen_editor_page.h"
#include "features/editor/widgets/building_blocks_sidebar.h"
#include "features/editor/widgets/editor_find_bar.h"
#include "features/editor/widgets/editor_text_edit.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/custom_tab_bar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

const QString kEditorRoadAnswer = QStringLiteral("A sharper sentence.");

class EditorRoadTest : public HomeRoadFixture {
protected:
    /// Signs in against a gateway that answers every text tool with kEditorRoadAnswer.
    void signInWithAnswers() {
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
        m_gateway.setCompletionHandler([](const QJsonObject& body) {
            return ScriptedReply::json(
                LocalGateway::completion(kEditorRoadAnswer, body.value(u"model").toString()));
        });
        m_snapPrefix = QStringLiteral("editor_road_");
        Dialogs::clearHistory();
        signIn();
    }

    /// From /home, the Write chat's editor button to a shown /editor; the page, or null when it never shows.
    FullScreenEditorPage* openEditor() {
        auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
        if (tabs == nullptr) {
            ADD_FAILURE() << "no mode tabs";
            return nullptr;
        }
        clickWidget(tabs->tabButton(2));
        QWidget* button = find(QStringLiteral("openEditorButton"));
        if (!QTest::qWaitFor([button] { return button->isVisible(); }, kHomeRoadWaitMs)) {
            ADD_FAILURE() << "the editor button never showed";
            return nullptr;
        }
        EXPECT_TRUE(button->isEnabled());
        clickWidget(button);
        auto* page = find<FullScreenEditorPage>(QStringLiteral("fullScreenEditorPage"));
        if (!QTest::qWaitFor(
                [&] {
                    page = find<FullScreenEditorPage>(QStringLiteral("fullScreenEditorPage"));
                    return location() == QStringLiteral("/editor") && page != nullptr && page->isVisible();
                },
                kHomeRoadWaitMs)) {
            ADD_FAILURE() << "the editor never showed, at " << location().toStdString();
            return nullptr;
        }
        return page;
    }

    xcb_window_t appWindow() const { return static_cast<xcb_window_t>(m_window.winId()); }

    /// Signs in, opens the editor and brings the window to the front with the X server's focus, so that
    /// its pointer and keys reach the page; the page, or null.
    FullScreenEditorPage* openEditorInFront() {
        signInWithAnswers();
        FullScreenEditorPage* page = openEditor();
        if (page == nullptr) {
            return nullptr;
        }
        requestX11Activation(appWindow());
        if (!QTest::qWaitFor([this] { return m_typist.inputFocus() == appWindow(); }, kHomeRoadWaitMs)) {
            ADD_FAILURE() << "the window never had the X focus";
            return nullptr;
        }
        return page;
    }

    /// Back from the editor, its text discarded; waits for /home.
    void leaveEditor(FullScreenEditorPage* page) {
        Dialogs::setNextAnswer(QStringLiteral("discard"));
        clickWidget(page->findChild<QWidget*>(QStringLiteral("appBarBack")));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
            << location().toStdString();
    }
};

TEST_F(EditorRoadTest, FromTheWriteChatToTheEditorAndBack) {
    signInWithAnswers();
    FullScreenEditorPage* page = openEditor();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("0 words • 1 chars"));
    EXPECT_EQ(page->width(), app()->width()) << "over the whole window, not inside the tab";

    page->editor()->setFocus();
    page->editor()->insertPlainText(QStringLiteral("A blunt sentence."));
    page->editor()->selectAll();
    settleEvents();
    snap(QStringLiteral("selected"));
    clickWidget(page->toolbar()->findChild<QToolButton*>(QStringLiteral("improveItem")));
    TextToolDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = m_window.findChild<TextToolDialog*>()) != nullptr; },
                                kHomeRoadWaitMs));
    clickWidget(dialog->runButton());
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->useThisButton()->isVisible(); }, kHomeRoadWaitMs));
    clickWidget(dialog->useThisButton());
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->editor()->toPlainText() == kEditorRoadAnswer; },
                                kHomeRoadWaitMs))
        << page->editor()->toPlainText().toStdString();
    EXPECT_EQ(page->countLabel()->text(), QStringLiteral("3 words • 20 chars"));

    // The root app's one holder of blocks fills the drawer.
    clickWidget(page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->isDrawerOpen(); }, kHomeRoadWaitMs));
    EXPECT_NE(page->sidebar()->findChild<QWidget*>(QStringLiteral("noSavedBlocksText")), nullptr);
    snap(QStringLiteral("drawer"));
    clickWidget(page->sidebar()->findChild<QWidget*>(QStringLiteral("closeBuildingBlocksButton")));

    // Back: the text would be lost, so the page asks; discarding leaves for the chat.
    ASSERT_NO_FATAL_FAILURE(leaveEditor(page));
    ASSERT_FALSE(Dialogs::history().isEmpty());
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Discard your text?"));
    Dialogs::clearHistory();
}

// What once left the document without the keyboard (every press in it put the X server's focus on nothing)
// came after the find bar, the drawer and the text tools: after each way of closing them, a press in the
// document by the X server's pointer keeps the X focus on the window and the next key typed lands there.
TEST_F(EditorRoadTest, TheDocumentKeepsTheKeyboardAfterEveryPanelAndToolClosesAndAfterReopening) {
    FullScreenEditorPage* page = openEditorInFront();
    ASSERT_NE(page, nullptr);
    const xcb_window_t window = appWindow();
    page->editor()->setFocus();
    page->editor()->insertPlainText(QStringLiteral("The quick fox.\nThe lazy dog."));
    settleEvents();

    // A press below the text, where the pointer puts the caret at its end, and a letter typed there.
    const auto keepsTheKeyboard = [&](const std::string& after) {
        QWidget* viewport = page->editor()->viewport();
        ASSERT_NO_FATAL_FAILURE(
            pointerClick(viewport, QPoint(viewport->width() / 2, viewport->height() - 20)))
            << after;
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_typist.inputFocus() == window; }, kHomeRoadWaitMs))
            << "after " << after << " the press put the X focus on window " << m_typist.inputFocus()
            << " instead of the App's " << window;
        // No window of the App's own but the main one is there to hold or take the X focus: no dialog in
        // a window of its own, no modal window left behind, no native child window.
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr) << after;
        EXPECT_EQ(QGuiApplication::focusWindow(), m_window.windowHandle()) << after;
        for (const QWindow* other : QGuiApplication::allWindows()) {
            if (other != m_window.windowHandle() && other->type() != Qt::ForeignWindow) {
                EXPECT_TRUE(other->isTopLevel() && !other->isVisible())
                    << "after " << after << " window " << other->winId() << " ("
                    << other->objectName().toStdString() << ") is "
                    << (other->isTopLevel() ? "shown" : "a native child");
            }
        }
        const QString before = page->editor()->toPlainText();
        m_typist.typeLetter('k');
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return page->editor()->toPlainText() == before + u'k'; }, kHomeRoadWaitMs))
            << "after " << after
            << " the key went elsewhere: " << page->editor()->toPlainText().toStdString();
        EXPECT_TRUE(page->editor()->hasFocus()) << after;
    };
    ASSERT_NO_FATAL_FAILURE(keepsTheKeyboard("opening the editor"));
    // A letter typed with no press in the document first: the toolbar's items and what they open leave
    // the keyboard there.
    const auto typesIntoTheDocument = [&](const std::string& after) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->editor()->hasFocus(); }, kHomeRoadWaitMs))
            << "after " << after << " the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("nothing"));
        const QString before = page->editor()->toPlainText();
        m_typist.typeLetter('j');
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->editor()->toPlainText().size() == before.size() + 1; },
                                    kHomeRoadWaitMs))
            << "after " << after << " the key went elsewhere";
    };

    const auto typeWord = [this](const char* word) {
        for (const char* letter = word; *letter != 0; ++letter) {
            m_typist.typeLetter(*letter);
        }
    };
    const auto waitUntil = [](auto condition, const char* what) {
        ASSERT_TRUE(QTest::qWaitFor(condition, kHomeRoadWaitMs)) << what;
    };
    EditorFindBar* findBar = page->findBar();
    const auto findAndReplace = [&] {
        m_typist.chord(Keysym::kControlL, 'h');
        waitUntil(
            [&] {
                return findBar->isVisible() &&
                       findBar->findChild<QWidget*>(QStringLiteral("findField"))->hasFocus();
            },
            "the find bar never took the keyboard");
        typeWord("lazy");
        m_typist.tap(Keysym::kReturn);
        pointerClick(findBar->findChild<QWidget*>(QStringLiteral("replaceField")));
        typeWord("calm");
        pointerClick(findBar->findChild<QWidget*>(QStringLiteral("replaceButton")));
        waitUntil([&] { return page->editor()->toPlainText().contains(u"calm"); }, "nothing was replaced");
    };
    const auto openDrawer = [&] {
        pointerClick(page->findChild<QWidget*>(QStringLiteral("openBuildingBlocksButton")));
        waitUntil([&] { return page->isDrawerOpen(); }, "the drawer never opened");
    };
    // A text tool on the first word, run against the local gateway until its result can be used.
    const auto runTool = [&](const char* item) -> TextToolDialog* {
        QTextCursor word(page->editor()->document());
        word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        page->editor()->setTextCursor(word);
        settleEvents();
        pointerClick(page->toolbar()->findChild<QToolButton*>(QString::fromLatin1(item)));
        TextToolDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = m_window.findChild<TextToolDialog*>()) != nullptr; },
                             kHomeRoadWaitMs)) {
            ADD_FAILURE() << item << " opened no dialog";
            return nullptr;
        }
        pointerClick(dialog->runButton());
        if (!QTest::qWaitFor([dialog] { return dialog->useThisButton()->isVisible(); }, kHomeRoadWaitMs)) {
            ADD_FAILURE() << item << " never had a result";
        }
        return dialog;
    };
    // A press that closes what it lands on, so its release goes to what lies beneath.
    const auto pressAndRelease = [this](QWidget* widget, QPoint at) {
        PointerTarget target;
        movePointerOnto(
            m_typist, [guard = QPointer<QWidget>(widget)] { return guard.data(); }, target, at);
        m_typist.leftButton(true);
        m_typist.leftButton(false);
    };
    const auto toolGone = [this] {
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<TextToolDialog*>() == nullptr; },
                                    kHomeRoadWaitMs))
            << "the tool's dialog stays";
    };

    const auto useThis = [&](const char* item, const std::string& step) {
        if (TextToolDialog* dialog = runTool(item)) {
            pointerClick(dialog->useThisButton());
            toolGone();
            typesIntoTheDocument(step);
        }
    };
    struct Step {
        std::string name;
        std::function<void()> run;
    };
    const std::vector<Step> steps{
        {"bold pressed and typed in",
         [&] {
             pointerClick(page->toolbar()->findChild<QToolButton*>(QStringLiteral("boldItem")));
             typesIntoTheDocument("pressing bold");
         }},
        {"a round trip through the overlay panel",
         [&] {
             m_road.delegate().showOverlay(true);
             waitUntil([&] { return page->window() != &m_window && page->isVisible(); },
                       "the panel never took the App's view");
             m_road.delegate().showNormalWindow();
             waitUntil([&] { return page->window() == &m_window && m_typist.inputFocus() == window; },
                       "the main window never took the view and the keys back");
         }},
        {"find and replace closed by Escape",
         [&] {
             findAndReplace();
             m_typist.tap(Keysym::kEscape);
             waitUntil([&] { return !findBar->isVisible(); }, "Escape left the find bar open");
         }},
        {"the find bar closed by its button",
         [&] {
             m_typist.chord(Keysym::kControlL, 'f');
             waitUntil([&] { return findBar->isVisible(); }, "the find bar never opened");
             typeWord("fox");
             pointerClick(findBar->findChild<QWidget*>(QStringLiteral("closeFindButton")));
             waitUntil([&] { return !findBar->isVisible(); }, "the find bar stays");
         }},
        {"the drawer closed by its button",
         [&] {
             openDrawer();
             pointerClick(page->sidebar()->findChild<QWidget*>(QStringLiteral("closeBuildingBlocksButton")));
             waitUntil([&] { return !page->isDrawerOpen(); }, "the drawer stays");
         }},
        {"the drawer closed by Escape",
         [&] {
             openDrawer();
             m_typist.tap(Keysym::kEscape);
             waitUntil([&] { return !page->isDrawerOpen(); }, "Escape left the drawer open");
         }},
        {"the drawer closed by a press beside it",
         [&] {
             openDrawer();
             QWidget* scrim = page->findChild<QWidget*>(QStringLiteral("buildingBlocksScrim"));
             pressAndRelease(scrim, QPoint(20, scrim->height() / 2));
             waitUntil([&] { return !page->isDrawerOpen(); }, "the press left the drawer open");
         }},
        {"Improve and Use This", [&] { useThis("improveItem", "Improve and Use This"); }},
        {"Summarize and Use This", [&] { useThis("summarizeItem", "Summarize and Use This"); }},
        {"Shorten and Use This", [&] { useThis("shortenItem", "Shorten and Use This"); }},
        {"a result closed by Escape",
         [&] {
             if (runTool("improveItem") != nullptr) {
                 m_typist.tap(Keysym::kEscape);
                 toolGone();
             }
         }},
        {"a result closed by its close button",
         [&] {
             if (TextToolDialog* dialog = runTool("summarizeItem")) {
                 pointerClick(dialog->findChild<QWidget*>(QStringLiteral("textToolCloseButton")));
                 toolGone();
             }
         }},
        {"a result closed by a press beside its card",
         [&] {
             if (TextToolDialog* dialog = runTool("shortenItem")) {
                 pressAndRelease(dialog, QPoint(10, 10));
                 toolGone();
             }
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(step.run());
        ASSERT_NO_FATAL_FAILURE(keepsTheKeyboard(step.name));
    }

    // Leaving the editor and coming back gives a fresh page that takes the keyboard as well.
    ASSERT_NO_FATAL_FAILURE(leaveEditor(page));
    page = openEditor();
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(keepsTheKeyboard("leaving and reopening the editor"));
    Dialogs::clearHistory();
}

// A post's link that arrives while a text tool's result waits puts the post's page above the editor and the
// tool: nothing of the tool stays over the post, a press where "Use This" was lands on the post and leaves
// the editor's text be, and back from the post the tool is over the editor again with its result and the
// keyboard, and "Use This" puts the result into the editor, which then takes the keys again.
TEST_F(EditorRoadTest, APostsLinkGoesAboveAnOpenTextToolWhichComesBackWithTheEditor) {
    FullScreenEditorPage* page = openEditorInFront();
    ASSERT_NE(page, nullptr);
    const xcb_window_t window = appWindow();
    const QString written = QStringLiteral("A blunt sentence.");
    page->editor()->setFocus();
    page->editor()->insertPlainText(written);
    page->editor()->selectAll();
    settleEvents();
    pointerClick(page->toolbar()->findChild<QToolButton*>(QStringLiteral("improveItem")));
    QPointer<TextToolDialog> dialog;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = m_window.findChild<TextToolDialog*>()) != nullptr; },
                                kHomeRoadWaitMs));
    pointerClick(dialog->runButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->useThisButton()->isVisible(); }, kHomeRoadWaitMs));
    const QPoint useThisAt =
        dialog->useThisButton()->mapTo(&m_window, dialog->useThisButton()->rect().center());

    // A second start hands the link over, as the desktop does when a shared post's link is opened.
    const QString detail = QStringLiteral("/discovery/detail/abc");
    const SingleInstance secondStart(m_road.instanceName());
    ASSERT_TRUE(secondStart.forwardToRunning({QStringLiteral("com.halvora://community/post/abc")}));
    QWidget* post = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            post = find(QStringLiteral("postDetailPage"));
            return location() == detail && post != nullptr && post->isVisible();
        },
        kHomeRoadWaitMs))
        << location().toStdString();
    ASSERT_FALSE(dialog.isNull()) << "the tool closed, and its result with it";
    EXPECT_FALSE(dialog->isVisible()) << "the tool stays over the post's page, acting on the hidden editor";
    snap(QStringLiteral("link_over_tool"));
    ASSERT_FALSE(dialog->isVisible());
    pointerClick(post, post->mapFrom(&m_window, useThisAt));
    settleEvents();
    EXPECT_EQ(location(), detail);
    EXPECT_EQ(page->editor()->toPlainText(), written) << "a press on the post's page changed the editor";

    pointerClick([this] {
        QWidget* shown = find(QStringLiteral("postDetailPage"));
        return shown ? shown->findChild<QWidget*>(QStringLiteral("appBarBack")) : nullptr;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QWidget* focused = QApplication::focusWidget();
            return location() == QStringLiteral("/editor") && dialog && dialog->isVisible() &&
                   focused != nullptr && (focused == dialog || dialog->isAncestorOf(focused));
        },
        kHomeRoadWaitMs))
        << "back at " << location().toStdString() << ", the tool "
        << (dialog ? (dialog->isVisible() ? "shows without the keyboard" : "stays hidden") : "is gone");
    EXPECT_EQ(dialog->field()->text(), kEditorRoadAnswer);
    pointerClick(dialog->useThisButton());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->editor()->toPlainText() == kEditorRoadAnswer; }, kHomeRoadWaitMs))
        << page->editor()->toPlainText().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return dialog.isNull() && page->editor()->hasFocus(); }, kHomeRoadWaitMs))
        << "the keyboard did not come back to the editor but to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    m_typist.typeLetter('k');
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->editor()->toPlainText() == kEditorRoadAnswer + u'k'; },
                                kHomeRoadWaitMs))
        << page->editor()->toPlainText().toStdString();
    EXPECT_EQ(m_typist.inputFocus(), window);
    Dialogs::clearHistory();
}

}  // namespace
