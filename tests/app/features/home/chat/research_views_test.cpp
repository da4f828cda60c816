/*
 * Feeds the research progress card input structs and reads back what it shows, reports and
 * animates. activeRun() builds a baseline run, the card tests change the fields they care about,
 * and card() mounts the widget with callbacks that write into the fixture's selected, skips and
 * cancels. Lookups go by object name and skip what is hidden below the given root, so a hidden
 * widget counts as absent. A fake clock advanced by the tests drives the pulse, the bar and the
 * age of messages. The percentage and timestamp helpers are static and are checked from tables
 * without a widget.
 */
#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/research_action_button.h"
#include "features/home/chat/research/research_progress_widget.h"
#include "features/home/chat/research/research_sources_bottom_sheet.h"
#include "features/home/chat/research/research_tap_area.h"

#include "shared/services/sheets.h"

#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace std::chrono_literals;

// ASSERT_NE leaves only this helper, so after a null widget the calling test goes on with the
// failure recorded. That lets callers pass value(0) of a lookup: an empty list yields null and a
// readable failure, whereas at(0) needs the element to exist.
void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleEvents();
}

// The shown text of a label or clamped view named `name` below `root`; empty when there is none.
QString shownText(const QWidget* root, const QString& name) {
    // Labels win over clamped views of the same name. A shown label with empty text ends the
    // search too, so an empty result can mean either no shown widget or one without text.
    for (const QLabel* label : root->findChildren<QLabel*>(name)) {
        // isVisibleTo() asks whether the widget would show if `root` did, so the answer does not
        // depend on the window itself being on screen.
        if (label->isVisibleTo(root)) {
            return label->text();
        }
    }
    for (const ClampedTextView* view : root->findChildren<ClampedTextView*>(name)) {
        if (view->isVisibleTo(root)) {
            return view->text();
        }
    }
    return {};
}

// Finds widgets at any depth below `root`. Siblings come in child order, which is what lets tests
// pick a step chip by its index. The list is a snapshot, so tests look up again after setInputs().
template <typename W = QWidget>
QList<W*> shown(const QWidget* root, const QString& name) {
    QList<W*> widgets;
    for (W* widget : root->findChildren<W*>(name)) {
        if (widget->isVisibleTo(root)) {
            widgets.append(widget);
        }
    }
    return widgets;
}

// Every label and clamped text below `root` has the room its text needs.
void expectNoTextCut(const QWidget* root, const QString& where) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        // The layout has already fixed the width of a wrapped label, so the question is whether
        // the height suffices at that width: a text needing 40 pixels in a label 32 high fails as
        // 40 <= 32.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height())
                << qPrintable(where + label->text());
        } else {
            // Without wrapping the text cannot move to another line, so its natural width has to
            // fit.
            EXPECT_LE(label->sizeHint().width(), label->width()) << qPrintable(where + ": " + label->text());
        }
    }
    for (const ResearchActionButton* button : root->findChildren<ResearchActionButton*>()) {
        if (button->isVisibleTo(root)) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << qPrintable(where + ": " + button->text());
        }
    }
}

