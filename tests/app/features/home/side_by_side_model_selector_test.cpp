/*
 * Drives the side by side model selector in a shown window over the chat engine and checks when
 * its start button is enabled and what a start or a close leaves behind. A test opens the
 * selector, queues an answer for the model picker, clicks a card and then reads the chosen ids,
 * the button and the cubit's state. The queued answers and the histories of Dialogs and Sheets are
 * static, so an answer is queued before the click that uses it, and the fixture clears both
 * histories when a test ends.
 */
#include "features/home/widgets/models/side_by_side_model_selector.h"

#include "features/home/widgets/models/list_of_models.h"

#include "core/services/voting_tutorial_service.h"
#include "shared/services/dialogs.h"
#include "shared/services/sheets.h"
#include "shared/widgets/adaptive_full_page_dialog_container.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include "app/features/home/picker_world.h"
#include "support/accessible_tree.h"
#include "support/qt_printers.h"

#include <QLabel>
#include <QSettings>
#include <QTest>

namespace {

using Slot = SideBySideModelSelector::Slot;

class SideBySideModelSelectorTest : public PickerWorld {
protected:
    SideBySideModelSelectorTest() {
        locator.registerLazySingleton<VotingTutorialService>(
            [] { return std::make_shared<VotingTutorialService>(); });
        // The seen flag lives in QSettings, which outlasts a test. Without this removal, a flag
        // stored by an earlier test or run would keep the explanation from appearing on the first
        // start.
        QSettings().remove(QString::fromLatin1(VotingTutorialSettings::kHasSeenSideBySideTutorial));
        loadCatalogue();
        harness.root->show();
        settleEvents();
    }
    ~SideBySideModelSelectorTest() override {
        Dialogs::clearHistory();
        Sheets::clearHistory();
    }

    /// Opens the selector over the window and returns it; `shown` completes when the whole flow is over.
    SideBySideModelSelector* openSelector(std::optional<QCoro::Task<>>& shown) {
        // The task is kept in the caller's optional, so the test can go on clicking while the flow
        // waits for input and can ask isReady() later.
        shown.emplace(SideBySideModelSelector::open(harness.root.get(), cubit, clock, locator));
        settleEvents();
        // Null when no selector is found, so callers assert on the result before using it.
        return harness.root->findChild<SideBySideModelSelector*>(QStringLiteral("sideBySideModelSelector"));
    }

    OpenRouterModelModel catalogueModel(const QString& id) const {
        for (const OpenRouterModelModel& model : cubit->state().models) {
            if (model.id == id) {
                return model;
            }
        }
        // Fails the test without stopping it: the caller goes on with a default model, so later
        // checks on its id can fail as well.
        ADD_FAILURE() << "no model " << qPrintable(id);
        return {};
    }

    /// Taps the card of `slot`; the picker answers with `answer` (invalid: dismissed).
    void pick(SideBySideModelSelector& selector, Slot slot, const QVariant& answer) {
        // Queued before the click, since the click opens the picker and the answer must be waiting
        // by then.
        Sheets::setNextResult(answer);
        auto* card = selector.findChild<QWidget*>(slot == Slot::a ? QStringLiteral("modelACard")
                                                                  : QStringLiteral("modelBCard"));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        settleEvents();
    }

    static QVariant answerOf(const OpenRouterModelModel& model) { return QVariant::fromValue(model); }

    static QString chosenId(const SideBySideModelSelector& selector, Slot slot) {
        // An empty slot and a model without an id both give an empty string. The tests pick models
        // they looked up by id, so for them an empty string means no choice.
        return selector.chosen(slot) ? selector.chosen(slot)->id.value_or(QString()) : QString();
    }

    static bool startEnabled(const SideBySideModelSelector& selector) {
        return selector.findChild<ZunoButton*>(QStringLiteral("startSideBySideButton"))->options().enabled;
    }

