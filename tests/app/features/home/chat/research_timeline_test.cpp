/*
 * Checks a timeline that turns the research events among chat messages into steps, shown as a
 * strip of tiles with the details of the selected step. Small builders make runs of messages, the
 * fixture shows them in a narrow window on a fake clock, and the tests then feed in changed runs
 * through setRun, settle, and read back the selection, labels, spinners and scroll offset. Chip
 * labels, step looks and the time format are checked by direct calls, without building a timeline.
 * A recurring question is when the choice made by a tap survives and when the current message
 * takes over again.
 */
#include "features/home/chat/research/clamped_text_view.h"
#include "features/home/chat/research/deep_research_timeline_widget.h"

#include "shared/widgets/zuno_loading.h"

#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The event type is inserted last, so it replaces any event_type already in extra. The timestamp
// comes from a fresh FakeClock, so advancing the fixture's clock does not affect it.
UnifiedChatMessageModel researchEvent(const QString& id, const QString& eventType, const QString& content,
                                      QJsonObject extra = {}, bool loading = false) {
    UnifiedChatMessageModel message;
    message.id = id;
    message.content = content;
    message.role = ChatRole::assistant;
    message.timestamp = FakeClock().now();
    message.isLoading = loading;
    extra.insert(QStringLiteral("event_type"), eventType);
    message.metadata = extra;
    return message;
}

// Ids count from event-0 but the texts from Step 1. The six types repeat through the modulo: in a
// run of 8, indexes 6 and 7 are session_start and source_discovery again. The confidence cycles
// from 0.5 to 0.9 every five steps.
QList<UnifiedChatMessageModel> tideRun(int steps = 3) {
    static const QStringList types{QStringLiteral("session_start"),     QStringLiteral("source_discovery"),
                                   QStringLiteral("confidence_update"), QStringLiteral("content_analysis"),
                                   QStringLiteral("strategy_change"),   QStringLiteral("final_summary")};
    QList<UnifiedChatMessageModel> run;
    for (int i = 0; i < steps; ++i) {
        run.append(researchEvent(QStringLiteral("event-%1").arg(i), types.at(i % types.size()),
                                 QStringLiteral("Step %1 looked at the tide tables of the coast.").arg(i + 1),
                                 QJsonObject{{QStringLiteral("iteration"), i + 1},
                                             {QStringLiteral("current_confidence"), 0.5 + 0.1 * (i % 5)},
                                             {QStringLiteral("total_sources"), 4 + i}}));
    }
    return run;
}

// Returns the first label of that name that is visible within root, skipping hidden ones. With
// none visible it returns an empty string, so a comparison with real text fails instead of
// crashing.
QString labelText(const QWidget* root, const QString& name) {
    for (const QLabel* label : root->findChildren<QLabel*>(name)) {
        if (label->isVisibleTo(root)) {
            return label->text();
        }
    }
    return {};
}

// Holds one flag per visible tile, in the order found, so comparing the list checks the number of
// tiles as well. A tile without the property reads as false.
QList<bool> tileSelection(const QWidget* root) {
    QList<bool> selection;
    for (const QWidget* tile : root->findChildren<QWidget*>(QStringLiteral("timelineTile"))) {
        if (tile->isVisibleTo(root)) {
            selection.append(tile->property("selected").toBool());
        }
    }
    return selection;
}

class ResearchTimelineTest : public ::testing::Test {
protected:
    // The stretch takes up the spare height below, so the timeline is not pulled out to fill the
    // window.
    DeepResearchTimelineWidget* timeline(QList<UnifiedChatMessageModel> messages,
                                         UnifiedChatMessageModel current) {
        auto* widget =
            harness.add(new DeepResearchTimelineWidget(std::move(messages), std::move(current), &clock));
        harness.layout->addStretch();
        harness.root->show();
        settleEvents();
        return widget;
    }

    // Declared ahead of the harness so that it outlives the root and the timeline that holds its
    // address.
    FakeClock clock;
    KitHarness harness{{480, 700}};
};

// One message is no research event and the other has an event type that is not accepted, so
// neither becomes a step. The selected index is still 0 then, so it does not prove that a step
// exists.
TEST_F(ResearchTimelineTest, MessagesWithoutResearchEventsGiveAnEmptyView) {
    UnifiedChatMessageModel plain = UnifiedChatMessageModel::fromAssistant(QStringLiteral("Hello"));
    UnifiedChatMessageModel unknown = researchEvent(QStringLiteral("x"), QStringLiteral("research_step"), {});
    DeepResearchTimelineWidget* widget = timeline({plain, unknown}, plain);
    EXPECT_TRUE(widget->researchSteps().isEmpty());
    EXPECT_EQ(widget->selectedStepIndex(), 0);
    EXPECT_FALSE(widget->isVisibleTo(harness.root.get()));
}