// The baseline most tests start from: 2 of 6 stages done, which reads as 33%, and the second of
// three steps under way. Changing a value here shifts the expectations of several tests at once.
ResearchProgressWidget::Inputs activeRun() {
    ResearchProgressWidget::Inputs inputs;
    inputs.researchStages = {{QStringLiteral("Planning"), true},
                             {QStringLiteral("Classification"), true},
                             {QStringLiteral("Source Discovery"), false},
                             {QStringLiteral("Content Analysis"), false},
                             {QStringLiteral("Strategy Adjustment"), false},
                             {QStringLiteral("Final Report"), false}};
    // The count is an input of its own and is not taken from the list below, so tests can set the
    // two apart.
    inputs.discoveredSources = 2;
    inputs.discoveredSourcesList =
        QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Tide tables")},
                               {QStringLiteral("url"), QStringLiteral("https://tides.example.org/tables")},
                               {QStringLiteral("relevance"), 0.91}},
                   QJsonObject{{QStringLiteral("title"), QStringLiteral("Moon phases")},
                               {QStringLiteral("url"), QStringLiteral("https://moon.example.org/")},
                               {QStringLiteral("relevance"), 0.64}}};
    // The second title already carries its number. The chips must add "Step 1: " to the first and
    // "Step 3: " to the third but leave this one as it is, not "Step 2: Step 2: ...".
    inputs.stepTitles = {QStringLiteral("Search"), QStringLiteral("Step 2: Read the tables"),
                         QStringLiteral("Compare")};
    // Counted from zero, so 1 selects the second title.
    inputs.currentStepIndex = 1;
    inputs.isActive = true;
    inputs.currentStepTitle = QStringLiteral("Reading the tide tables");
    // Six lines, one more than the five the live box shows, so the cut at the end can be checked.
    inputs.currentStepContent = QStringLiteral(
        "{\"tide\": \"high\", \"at\": \"06:12\"}\nline 2\nline 3\nline 4\n"
        "line 5\nline 6 is cut");
    // One minute before the start of the fake clock, which gives "1m ago". The event type is shown
    // in capitals.
    inputs.websocketRawResponse =
        QJsonObject{{QStringLiteral("event_type"), QStringLiteral("source_analysis")},
                    {QStringLiteral("timestamp"), QStringLiteral("2023-11-14T22:12:20Z")}};
    return inputs;
}

// The sheet history is static and outlives a test, so it is cleared on both sides: sheets opened
// elsewhere do not leak in, and those opened here do not leak out.
class ResearchProgressTest : public ::testing::Test {
protected:
    ResearchProgressTest() { Sheets::clearHistory(); }
    ~ResearchProgressTest() override { Sheets::clearHistory(); }

    // The returned pointer is for looking and for setInputs(). The callbacks capture the fixture
    // and only record, so a tap never changes the inputs of the card by itself.
    ResearchProgressWidget* card(ResearchProgressWidget::Inputs inputs) {
        ResearchProgressWidget::Callbacks callbacks;
        callbacks.onStepSelected = [this](int index) { selected.append(index); };
        callbacks.onSkip = [this] { ++skips; };
        callbacks.onCancel = [this] { ++cancels; };
        auto* widget = harness.add(new ResearchProgressWidget(std::move(inputs), callbacks, &clock));
        // The stretch takes the spare height of the window, so the card is not pulled taller than
        // it asks to be.
        harness.layout->addStretch();
        harness.root->show();
        settleEvents();
        return widget;
    }

    // Declared before the harness on purpose to keep: members are destroyed in reverse order, so
    // the widgets that hold a pointer to this clock go first.
    FakeClock clock;
    KitHarness harness{{800, 900}};
    QList<int> selected;
    int skips = 0;
    int cancels = 0;
};

// One row of the percentage table. The name becomes the suffix of the test, so it has to be unique
// and made of letters, digits and underscores.
struct ShareCase {
    const char* name;
    ResearchStages stages;
    int percent;
};

class ResearchShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ResearchShare, CountsDoneStagesCutToAWholeNumber) {
    EXPECT_EQ(ResearchProgressWidget::percentage(GetParam().stages), GetParam().percent);
}

// Marks the first `done` of `total` stages as finished. A total of 0 gives an empty list, and a
// `done` above `total` marks them all.
ResearchStages stagesDone(int done, int total) {
    ResearchStages stages;
    for (int i = 0; i < total; ++i) {
        stages.append({QStringLiteral("Stage %1").arg(i), i < done});
    }
    return stages;
}

