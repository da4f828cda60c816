// The editor's road through the real App on the X server: from the Write chat's editor button to /editor,
// a text tool run on the selection against the local gateway, the drawer, and back after the leave
// question.

#include "app/features/home/home_road_fixture.h"

#include "features/editor/pages/full_screen_editor_page.h"
#include "features/editor/widgets/building_blocks_sidebar.h"
#include "features/editor/widgets/editor_text_edit.h"
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/custom_tab_bar.h"

#include <QToolButton>

namespace {

const QString kEditorRoadAnswer = QStringLiteral("A sharper sentence.");

using EditorRoadTest = HomeRoadFixture;

TEST_F(EditorRoadTest, FromTheWriteChatToTheEditorAndBack) {
    m_gateway.setModels(
        {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini"))});
    m_gateway.setCompletionHandler([](const QJsonObject& body) {
        return ScriptedReply::json(
            LocalGateway::completion(kEditorRoadAnswer, body.value(u"model").toString()));
    });
    m_snapPrefix = QStringLiteral("editor_road_");
    Dialogs::clearHistory();
    signIn();

    auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    clickWidget(tabs->tabButton(2));
    QWidget* button = find(QStringLiteral("openEditorButton"));
    ASSERT_TRUE(QTest::qWaitFor([button] { return button->isVisible(); }, kHomeRoadWaitMs));
    EXPECT_TRUE(button->isEnabled());
    clickWidget(button);
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/editor"); }, kHomeRoadWaitMs))
        << location().toStdString();
    auto* page = find<FullScreenEditorPage>(QStringLiteral("fullScreenEditorPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->isVisible(); }, kHomeRoadWaitMs));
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
    Dialogs::setNextAnswer(QStringLiteral("discard"));
    clickWidget(page->findChild<QWidget*>(QStringLiteral("appBarBack")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
        << location().toStdString();
    ASSERT_FALSE(Dialogs::history().isEmpty());
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Discard your text?"));
    Dialogs::clearHistory();
}

}  // namespace