TEST_F(ResearchTimelineTest, SelectsTheCurrentMessageOrElseTheLastStep) {
    const QList<UnifiedChatMessageModel> run = tideRun();
    // The index counts from 0 and the label from 1: run.at(1) is index 1 and reads "Step 2 of 3".
    // Its type is source_discovery, which gives the title checked below.
    DeepResearchTimelineWidget* widget = timeline(run, run.at(1));
    EXPECT_EQ(widget->selectedStepIndex(), 1);
    EXPECT_EQ(unannouncedScrollAreas(widget), QStringList()) << "the strip of tiles is no stop of its own";
    EXPECT_EQ(labelText(widget, QStringLiteral("timelineStepCount")), QStringLiteral("Step 2 of 3"));
    EXPECT_EQ(labelText(widget, QStringLiteral("timelineStepTitle")), QStringLiteral("Discovering Sources"));
    EXPECT_EQ(labelText(widget, QStringLiteral("timelineStepContent")), run.at(1).content);
    EXPECT_EQ(tileSelection(widget), (QList<bool>{false, true, false}));

    // Only the id differs from a message of the run, which shows that the match goes by id and not
    // by content. With no match the last step, index 2, is selected.
    UnifiedChatMessageModel elsewhere = run.at(1);
    elsewhere.id = QStringLiteral("not-in-the-run");
    widget->setRun(run, elsewhere);
    settleEvents();
    EXPECT_EQ(widget->selectedStepIndex(), 2);
    EXPECT_EQ(labelText(widget, QStringLiteral("timelineStepCount")), QStringLiteral("Step 3 of 3"));
}

TEST_F(ResearchTimelineTest, ATapSelectsLocallyUntilTheRunGrows) {
    QList<UnifiedChatMessageModel> run = tideRun(8);
    DeepResearchTimelineWidget* widget = timeline(run, run.last());
    // The last step is selected at this point, yet the strip has not moved: the first showing does
    // not scroll to the selection.
    EXPECT_EQ(widget->stripScrollOffset(), 0) << "a new timeline starts at its first step";

    QWidget* first = widget->findChildren<QWidget*>(QStringLiteral("timelineTile")).value(0);
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    settleEvents();
    EXPECT_EQ(widget->selectedStepIndex(), 0);
    EXPECT_EQ(labelText(widget, QStringLiteral("timelineStepCount")), QStringLiteral("Step 1 of 8"));
    EXPECT_EQ(tileSelection(widget), (QList<bool>{true, false, false, false, false, false, false, false}));

    // Each tile is a button named by its step, pressed by Space as by a tap.
    EXPECT_EQ(unannouncedControls(), QStringList());
    QWidget* second = widget->findChildren<QWidget*>(QStringLiteral("timelineTile")).value(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(second)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name),
              widget->researchSteps().at(1).title());
    QTest::keyClick(second, Qt::Key_Space);
    settleEvents();
    EXPECT_EQ(widget->selectedStepIndex(), 1);
    // Goes back to the first tile, so that the repeated setRun below has a choice to keep that
    // differs from its current message.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    settleEvents();

    // The same inputs again keep the tap's choice.
    widget->setRun(run, run.last());
    settleEvents();
    EXPECT_EQ(widget->selectedStepIndex(), 0);

    // A new message of the run selects the current message again and scrolls to it.
    run.append(researchEvent(QStringLiteral("event-8"), QStringLiteral("research_complete"),
                             QStringLiteral("Done")));
    // The current message is index 6 while the new last one is index 8, so the check can tell
    // following the current message from jumping to the end.
    widget->setRun(run, run.at(6));
    settleEvents();
    EXPECT_EQ(widget->selectedStepIndex(), 6);
    EXPECT_EQ(widget->stripScrollTarget(), 6 * DeepResearchTimelineWidget::kTileWidth);
    // The position is taken at half the duration and again after a further full one, by which time
    // the animation is over. The fake clock makes both readings repeatable.
    clock.advance(DeepResearchTimelineWidget::kScrollDuration / 2);
    const int halfway = widget->stripScrollOffset();
    clock.advance(DeepResearchTimelineWidget::kScrollDuration);
    const auto* strip = widget->findChild<QScrollArea*>(QStringLiteral("timelineStrip"));
    ASSERT_NE(strip, nullptr);
    // The target is a plain tile offset and may lie beyond what the strip can scroll. With a
    // target of 600 and a maximum of 500, say, the strip must come to rest at 500.
    const int reachable = std::min(widget->stripScrollTarget(), strip->horizontalScrollBar()->maximum());
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, reachable);
    EXPECT_EQ(widget->stripScrollOffset(), reachable);
}