    int tutorialsShown() const {
        int count = 0;
        for (const Dialogs::Record& record : Dialogs::history()) {
            // Counts over the history since it was last cleared, so a test that wants a figure per
            // round has to clear it first.
            count += record.objectName == u"votingTutorialDialog" ? 1 : 0;
        }
        return count;
    }
};

// Walks the slots through empty, one filled, the same model twice, a dismissed picker and two
// different models; only the last enables the start. Each step builds on the slots the previous
// one left, so their order matters.
TEST_F(SideBySideModelSelectorTest, StartsOnlyWithTwoDifferentModels) {
    std::optional<QCoro::Task<>> shown;
    SideBySideModelSelector* selector = openSelector(shown);
    ASSERT_NE(selector, nullptr);
    auto* container = harness.root->findChild<AdaptiveFullPageDialogContainer*>();
    ASSERT_EQ(container->form(), AdaptiveFullPageDialogContainer::Form::card);
    EXPECT_EQ(unannouncedScrollAreas(container), QStringList()) << "the card's controls take the focus";
    EXPECT_EQ(container->card()->width(), 424);
    EXPECT_FALSE(startEnabled(*selector)) << "both cards empty";
    auto* start = selector->findChild<ZunoButton*>(QStringLiteral("startSideBySideButton"));
    EXPECT_EQ(start->options().text, QStringLiteral("Start Side By Side"));
    EXPECT_TRUE(captionFits(*start));
    EXPECT_EQ(selector->findChild<QWidget*>(QStringLiteral("modelACard"))->accessibleName(),
              QStringLiteral("Model A: Tap to select model"));
    const auto* title = harness.root->findChild<QLabel*>(QStringLiteral("sideBySideTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Side By Side"));
    // The expected colour is looked up again in each theme, so a title colour set once and kept
    // would fail in a theme with another onSurface.
    harness.inEachTheme([&](const QString& theme) {
        EXPECT_EQ(title->palette().color(QPalette::WindowText),
                  ZunoContextExtension::colorScheme(title).onSurface)
            << "the title follows the theme" << qPrintable(theme);
    });
    harness.snap(QStringLiteral("side_by_side_empty"));

    const OpenRouterModelModel claude = catalogueModel(QStringLiteral("anthropic/claude-sonnet-4"));
    const OpenRouterModelModel gpt = catalogueModel(QStringLiteral("openai/gpt-4.1"));
    pick(*selector, Slot::a, answerOf(claude));
    ASSERT_FALSE(Sheets::history().isEmpty());
    EXPECT_EQ(Sheets::history().last().contentName, QStringLiteral("listOfModels")) << "the picker list";
    EXPECT_EQ(chosenId(*selector, Slot::a), QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_FALSE(startEnabled(*selector)) << "one card filled";

    // Slot A holds claude here. Giving claude to B as well leaves B with claude and A empty, so
    // one slot is filled and the start stays disabled.
    pick(*selector, Slot::b, answerOf(claude));
    EXPECT_EQ(chosenId(*selector, Slot::b), QStringLiteral("anthropic/claude-sonnet-4"));
    EXPECT_EQ(chosenId(*selector, Slot::a), QString()) << "the same model empties the other card";
    EXPECT_FALSE(startEnabled(*selector));

    // An invalid QVariant stands for a dismissed picker. A was already empty and B held claude,
    // and both must stay so.
    pick(*selector, Slot::a, QVariant());
    EXPECT_EQ(chosenId(*selector, Slot::a), QString()) << "a dismissed picker changes nothing";
    EXPECT_EQ(chosenId(*selector, Slot::b), QStringLiteral("anthropic/claude-sonnet-4"));

    pick(*selector, Slot::a, answerOf(gpt));
    EXPECT_TRUE(startEnabled(*selector));
    EXPECT_EQ(selector->findChild<QWidget*>(QStringLiteral("modelACard"))->accessibleDescription(),
              QStringLiteral("1M tokens"));
    harness.snap(QStringLiteral("side_by_side_two_models"));

    // Closing any other way than the start leaves the engine untouched.
    QTest::mouseClick(harness.root->findChild<ZunoSVGIcon*>(QStringLiteral("dialogClose")), Qt::LeftButton);
    settleEvents();
    // The flow has to finish on a plain close too, or code awaiting open() would wait forever.
    EXPECT_TRUE(shown->isReady());
    EXPECT_FALSE(cubit->state().isSideBySideModeEnabled);
    EXPECT_EQ(tutorialsShown(), 0);
}

TEST_F(SideBySideModelSelectorTest, TheFirstStartExplainsTheVoteOnce) {
    const OpenRouterModelModel claude = catalogueModel(QStringLiteral("anthropic/claude-sonnet-4"));
    const OpenRouterModelModel grok = catalogueModel(QStringLiteral("x-ai/grok-4"));
    // Explanations expected per round: the first start shows one and stores the seen flag, the
    // second finds the flag and shows none.
    const int expectedExplanations[] = {1, 0};
    for (const int expected : expectedExplanations) {
        // Makes tutorialsShown() count this round alone. With the first round's record left in,
        // the second would read 1 instead of 0.
        Dialogs::clearHistory();
        std::optional<QCoro::Task<>> shown;
        SideBySideModelSelector* selector = openSelector(shown);
        ASSERT_NE(selector, nullptr);
        // In the second round the cubit already holds claude and grok from the first, and slot A
        // must still open empty.
        EXPECT_EQ(chosenId(*selector, Slot::a), QString()) << "every opening starts empty";
        pick(*selector, Slot::a, answerOf(claude));
        pick(*selector, Slot::b, answerOf(grok));
        if (expected > 0) {
            // Answers the explanation, which comes after the selector's own dialog has closed.
            Dialogs::setNextAnswer(QStringLiteral("gotIt"));
        }
        auto* button = selector->findChild<ZunoButton*>(QStringLiteral("startSideBySideButton"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The flow runs on after the click, through the selector closing and, in the first round,
        // the explanation. The checks below read its results, so they wait up to 5 seconds for its
        // end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown->isReady(); }, 5000));
        settleEvents();
        EXPECT_TRUE(cubit->state().isSideBySideModeEnabled);
        EXPECT_EQ(cubit->state().sideBySideModelA, claude);
        EXPECT_EQ(cubit->state().sideBySideModelB, grok);
        EXPECT_EQ(harness.root->findChild<SideBySideModelSelector*>(), nullptr) << "the dialog closed";
        EXPECT_EQ(tutorialsShown(), expected);
        // The key is spelled out here, while the constructor removes it through the constant, so
        // this also pins the name the flag is stored under.
        EXPECT_TRUE(QSettings().value(QStringLiteral("has_seen_side_by_side_tutorial")).toBool());
    }
}

}  // namespace
