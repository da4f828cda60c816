// The quick-actions sheet over the real engine: what it shows per mode, the battle toggle with its
// one-time tutorial, the system-message switch, and the saved-snippet selector's union with the chat's
// selection.

#include "features/home/widgets/ai_actions_bottom_sheet.h"
#include "features/home/widgets/adaptive_dialog.h"
#include "features/home/widgets/models/side_by_side_model_selector.h"
#include "features/home/widgets/saved_messages_selector.h"
#include "features/home/widgets/voting_tutorial_dialog.h"

#include "core/errors/detached_task.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/multiplatform_page.h"
#include "start/router/zuno_router.h"
#include "support/accessible_tree.h"
#include "support/qt_warnings.h"

#include "input_bar_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>

namespace {

using input_bar_test::pressWidget;

// These tests drive the sheet the way a user does and then compare two sides: the widgets it shows
// and the state the cubit holds. open() starts the sheet from context, child() finds a part of it
// by object name, pressWidget() clicks that part, and the checks read the cubit's state or the
// widget again. Lookups go through the harness root each time, so a sheet opened later in the same
// test is found without keeping a pointer. A test that needs another starting point sets context
// before it calls open().
class AIActionsBottomSheetTest : public InputBarFixture {
protected:
    // The root is shown before a test can open the sheet, because Qt reports a widget as visible
    // only while its ancestors are visible too; without this sheetOpen() would stay false.
    AIActionsBottomSheetTest() {
        context = harness.add(new QWidget);
        harness.root->show();
        KitHarness::settle();
    }

    // The task from show() is detached and not awaited, so the test can go on and press things
    // while the sheet is up. settleEvents() runs the pending events before the lookup. The result
    // is null if no sheet appeared.
    AIActionsBottomSheet* open() {
        detach(AIActionsBottomSheet::show(context, cubit, clock));
        settleEvents();
        return sheet();
    }
    AIActionsBottomSheet* sheet() const { return harness.root->findChild<AIActionsBottomSheet*>(); }
    // findChild() also returns hidden widgets, so finding a sheet does not yet mean it is open; a
    // closed one may still sit in the tree. Both no sheet and a hidden sheet count as closed.
    bool sheetOpen() const {
        const auto* open = sheet();
        return open && open->isVisible();
    }
    // Null if there is no sheet or no widget of that object name in it; most callers use the
    // result directly, so the sheet has to be open or at least still in the tree.
    QWidget* child(const char* name) const {
        return sheet() ? sheet()->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    }
    // The cast is unchecked: the name must belong to an existing QAbstractButton inside the sheet.
    bool switchOn(const char* name) const { return static_cast<QAbstractButton*>(child(name))->isChecked(); }
    // Reads the first label found below the card, which carries the caption "Battle" or "Battle
    // ON".
    QString battleLabel() const { return child("battleCard")->findChild<QLabel*>()->text(); }

    QWidget* context = nullptr;
};

TEST_F(AIActionsBottomSheetTest, ImagineModeHidesTheComparisonCardsAndWebSearchAtOnce) {
    open();
    ASSERT_TRUE(sheetOpen());
    EXPECT_TRUE(child("aiActionsComparisonCards")->isVisible());
    EXPECT_TRUE(child("webSearchRow")->isVisible());
    harness.snap(QStringLiteral("ai_actions_sheet_ask"));

    cubit->switchToChatMode(ChatMode::imagine);
    ASSERT_EQ(cubit->state().chatMode, ChatMode::imagine);
    settleEvents();
    // child() must still find both widgets here for isVisible() to be asked, so the mode change
    // hides them and does not remove them.
    EXPECT_FALSE(child("aiActionsComparisonCards")->isVisible());
    EXPECT_FALSE(child("webSearchRow")->isVisible());
    // This row guards the two checks above: had the whole sheet closed, they would pass as well.
    EXPECT_TRUE(child("enhancementRow")->isVisible());
    harness.snap(QStringLiteral("ai_actions_sheet_imagine"));

    cubit->switchToChatMode(ChatMode::ask);
    settleEvents();
    EXPECT_TRUE(child("aiActionsComparisonCards")->isVisible());
}

// Each switch is checked on both sides, the flag in the engine and the checked look of the button,
// since one could change without the other. A single press has to give true, so both flags must
// start off.
TEST_F(AIActionsBottomSheetTest, SwitchesShowAndFlipTheEnginesFlagsAndKeepTheSheetOpen) {
    open();
    pressWidget(child("enhancementSwitch"));
    EXPECT_TRUE(cubit->state().isEnhancementEnabled);
    EXPECT_TRUE(switchOn("enhancementSwitch"));
    pressWidget(child("webSearchSwitch"));
    EXPECT_TRUE(cubit->state().isWebSearchEnabled);
    EXPECT_TRUE(switchOn("webSearchSwitch"));
    EXPECT_TRUE(sheetOpen());
    pressWidget(child("aiActionsCloseButton"));
    EXPECT_FALSE(sheetOpen());
}

TEST_F(AIActionsBottomSheetTest, TheBattleTutorialFollowsOnlyTheFirstToggle) {
    open();
    EXPECT_EQ(battleLabel(), QStringLiteral("Battle"));
    pressWidget(child("battleCard"));
    EXPECT_TRUE(cubit->state().isBattleModeEnabled);
    EXPECT_FALSE(sheetOpen()) << "a battle toggle closes the sheet";
    auto* tutorial = harness.root->findChild<VotingTutorialDialog*>();
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->isVisible());
    // The dialog has to end before the sheet is opened a second time. The question after it goes
    // to a newly made service object, so the mark that the tutorial was seen must live outside the
    // instance the sheet used.
    tutorial->finish(QString());
    settleEvents();
    EXPECT_TRUE(awaitTask(VotingTutorialService().hasSeenBattleModeTutorial()));