TEST_F(ResearchTimelineTest, SpinnersFollowTheLoadingStep) {
    QList<UnifiedChatMessageModel> run = tideRun(3);
    run[2].isLoading = true;
    DeepResearchTimelineWidget* widget = timeline(run, run.at(2));
    // A tile with no spinner and one with a hidden spinner both count as not spinning. Unlike
    // tileSelection, this does not skip hidden tiles.
    const auto spinningTiles = [&] {
        QList<bool> spinning;
        for (const QWidget* tile : widget->findChildren<QWidget*>(QStringLiteral("timelineTile"))) {
            const auto* spinner = tile->findChild<ZunoLoading*>();
            spinning.append(spinner && spinner->isVisibleTo(tile));
        }
        return spinning;
    };
    EXPECT_EQ(spinningTiles(), (QList<bool>{false, false, true}));
    EXPECT_NE(widget->findChild<ZunoLoading*>(QStringLiteral("timelineHeaderSpinner")), nullptr);

    // Step 0 is not loading, so the header spinner goes, while the last tile keeps its own: the
    // header follows the selected step and the tile follows its position in the run.
    widget->selectStep(0);
    settleEvents();
    EXPECT_EQ(widget->findChild<ZunoLoading*>(QStringLiteral("timelineHeaderSpinner")), nullptr);
    EXPECT_EQ(spinningTiles(), (QList<bool>{false, false, true})) << "only the last step's tile spins";

    // A loading step that is not the last shows its icon.
    run[1].isLoading = true;
    run[2].isLoading = false;
    // The run keeps its length, but its loading flags and the current message differ from before.
    // The header spinner returning shows that the earlier choice of step 0 has given way to step
    // 1.
    widget->setRun(run, run.at(1));
    settleEvents();
    EXPECT_EQ(spinningTiles(), (QList<bool>{false, false, false}));
    EXPECT_NE(widget->findChild<ZunoLoading*>(QStringLiteral("timelineHeaderSpinner")), nullptr);
}

// The expected labels are compared as a whole list, so their order and number matter, and an empty
// list means that no chip is shown.
struct ChipCase {
    const char* name;
    QJsonObject metadata;
    QStringList labels;
};

class ResearchChips : public ::testing::TestWithParam<ChipCase> {};

TEST_P(ResearchChips, ListTheDetailsInOrder) {
    EXPECT_EQ(DeepResearchTimelineWidget::metadataChipLabels(GetParam().metadata), GetParam().labels);
}

