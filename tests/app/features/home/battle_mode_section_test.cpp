/*
 * Drives the comparison-mode banners and their information dialogs with real mouse clicks against
 * a live HomeCubit. Three banners share one engine, so a mode switched on through the engine, or
 * off through a dialog's exit control, can be checked both in the engine's state and in which
 * banners are visible. Events have to be settled after a state change or click before the widgets
 * are read. The dialog's wording is tested apart from the banners and without an engine, while a
 * suite run at two widths reuses the banner fixture to measure fit in the harness's themes and
 * save pictures.
 */
#include "features/home/widgets/battle_mode_section.h"
#include "features/home/widgets/comparison_mode_info_dialog.h"

#include "features/home/cubit/home_cubit.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_button.h"

#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

OpenRouterModelModel comparisonModel(const QString& id) {
    OpenRouterModelModel model;
    model.id = id;
    model.name = id;
    return model;
}

// The three banners of the model-or-mode section over the real engine, in one row of a window.
class ComparisonBannersTest : public ::testing::Test {
protected:
    explicit ComparisonBannersTest(int width = 800) : window({width, 560}) {
        // The dialog history belongs to the Dialogs class rather than to this fixture, so it is
        // cleared on the way in and again in the destructor; entries from one test then do not
        // reach the next.
        Dialogs::clearHistory();
        HomeCubit::Services services;
        services.screenshotFolder = dir.filePath(QStringLiteral("screenshots"));
        // The engine gets the address of the fixture's clock. The clock is declared before the
        // engine and is therefore destroyed after the fixture lets go of it.
        services.clock = &clock;
        engine = std::make_shared<HomeCubit>(std::move(services));
        auto* row = new QHBoxLayout;
        // The two flags pick the mode a banner stands for: neither set means battle, the first
        // alone means side by side, the second alone means deep research.
        battle = new BattleModeSection(engine, false, false);
        sideBySide = new BattleModeSection(engine, true, false);
        deepResearch = new BattleModeSection(engine, false, true);
        row->addWidget(battle);
        row->addWidget(sideBySide);
        row->addWidget(deepResearch);
        // The stretch takes the width left over in the row, so the banners are not spread to fill
        // it and their measured widths stay their own.
        row->addStretch();
        window.layout->addLayout(row);
        window.layout->addStretch();
        window.root->show();
        settleEvents();
    }
    ~ComparisonBannersTest() override { Dialogs::clearHistory(); }

    /// Both comparison modes on, as the engine allows: side by side first, then battle.
    void enableBoth() {
        // The ids given here come back in the exit test, which expects them to outlive the mode.
        engine->enableSideBySideMode(comparisonModel(QStringLiteral("openai/gpt-4o")),
                                     comparisonModel(QStringLiteral("anthropic/claude-sonnet-4")));
        // This is a toggle, so the helper relies on battle mode being off beforehand; a second
        // call would switch it off again.
        engine->toggleBattleMode();
        settleEvents();
    }