// Two of three is the telling row: 200 / 3 is 66.67, which must be cut to 66 and not rounded to
// 67. The empty list must give 0 and not divide by zero.
INSTANTIATE_TEST_SUITE_P(Research, ResearchShare,
                         ::testing::Values(ShareCase{"no_stages", {}, 0},
                                           ShareCase{"defaults_none_done",
                                                     ResearchVocabulary::defaultStages(), 0},
                                           ShareCase{"one_of_three", stagesDone(1, 3), 33},
                                           ShareCase{"two_of_three", stagesDone(2, 3), 66},
                                           ShareCase{"five_of_six", stagesDone(5, 6), 83},
                                           ShareCase{"all_of_seven", stagesDone(7, 7), 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResearchProgressTest, ShowsStagesPercentageAndStepChips) {
    ResearchProgressWidget* widget = card(activeRun());
    EXPECT_EQ(shownText(widget, QStringLiteral("researchPercentage")), QStringLiteral("33%"));
    EXPECT_EQ(shownText(widget, QStringLiteral("researchCurrentStep")),
              QStringLiteral("Current: Step 2: Read the tables"));
    EXPECT_EQ(shownText(widget, QStringLiteral("researchSourcesCount")), QStringLiteral("2 sources"));
    EXPECT_EQ(shown(widget, QStringLiteral("researchStage")).size(), 6);
    EXPECT_EQ(unannouncedScrollAreas(widget), QStringList()) << "the row of chips is no stop of its own";

    QStringList labels;
    QList<bool> selection;
    for (QWidget* chip : shown(widget, QStringLiteral("researchStepChip"))) {
        // The cast is unchecked. It holds as long as nothing but a ResearchTapArea bears this
        // object name.
        labels.append(static_cast<ResearchTapArea*>(chip)->caption());
        // A missing property reads as an invalid QVariant and thus as false, so it is the one
        // expected true that proves the property is set.
        selection.append(chip->property("selected").toBool());
    }
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Step 1: Search"), QStringLiteral("Step 2: Read the tables"),
                           QStringLiteral("Step 3: Compare")}));
    EXPECT_EQ(selection, (QList<bool>{false, true, false}));

    // Every chip reports its own index, the selected one too.
    tap(shown(widget, QStringLiteral("researchStepChip")).at(2));
    tap(shown(widget, QStringLiteral("researchStepChip")).at(1));
    EXPECT_EQ(selected, (QList<int>{2, 1}));

    // The chips and the sources chip are buttons named by what they show, on the Tab way, pressed by
    // Space and Enter.
    EXPECT_EQ(unannouncedControls(), QStringList());
    QWidget* first = shown(widget, QStringLiteral("researchStepChip")).at(0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name),
              QStringLiteral("Step 1: Search"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(shown(widget, QStringLiteral("researchSourcesChip")).at(0))
            ->text(QAccessible::Name),
        QStringLiteral("2 sources"));
    EXPECT_TRUE(first->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(first, Qt::Key_Space);
    QTest::keyClick(first, Qt::Key_Return);
    // The two taps gave 2 and 1; Space and Return on the first chip then add a 0 each, so one key
    // press must report exactly once.
    EXPECT_EQ(selected, (QList<int>{2, 1, 0, 0}));
    tap(shown(widget, QStringLiteral("researchSkipButton")).value(0));
    tap(shown(widget, QStringLiteral("researchCancelButton")).value(0));
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(cancels, 1);
    expectNoTextCut(widget, QStringLiteral("active card"));
}

TEST_F(ResearchProgressTest, EmptyStagesAndAStepIndexOutsideTheStepsShowNothingOfThem) {
    // The two indexes lie directly outside the valid range 0 to 2 of the three steps: one below
    // the first, one past the last.
    for (const int index : {-1, 3}) {
        ResearchProgressWidget::Inputs inputs = activeRun();
        inputs.researchStages = {};
        inputs.currentStepIndex = index;
        ResearchProgressWidget* widget = card(inputs);
        // Without stages the percentage is still shown, as 0%, while the stage rows and the
        // current step line are gone.
        EXPECT_EQ(shownText(widget, QStringLiteral("researchPercentage")), QStringLiteral("0%")) << index;
        EXPECT_TRUE(shown(widget, QStringLiteral("researchStage")).isEmpty()) << index;
        EXPECT_TRUE(shownText(widget, QStringLiteral("researchCurrentStep")).isEmpty()) << index;
        for (QWidget* chip : shown(widget, QStringLiteral("researchStepChip"))) {
            EXPECT_FALSE(chip->property("selected").toBool()) << index;
        }
        // Leaves the harness to the card of the next index. Deleting a child widget also takes it
        // out of its parent and layout.
        delete widget;
    }
}