// Confidence is shown with one decimal: 0.8567 becomes 85.67 and then 85.7%, and 0.5 becomes
// 50.0%. A number given as text yields no chip. When current_confidence is present it alone
// decides, so even an unusable text there keeps the plain confidence from being shown.
INSTANTIATE_TEST_SUITE_P(
    Research, ResearchChips,
    ::testing::Values(
        ChipCase{"none", QJsonObject{{QStringLiteral("event_type"), QStringLiteral("error")}}, {}},
        ChipCase{
            "all_in_order",
            QJsonObject{{QStringLiteral("step"), 4},
                        {QStringLiteral("complexity_level"), QStringLiteral("high")},
                        {QStringLiteral("total_sources"), 12},
                        {QStringLiteral("confidence"), 0.8567},
                        {QStringLiteral("iteration"), 2}},
            {QStringLiteral("Iteration 2"), QStringLiteral("Confidence: 85.7%"), QStringLiteral("12 sources"),
             QStringLiteral("Complexity: high"), QStringLiteral("Step 4")}},
        ChipCase{
            "current_confidence_first",
            QJsonObject{{QStringLiteral("current_confidence"), 0.5}, {QStringLiteral("confidence"), 0.9}},
            {QStringLiteral("Confidence: 50.0%")}},
        ChipCase{
            "confidence_as_text", QJsonObject{{QStringLiteral("confidence"), QStringLiteral("0.9")}}, {}},
        ChipCase{"current_confidence_as_text_hides_the_other",
                 QJsonObject{{QStringLiteral("current_confidence"), QStringLiteral("high")},
                             {QStringLiteral("confidence"), 0.9}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepLookCase {
    const char* eventType;
    const char* title;
    const char* shortLabel;
    ZunoGlyph icon;
};

class ResearchStepLooks : public ::testing::TestWithParam<StepLookCase> {};

// Titles are read as UTF-8 because one of them holds an emoji, which Latin-1 cannot express; the
// event types are plain ASCII.
TEST_P(ResearchStepLooks, FollowTheEventType) {
    ResearchStep step;
    step.eventType = QString::fromLatin1(GetParam().eventType);
    EXPECT_EQ(step.title(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(step.shortLabel(), QString::fromUtf8(GetParam().shortLabel));
    EXPECT_EQ(step.icon(), GetParam().icon);
}

// The last two rows get the same general look: knowledge_graph_update has none of its own and ends
// up where an unknown type does. The event type doubles as the test name, so each may appear once
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Research, ResearchStepLooks,
    ::testing::Values(
        StepLookCase{"session_start", "Research Session Started", "Start", ZunoGlyph::playCircle},
        StepLookCase{"classification_complete", "Question Analysis Complete", "Analyzed",
                     ZunoGlyph::analytics},
        StepLookCase{"ai_evaluation_start", "AI Evaluation Started", "AI Eval", ZunoGlyph::psychology},
        StepLookCase{"final_summary", "🎯 Final Research Answer", "Final Answer", ZunoGlyph::star},
        StepLookCase{"error", "Error Occurred", "Error", ZunoGlyph::errorOutline},
        StepLookCase{"knowledge_graph_update", "Research Step", "Step", ZunoGlyph::science},
        StepLookCase{"something_new", "Research Step", "Step", ZunoGlyph::science}),
    [](const auto& info) { return std::string(info.param.eventType); });

// The colour is looked up in the theme at each call, so the same step gives a different one once
// the theme changes. Without the colour extension it falls back to a fixed blue.
TEST_F(ResearchTimelineTest, TheAccentStepColourComesFromTheTheme) {
    ResearchStep step;
    step.eventType = QStringLiteral("classification_start");
    EXPECT_EQ(step.color(harness.root.get()), ColorsExtension::standard().cyan);
    ZunoThemeData plain = ZunoTheme::darkThemeData();
    plain.colorExtension.reset();
    harness.themeScope->setTheme(plain);
    EXPECT_EQ(step.color(harness.root.get()), QColor(0x21, 0x96, 0xF3));
}

// India is 5:30 ahead of UTC, so 08:33:09 becomes 14:03:09; the half hour shows that minutes are
// shifted as well as hours.
TEST(ResearchTimelineTime, ShowsHoursMinutesAndSecondsInLocalTime) {
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    // The C library rereads TZ on this call, so it is needed after the change here and again after
    // the old value is put back, or later tests could run in the wrong zone.
    tzset();
    EXPECT_EQ(DeepResearchTimelineWidget::formatTime(*Timestamp::parseIso8601(u"2024-05-01T08:33:09Z")),
              QStringLiteral("14:03:09"));
    // The comparison above is an EXPECT, so a mismatch does not return early and the zone is still
    // restored.
    if (previous.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

TEST_F(ResearchTimelineTest, Screens) {
    for (const int width : {800, 480}) {
        KitHarness window({width, 520});
        // Six steps show each type of tideRun once. The last one is loading, so the pictures
        // include a spinner, while the selection stays on the third.
        QList<UnifiedChatMessageModel> run = tideRun(6);
        run.last().isLoading = true;
        auto* widget = window.add(new DeepResearchTimelineWidget(run, run.at(2), &clock));
        window.layout->addStretch();
        window.root->show();
        settleEvents();
        window.inEachTheme([&](const QString& theme) {
            for (const QLabel* label : widget->findChildren<QLabel*>()) {
                // Looks for visible single-line labels that need more width than they have, in
                // each theme and at both window widths.
                if (label->isVisibleTo(widget) && !label->wordWrap()) {
                    EXPECT_LE(label->sizeHint().width(), label->width()) << qPrintable(label->text());
                }
            }
            // Tile labels are ClampedTextView and not QLabel, so the loop above misses them; they
            // are asked directly whether their text was cut.
            for (const ClampedTextView* tileLabel :
                 widget->findChildren<ClampedTextView*>(QStringLiteral("timelineTileLabel"))) {
                EXPECT_FALSE(tileLabel->isCut()) << qPrintable(tileLabel->text());
            }
            TestScreenshots::save(window.root.get(),
                                  QStringLiteral("research_timeline_%1%2").arg(width).arg(theme));
        });
    }
}

}  // namespace