    /// Taps the banner and returns the information dialog it opened.
    QWidget* openDialog(BattleModeSection* banner) {
        // The helper returns a pointer, and gtest's ASSERT macros work only in functions returning
        // void. It therefore records the failure with EXPECT and leaves by hand before a null
        // button is used.
        EXPECT_TRUE(banner->isVisible());
        ZunoButton* button = banner->button();
        EXPECT_NE(button, nullptr);
        if (!button) {
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settleEvents();
        // The search starts at the window's root, not at the banner, because the dialog is not
        // looked for among the banner's own children. The result is null if the tap opened
        // nothing.
        return window.root->findChild<QWidget*>(QStringLiteral("modeInfoDialog"));
    }

    // The dialog must not be null, as it is searched at once. A missing control ends this helper
    // with a failure but does not stop the test that called it.
    void click(QWidget* dialog, const char* name) {
        QWidget* control = dialog->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settleEvents();
    }

    QTemporaryDir dir;
    FakeClock clock;
    KitHarness window;
    std::shared_ptr<HomeCubit> engine;
    // The banners are owned by the window through its layouts; these pointers merely borrow them.
    BattleModeSection* battle = nullptr;
    BattleModeSection* sideBySide = nullptr;
    BattleModeSection* deepResearch = nullptr;
};

// Starts with no mode on, turns two on, then leaves battle through its dialog. That covers the
// three answers of activeMode reachable here: none, battle while both flags are set, and side by
// side once battle is gone.
TEST_F(ComparisonBannersTest, BattleWinsOverSideBySideAndEachBannerFollowsItsOwnFlag) {
    EXPECT_EQ(BattleModeSection::activeMode(engine->state()), std::nullopt);
    for (BattleModeSection* banner : {battle, sideBySide, deepResearch}) {
        EXPECT_FALSE(banner->isVisible());
        EXPECT_EQ(banner->sizeHint(), QSize(0, 0)) << "a banner whose mode is off takes no space";
    }
    enableBoth();
    // Both flags are set, yet there is a single active mode. Visibility is decided separately, so
    // both banners still show.
    EXPECT_EQ(BattleModeSection::activeMode(engine->state()), ComparisonMode::battle);
    EXPECT_TRUE(battle->isVisible());
    EXPECT_TRUE(sideBySide->isVisible());
    EXPECT_FALSE(deepResearch->isVisible()) << "no engine operation turns deep research on";
    EXPECT_EQ(battle->button()->options().text, QStringLiteral("⚔️ Battle Mode"));
    EXPECT_EQ(sideBySide->button()->options().text, QStringLiteral("⚖️ Side by Side"));

    // Leaving battle mode through its dialog lets the side-by-side banner take its place.
    QWidget* dialog = openDialog(battle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoTitle"))->text(),
              QStringLiteral("⚔️ Battle Mode"));
    click(dialog, "modeInfoExit");
    EXPECT_FALSE(engine->state().isBattleModeEnabled);
    EXPECT_FALSE(engine->state().showVotingOverlay);
    // Finding nothing means the dialog has left the widget tree, which is stronger than being
    // hidden.
    EXPECT_EQ(window.root->findChild<QWidget*>(QStringLiteral("modeInfoDialog")), nullptr)
        << "the dialog closed";
    EXPECT_EQ(BattleModeSection::activeMode(engine->state()), ComparisonMode::sideBySide);
    EXPECT_FALSE(battle->isVisible());
    EXPECT_TRUE(sideBySide->isVisible());
}

TEST_F(ComparisonBannersTest, GotItAndATapOutsideKeepTheModeAndExitKeepsTheModels) {
    enableBoth();
    // The second toggle switches battle back off, leaving side by side as the one mode under test.
    engine->toggleBattleMode();
    settleEvents();

    click(openDialog(sideBySide), "modeInfoGotIt");
    EXPECT_TRUE(engine->state().isSideBySideModeEnabled);

    QWidget* dialog = openDialog(sideBySide);
    ASSERT_NE(dialog, nullptr);
    // The click goes to the dialog widget itself, four pixels in from its top left corner, which
    // is meant to fall beside the card instead of on it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    settleEvents();
    EXPECT_EQ(window.root->findChild<QWidget*>(QStringLiteral("modeInfoDialog")), nullptr);
    EXPECT_TRUE(engine->state().isSideBySideModeEnabled);

    click(openDialog(sideBySide), "modeInfoExit");
    EXPECT_FALSE(engine->state().isSideBySideModeEnabled);
    EXPECT_EQ(engine->state().sideBySideModelA->id, QStringLiteral("openai/gpt-4o"))
        << "the chosen models stay";
    EXPECT_EQ(engine->state().sideBySideModelB->id, QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_FALSE(sideBySide->isVisible());
}

struct ModeDialogCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    ComparisonMode mode;
    QString title;
    // Compared with startsWith, so the rest of the description may be reworded without touching
    // this table.
    QString descriptionStart;
    QString steps;
    QString exit;
};

class ComparisonModeDialogTexts : public ::testing::TestWithParam<ModeDialogCase> {};

TEST_P(ComparisonModeDialogTexts, NameTheModeItsStepsAndItsExit) {
    const ModeDialogCase& row = GetParam();
    KitHarness window({800, 600});
    auto* dialog = new ComparisonModeInfoDialog(row.mode, window.root.get());
    // No layout or opener places the dialog here, so it is stretched over the window by hand.
    dialog->setGeometry(window.root->rect());
    window.root->show();
    settleEvents();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoTitle"))->text(), row.title);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("modeInfoDescription"))
                    ->text()
                    .startsWith(row.descriptionStart));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoHowItWorks"))->text(),
              QStringLiteral("How it works:"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoSteps"))->text(), row.steps);
    // The exit and confirm controls are labels that take clicks, which is why their captions can
    // be read through QLabel.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoExit"))->text(), row.exit);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("modeInfoGotIt"))->text(), QStringLiteral("Got it"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ComparisonModeDialogTexts,
    ::testing::Values(
        ModeDialogCase{
            "battle", ComparisonMode::battle, QStringLiteral("⚔️ Battle Mode"),
            QStringLiteral("In Battle Mode, two random AI models"),
            QStringLiteral("1. Send your message\n2. Two random AI models will respond\n3. Vote for the "
                           "better response\n4. Model identities revealed after voting"),
            QStringLiteral("Disable Battle Mode")},
        ModeDialogCase{
            "side_by_side", ComparisonMode::sideBySide, QStringLiteral("⚖️ Side by Side Mode"),
            QStringLiteral("In Side by Side Mode, you manually selected"),
            QStringLiteral("1. You selected your preferred models\n2. Send your message to both models\n"
                           "3. Compare responses side by side\n4. See which model works better for you"),
            QStringLiteral("Exit Side by Side")},
        ModeDialogCase{
            "deep_research", ComparisonMode::deepResearch, QStringLiteral("🔬 Deep Research Mode"),
            QStringLiteral("In Deep Research Mode, the AI performs"),
            QStringLiteral("1. AI analyzes your question\n2. Searches multiple web sources\n3. Evaluates "
                           "information confidence\n4. Provides comprehensive, sourced answer"),
            QStringLiteral("Disable Deep Research")}),
    [](const auto& info) { return std::string(info.param.name); });

// The base fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ComparisonBannerLooks : public ComparisonBannersTest, public ::testing::WithParamInterface<int> {
protected:
    // gtest sets the parameter before it constructs the fixture, so it can already size the window
    // here.
    ComparisonBannerLooks() : ComparisonBannersTest(GetParam()) {}
};