    open();
    EXPECT_EQ(battleLabel(), QStringLiteral("Battle ON"));
    pressWidget(child("battleCard"));
    EXPECT_FALSE(cubit->state().isBattleModeEnabled);
    EXPECT_FALSE(sheetOpen());
    // A finished dialog may still be in the tree, so no dialog and a hidden one are both accepted.
    const auto* second = harness.root->findChild<VotingTutorialDialog*>();
    EXPECT_TRUE(second == nullptr || !second->isVisible()) << "the tutorial shows once";
}

TEST_F(AIActionsBottomSheetTest, TheBattleCardDrawsItsSwordsFromTheAppsOwnPicture) {
    // Stands before open() so that warnings raised while the sheet is being built are collected
    // too, not just those from painting.
    QtWarnings warnings;
    AIActionsBottomSheet* shown = open();
    ASSERT_NE(shown, nullptr);
    auto* swords = child("battleCard")->findChild<ZunoSVGIcon*>();
    ASSERT_NE(swords, nullptr);
    EXPECT_TRUE(QFile::exists(swords->drawnSvgPath())) << swords->drawnSvgPath().toStdString();
    // grab() renders the sheet into a pixmap and so forces the paint in which a missing picture
    // would be reported.
    shown->grab();
    EXPECT_EQ(warnings.lines(), QStringList()) << "drawing the sheet reads no missing file";
}

TEST_F(AIActionsBottomSheetTest, TheSystemMessageSwitchOpensTheEditorOrClearsTheMessage) {
    // The sheet's opener lives on the home page of a router with the editor below it.
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    // The path has no leading slash because it is relative to its parent route: below "/home" it
    // becomes "/home/system-message", the location checked after the press.
    GoRoute editor{QStringLiteral("system-message"),
                   QStringLiteral("systemMessageEditor"),
                   [](QWidget*, const RouterState& state) {
                       return MultiplatformPage::create([] { return new QLabel(QStringLiteral("editor")); },
                                                        state.pageKey);
                   },
                   false,
                   {}};
    // The page builder below writes this through a reference, so the variable is declared before
    // the router and outlives it.
    QWidget* opener = nullptr;
    config.routes = {GoRoute{QStringLiteral("/home"),
                             QStringLiteral("home"),
                             [&opener](QWidget*, const RouterState& state) {
                                 return MultiplatformPage::create(
                                     [&opener] {
                                         opener = new QWidget;
                                         return opener;
                                     },
                                     state.pageKey);
                             },
                             false,
                             {editor}}};
    ZunoRouter router(std::move(config));
    harness.add(router.navigator());
    router.start();
    settleEvents();
    // Set only once the router has built the home page, hence after start() and the settling.
    ASSERT_NE(opener, nullptr);
    // The sheet must open from a widget inside the router's pages, since the press on the switch
    // navigates.
    context = opener;

    open();
    EXPECT_FALSE(switchOn("systemMessageSwitch"));
    pressWidget(child("systemMessageSwitch"));
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/home/system-message"));

    router.go(QStringLiteral("/home"));
    settleEvents();
    // Going back may have built the home page anew, in which case the builder has stored another
    // widget; the pointer is read again for that reason.
    context = opener;
    cubit->setSystemMessage(QStringLiteral("Answer briefly"));
    open();
    EXPECT_TRUE(switchOn("systemMessageSwitch"));
    pressWidget(child("systemMessageSwitch"));
    EXPECT_FALSE(cubit->state().systemMessage);
    EXPECT_FALSE(switchOn("systemMessageSwitch"));
    EXPECT_TRUE(sheetOpen());
}