// Walks one card through four states of its sources: a count without a list, an empty list, a
// filled list, and a count of zero.
TEST_F(ResearchProgressTest, TheSourcesChipOpensTheSheetOnlyWithAList) {
    ResearchProgressWidget::Inputs inputs = activeRun();
    inputs.discoveredSources = 3;
    // The list is optional. With it unset the chip still shows the count, but a tap has nothing to
    // open.
    inputs.discoveredSourcesList.reset();
    ResearchProgressWidget* widget = card(inputs);
    EXPECT_EQ(shownText(widget, QStringLiteral("researchSourcesCount")), QStringLiteral("3 sources"));
    tap(shown(widget, QStringLiteral("researchSourcesChip")).value(0));
    EXPECT_TRUE(Sheets::history().isEmpty());

    inputs.discoveredSourcesList = QJsonArray{};
    widget->setInputs(inputs);
    settleEvents();
    tap(shown(widget, QStringLiteral("researchSourcesChip")).value(0));
    EXPECT_TRUE(Sheets::history().isEmpty()) << "an empty list is no list to show";

    widget->setInputs(activeRun());
    settleEvents();
    // The result has to be set before the tap, since the tap is what opens the sheet.
    Sheets::setNextResult(QVariant());
    tap(shown(widget, QStringLiteral("researchSourcesChip")).value(0));
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().at(0).contentName, QStringLiteral("researchSourcesSheet"));

    // `inputs` still holds the empty list from above. A count of zero removes the chip altogether
    // instead of showing "0 sources".
    inputs.discoveredSources = 0;
    widget->setInputs(inputs);
    settleEvents();
    EXPECT_TRUE(shown(widget, QStringLiteral("researchSourcesChip")).isEmpty());
}

TEST_F(ResearchProgressTest, TheLiveBoxShowsTheLatestResponseWhileTheRunIsActive) {
    // The fake clock starts at 2023-11-14T22:13:20Z, a minute after the response.
    ResearchProgressWidget* widget = card(activeRun());
    ASSERT_EQ(shown(widget, QStringLiteral("researchLiveBox")).size(), 1);
    EXPECT_EQ(shownText(widget, QStringLiteral("researchLiveEventType")), QStringLiteral("SOURCE_ANALYSIS"));
    EXPECT_EQ(shownText(widget, QStringLiteral("researchLiveReceived")), QStringLiteral("Received: 1m ago"));
    // The content is a ClampedTextView and not a label, so the lookup names the type. A missing
    // view gives null, which the assertion below catches before it is used.
    auto* content = shown<ClampedTextView>(widget, QStringLiteral("researchLiveContent")).value(0);
    ASSERT_NE(content, nullptr);
    // The lines are asked for at the width the view really has, since the width decides where text
    // breaks. The last shown line must end in the single ellipsis character, not in three dots.
    const QStringList lines = content->shownLines(content->width());
    EXPECT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << qPrintable(lines.last());
    EXPECT_EQ(shownText(widget, QStringLiteral("researchStatusText")),
              QStringLiteral("Processing: Reading the tide tables"));

    // The response stays in the inputs, so the box must vanish because of the state of the run and
    // not for want of content. Without a step title the status falls back to its general wording.
    ResearchProgressWidget::Inputs idle = activeRun();
    idle.isActive = false;
    idle.currentStepTitle.reset();
    widget->setInputs(idle);
    settleEvents();
    EXPECT_TRUE(shown(widget, QStringLiteral("researchLiveBox")).isEmpty());
    EXPECT_EQ(shownText(widget, QStringLiteral("researchStatusText")),
              QStringLiteral("Research in progress..."));
}