// Shows the banners as the input bar does, each within its width limit and uncut, then a dialog.
TEST_P(ComparisonBannerLooks, BannersAndTheirDialogShowUncut) {
    enableBoth();
    // Of the two widths run, 480 falls under the mobile limit and 800 under the desktop one.
    const int limit =
        GetParam() < 600 ? BattleModeSection::kMobileMaxWidth : BattleModeSection::kDesktopMaxWidth;
    const QString width = QString::number(GetParam());
    window.inEachTheme([&](const QString& suffix) {
        for (BattleModeSection* banner : {battle, sideBySide}) {
            // Inside the lambda a failed ASSERT leaves just this theme's pass, not the whole test.
            ASSERT_NE(banner->button(), nullptr);
            EXPECT_LE(banner->button()->width(), limit);
            EXPECT_GE(banner->button()->height(), BattleModeSection::kMinHeight);
            EXPECT_TRUE(captionFits(*banner->button())) << qPrintable(banner->button()->options().text);
        }
        TestScreenshots::save(window.root.get(), QStringLiteral("comparison_banners_") + width + suffix);
    });
    for (BattleModeSection* banner : {battle, sideBySide}) {
        QWidget* dialog = openDialog(banner);
        ASSERT_NE(dialog, nullptr);
        const QString name = QLatin1String(banner == battle ? "battle" : "side_by_side") +
                             QStringLiteral("_mode_info_dialog_") + width;
        window.inEachTheme([&](const QString& suffix) {
            QWidget* card = dialog->findChild<QWidget*>(QStringLiteral("modeInfoCard"));
            // The card's origin is mapped into the dialog's coordinates first, because its own
            // geometry is relative to its parent.
            EXPECT_TRUE(dialog->rect().contains(QRect(card->mapTo(dialog, QPoint()), card->size())));
            expectLabelsFit(card, QStringLiteral("mode dialog"));
            TextContrast::expectReadable(card, name + suffix);
            TestScreenshots::save(window.root.get(), name + suffix);
        });
        // Confirming closes the dialog but keeps the mode. The next banner is thus still visible,
        // and the next search by name cannot find the old dialog.
        click(dialog, "modeInfoGotIt");
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ComparisonBannerLooks, ::testing::Values(800, 480),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