TEST_F(AIActionsBottomSheetTest, WithoutSnippetsTheSelectorSaysSoAndCannotAdd) {
    open();
    pressWidget(child("savedMessagesSwitch"));
    auto* selector = harness.root->findChild<SavedMessagesSelector*>();
    ASSERT_NE(selector, nullptr);
    const auto* empty = selector->findChild<QLabel*>(QStringLiteral("savedMessagesEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No saved messages yet"));
    EXPECT_FALSE(
        selector->findChild<ZunoButton*>(QStringLiteral("savedMessagesAddButton"))->options().enabled);
    // last() on an empty list is not allowed in Qt, so the test stops here if no dialog was
    // recorded.
    ASSERT_FALSE(Dialogs::history().isEmpty());
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Saved messages"));

    // Dismissing changes nothing and leaves the sheet open.
    QTest::keyClick(harness.root->findChild<AdaptiveDialog*>(), Qt::Key_Escape);
    settleEvents();
    EXPECT_TRUE(sheetOpen());
    EXPECT_TRUE(cubit->state().selectedSavedContextIds.isEmpty());
}

// Traced through: the chat holds first and second, the selector starts with both ticked, first is
// unticked and third ticked, so the selector holds second and third. Adding merges that into the
// chat's list, which becomes first, second, third: the untick has no effect on the chat.
TEST_F(AIActionsBottomSheetTest, TheSelectorAddsToTheChatsSelectionAndNeverTakesAway) {
    const QString first = saveSnippet(QStringLiteral("Always cite the source."));
    const QString second = saveSnippet(QStringLiteral("Answer in British English."));
    // 21 characters repeated 60 times make 1260 without a line break, so the breaks counted below
    // come from the selector's own wrapping.
    const QString third = saveSnippet(QString(QStringLiteral("A long snippet line. ")).repeated(60));
    cubit->addSavedContextIds({first, second});
    open();
    pressWidget(child("savedMessagesSwitch"));
    auto* selector = harness.root->findChild<SavedMessagesSelector*>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->selection(), (QStringList{first, second}));
    EXPECT_EQ(unannouncedScrollAreas(selector), QStringList()) << "the rows take the focus, not their list";
    // With the newest first, rows[0] is the third snippet, rows[1] the second and rows[2] the
    // first.
    const auto rows = selector->findChildren<QWidget*>(QStringLiteral("savedMessageRow"));
    ASSERT_EQ(rows.size(), 3);
    // Newest first: the long snippet leads, its text kept to twelve lines.
    const auto* longText = rows[0]->findChild<QLabel*>(QStringLiteral("savedMessageText"));
    // A text of n lines has n - 1 line breaks, so twelve lines allow eleven.
    EXPECT_LE(longText->text().count(u'\n'), SavedMessagesSelector::kMaxContentLines - 1);
    EXPECT_TRUE(longText->text().endsWith(u'…'));
    EXPECT_TRUE(rows[1]->findChild<QCheckBox*>()->isChecked());
    TestScreenshots::save(harness.root.get(), QStringLiteral("saved_messages_selector"));

    pressWidget(rows[2]->findChild<QCheckBox*>());  // the first snippet, unticked
    pressWidget(rows[0]);                           // the long one, ticked by its row
    EXPECT_EQ(selector->selection(), (QStringList{second, third}));
    pressWidget(selector->findChild<QWidget*>(QStringLiteral("savedMessagesAddButton")));
    EXPECT_EQ(cubit->state().selectedSavedContextIds, (QStringList{first, second, third}));
    EXPECT_FALSE(sheetOpen()) << "adding snippets closes the sheet";
}

TEST_F(AIActionsBottomSheetTest, TheSideBySideCardOpensTheSelectorOverTheOpenSheet) {
    open();
    pressWidget(child("sideBySideCard"));
    ASSERT_FALSE(Dialogs::history().isEmpty());
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Side By Side"));
    auto* selector = harness.root->findChild<SideBySideModelSelector*>();
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
    // Unlike the battle card, this card leaves the sheet open, so both widgets have to be visible
    // at the same time.
    EXPECT_TRUE(sheetOpen()) << "the sheet stays under the dialog";
    EXPECT_FALSE(cubit->state().isSideBySideModeEnabled) << "only the selector's start switches the mode";
}

}  // namespace