// isActive stays true from the baseline, so this also checks that completion wins over it: no
// buttons, no live box and no pulse.
TEST_F(ResearchProgressTest, ACompletedRunShowsTheSuccessRowAndNoControls) {
    ResearchProgressWidget::Inputs inputs = activeRun();
    inputs.isCompleted = true;
    // The percentage is counted from the stages, so they have to be finished as well for the card
    // to read 100%.
    inputs.researchStages = stagesDone(6, 6);
    ResearchProgressWidget* widget = card(inputs);
    EXPECT_TRUE(shown(widget, QStringLiteral("researchSkipButton")).isEmpty());
    EXPECT_TRUE(shown(widget, QStringLiteral("researchCancelButton")).isEmpty());
    EXPECT_TRUE(shown(widget, QStringLiteral("researchLiveBox")).isEmpty());
    EXPECT_TRUE(shown(widget, QStringLiteral("researchPulseDot")).isEmpty());
    EXPECT_EQ(shown(widget, QStringLiteral("researchCompletedDot")).size(), 1);
    EXPECT_EQ(shownText(widget, QStringLiteral("researchStatusText")),
              QStringLiteral("Research completed successfully!"));
    EXPECT_EQ(shownText(widget, QStringLiteral("researchSeeReport")),
              QStringLiteral("See full report below"));
    EXPECT_EQ(shownText(widget, QStringLiteral("researchPercentage")), QStringLiteral("100%"));
    EXPECT_FALSE(widget->isPulsing());
}

// The pulse peaks 1000 ms after its start and is between peak and rest 500 ms later. Stopping puts
// the scale back to exactly 1.0, where it stays however far the clock moves.
TEST_F(ResearchProgressTest, ThePulseRunsOnlyWhileTheRunIsActive) {
    ResearchProgressWidget* widget = card(activeRun());
    EXPECT_TRUE(widget->isPulsing());
    clock.advance(1000ms);
    EXPECT_NEAR(widget->pulseScale(), ResearchProgressWidget::kPulseMaxScale, 0.02);
    clock.advance(500ms);
    EXPECT_GT(widget->pulseScale(), 1.0);
    EXPECT_LT(widget->pulseScale(), ResearchProgressWidget::kPulseMaxScale);

    ResearchProgressWidget::Inputs stopped = activeRun();
    stopped.isActive = false;
    widget->setInputs(stopped);
    EXPECT_FALSE(widget->isPulsing());
    EXPECT_EQ(widget->pulseScale(), 1.0);
    clock.advance(700ms);
    EXPECT_EQ(widget->pulseScale(), 1.0);

    widget->setInputs(activeRun());
    EXPECT_TRUE(widget->isPulsing());
    // Measured from the restart. By the first start 3200 ms have now passed, so a pulse that had
    // kept its old phase would not be expected at its peak here.
    clock.advance(1000ms);
    EXPECT_NEAR(widget->pulseScale(), ResearchProgressWidget::kPulseMaxScale, 0.02) << "restarted from rest";
}

// Growth follows the fake clock: close to 0 on first show, about half after 500 ms and exactly 1
// after 1100 ms. New inputs must not send it back to the start.
TEST_F(ResearchProgressTest, TheBarGrowsOnceWhenFirstShown) {
    ResearchProgressWidget* widget = card(activeRun());
    EXPECT_LT(widget->progressGrowth(), 0.05);
    clock.advance(500ms);
    EXPECT_NEAR(widget->progressGrowth(), 0.5, 0.05);
    clock.advance(600ms);
    EXPECT_EQ(widget->progressGrowth(), 1.0);
    widget->setInputs(activeRun());
    EXPECT_EQ(widget->progressGrowth(), 1.0) << "later changes show at once";
}

TEST_F(ResearchProgressTest, Screens) {
    ResearchProgressWidget::Inputs completed = activeRun();
    completed.isCompleted = true;
    // Taken by reference so that the change reaches the stored stages; `second` is the done flag.
    for (auto& stage : completed.researchStages) {
        stage.second = true;
    }
    for (const int width : {800, 480}) {
        for (const bool done : {false, true}) {
            // Each combination gets a window of its own and leaves the harness of the fixture
            // unused. The window and its card are gone before the next round.
            KitHarness window({width, 1000});
            auto* widget = window.add(new ResearchProgressWidget(done ? completed : activeRun(), {}, &clock));
            window.layout->addStretch();
            window.root->show();
            settleEvents();
            // Lets the bar finish growing, which takes no more than these 1100 ms, so the
            // screenshots show its final length.
            clock.advance(1100ms);
            window.inEachTheme([&](const QString& theme) {
                // Holds only because of the stretch below the card, which swallows the rest of the
                // 1000 pixels.
                EXPECT_EQ(widget->height(), widget->sizeHint().height()) << "no stray room in the card";
                expectNoTextCut(widget, QStringLiteral("%1 %2%3").arg(width).arg(done).arg(theme));
                TestScreenshots::save(window.root.get(), QStringLiteral("research_progress_%1_%2%3")
                                                             .arg(done ? "completed" : "active")
                                                             .arg(width)
                                                             .arg(theme));
            });
        }
    }
}

// `age` counts back from now, so a negative value is a moment in the future.
struct StampCase {
    const char* name;
    std::chrono::seconds age;
    const char* shown;
};

class ResearchTimestamp : public ::testing::TestWithParam<StampCase> {};

// The rows sit on the borders: 59 seconds are still "just now", 60 become "1m ago", and 59 minutes
// 59 seconds are cut to "59m ago". A future time counts as "just now".
TEST_P(ResearchTimestamp, ReadsAsAgeOrClockTime) {
    const Timestamp now = FakeClock().now();
    // Subtracts the age by adding its negative: an age of 60 s adds -60,000,000 microseconds, and
    // an age of -30 s lands half a minute after now.
    const Timestamp then =
        now + std::chrono::microseconds(-std::chrono::microseconds(GetParam().age).count());
    EXPECT_EQ(ResearchProgressWidget::formatTimestamp(then.toIso8601(), now),
              QString::fromUtf8(GetParam().shown));
}

// The fake clock starts at 2023-11-14T22:13:20Z; the clock-time row is written for UTC and checked in a
// zone of its own below.
INSTANTIATE_TEST_SUITE_P(Research, ResearchTimestamp,
                         ::testing::Values(StampCase{"in_the_future", std::chrono::seconds(-30), "just now"},
                                           StampCase{"59_seconds", std::chrono::seconds(59), "just now"},
                                           StampCase{"60_seconds", std::chrono::seconds(60), "1m ago"},
                                           StampCase{"59_minutes",
                                                     std::chrono::minutes(59) + std::chrono::seconds(59),
                                                     "59m ago"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The time zone belongs to the whole process, so it is saved, changed and put back. The checks use
// EXPECT, which does not return, so a failed one still reaches the restoring lines.
TEST(ResearchTimestampClock, AnHourOldShowsTheLocalClockTime) {
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    const Timestamp now = *Timestamp::parseIso8601(u"2024-05-01T11:00:00Z");
    // Exactly one hour old, the first age shown as a clock time. Kolkata is 5:30 ahead of UTC, so
    // 10:00Z reads 15:30.
    EXPECT_EQ(ResearchProgressWidget::formatTimestamp(QStringLiteral("2024-05-01T10:00:00Z"), now),
              QStringLiteral("15:30"));
    // 12:00 at +02:00 is the same moment, 10:00Z, so the offset in the text must be honoured.
    EXPECT_EQ(ResearchProgressWidget::formatTimestamp(QStringLiteral("2024-05-01T12:00:00+02:00"), now),
              QStringLiteral("15:30"));
    // Text that is no timestamp comes back unchanged.
    EXPECT_EQ(ResearchProgressWidget::formatTimestamp(QStringLiteral("yesterday"), now),
              QStringLiteral("yesterday"));
    // An unset variable has to be removed again: TZ set to an empty text means UTC to the C
    // library, not the zone of the system.
    if (previous.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

}  // namespace
