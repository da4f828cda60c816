// The transcription page's sections on their own: the duration, date and preview formats, the storage
// card, the history section and its items, the confirmation questions and the error recovery dialog.

#include "features/discovery/widgets/transcription_confirm_dialog.h"
#include "features/discovery/widgets/transcription_formats.h"
#include "features/discovery/widgets/transcription_history_item.h"
#include "features/discovery/widgets/transcription_history_section.h"
#include "features/discovery/widgets/transcription_storage_card.h"

#include "shared/services/dialogs.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/error_recovery_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_button.h"
#include "start/theme/zuno_context_extension.h"

#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Builds each formatter or widget directly, feeds it fixed values, and checks the text, colours,
// visibility and signals that come out. The formats are checked through tables of named rows, and
// widgets are put into a KitHarness window, shown and settled first, because visibility and
// geometry mean little before layout has run. The recovery dialog tests really open the dialog and
// click its buttons, while the confirmation test queues its answers in Dialogs and reads back what
// was asked. That queue and history are shared static state, so those tests clear the history
// before they begin.
Timestamp localTime(int year, int month, int day, int hour, int minute) {
    // The time is built in the machine's own zone and the expected strings repeat the same hours,
    // so rows such as "Today 09:05" hold in whatever zone the tests run.
    return Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime));
}

// The default duration of 65 seconds is for tests that don't look at it. Pass one explicitly where
// the shown figure matters.
TranscriptionModel record(const QString& id, const QString& text, Timestamp createdAt,
                          std::chrono::seconds duration = 65s) {
    TranscriptionModel model;
    model.id = id;
    model.text = text;
    model.createdAt = createdAt;
    model.recordingDuration = duration;
    // The length is derived from the text so the two can't disagree. QString::size counts UTF-16
    // code units, so a character outside the basic plane counts as two.
    model.textLength = text.size();
    return model;
}

// A missing label gives a marker such as "<no historyDate>" in place of a null dereference, so the
// comparison fails with a message that names the label. A label that exists but is empty gives an
// empty string, which stays distinct from the marker.
QString labelText(const QWidget* root, const QString& name) {
    const auto* label = root->findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Every one-line label shown in `widget` has room for its whole text and lies inside `widget`.
bool labelsFitIn(const QWidget* widget) {
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        // Visibility is asked relative to the widget, so a label hidden inside it is skipped
        // whether or not the window itself is on screen. Wrapping labels are skipped because their
        // text may be wider than one line and still be shown whole.
        if (!label->isVisibleTo(widget) || label->wordWrap()) {
            continue;
        }
        // One pixel of slack absorbs rounding in the font metrics: a text 81 pixels wide passes in
        // an 80-pixel label, and one of 82 fails.
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->width() + 1) {
            ADD_FAILURE() << label->objectName().toStdString() << " cut: " << label->text().toStdString();
            return false;
        }
        // A label may sit several layouts deep, so its corner is mapped into the widget's
        // coordinates before the rectangles are compared. Its own geometry is relative to its
        // direct parent only.
        const QRect inWidget(label->mapTo(widget, QPoint(0, 0)), label->size());
        if (!widget->rect().contains(inWidget)) {
            ADD_FAILURE() << label->objectName().toStdString() << " outside its card";
            return false;
        }
    }
    return true;
}

}  // namespace

struct DurationCase {
    const char* name;
    // Microseconds let the rows be written in seconds or milliseconds, since both convert without
    // loss.
    std::chrono::microseconds elapsed;
    const char* shown;
};

class DurationFormat : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationFormat, ShowsWholeMinutesAndSeconds) {
    // Converting to std::string makes the comparison with the char pointer one of contents, and
    // lets a failure print readable text.
    EXPECT_EQ(TranscriptionFormats::duration(GetParam().elapsed).toStdString(), GetParam().shown);
}

// Minutes are padded to two digits but never carried into hours: 3725 seconds is 62 times 60 plus
// 5, hence "62:05". The 65,900 ms row would give "01:06" if the format rounded, so it pins
// truncation.
INSTANTIATE_TEST_SUITE_P(Table, DurationFormat,
                         testing::Values(DurationCase{"zero", 0s, "00:00"},
                                         DurationCase{"under_a_minute", 59s, "00:59"},
                                         DurationCase{"fraction_dropped", 65'900ms, "01:05"},
                                         DurationCase{"hour_not_wrapped", 3660s, "61:00"},
                                         DurationCase{"hour_and_change", 3725s, "62:05"},
                                         DurationCase{"three_digit_minutes", 6000s, "100:00"}),
                         [](const testing::TestParamInfo<DurationCase>& info) {
                             // The row name becomes part of the test's name, so it must be unique
                             // in the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct DateCase {
    const char* name;
    Timestamp createdAt;
    // The current time is passed in with each row, so the result doesn't depend on the day the
    // test runs.
    Timestamp now;
    const char* shown;
};

class HistoryDateFormat : public testing::TestWithParam<DateCase> {};

TEST_P(HistoryDateFormat, CountsElapsedDays) {
    EXPECT_EQ(TranscriptionFormats::historyDate(GetParam().createdAt, GetParam().now).toStdString(),
              GetParam().shown);
}

// The rows span 8 hours 55 minutes, 9, 26, 73, 145 and 193 hours, which are 0, 0, 1, 3, 6 and 8
// whole days. The extra hour on the later rows is a margin: if the clocks go forward between 5 and
// 13 March, the last one is still exactly 192 hours, or eight days. Its date is written day first,
// so "5/3/2025" is the fifth of March.
INSTANTIATE_TEST_SUITE_P(
    Table, HistoryDateFormat,
    testing::Values(
        DateCase{"today_padded", localTime(2025, 3, 5, 9, 5), localTime(2025, 3, 5, 18, 0), "Today 09:05"},
        // Elapsed 24-hour periods, not calendar days: last night is still today.
        DateCase{"late_last_night", localTime(2025, 3, 4, 23, 0), localTime(2025, 3, 5, 8, 0), "Today 23:00"},
        DateCase{"twenty_six_hours", localTime(2025, 3, 4, 7, 30), localTime(2025, 3, 5, 9, 30),
                 "Yesterday 07:30"},
        DateCase{"three_days", localTime(2025, 3, 2, 12, 0), localTime(2025, 3, 5, 13, 0), "3 days ago"},
        DateCase{"six_days", localTime(2025, 2, 27, 12, 0), localTime(2025, 3, 5, 13, 0), "6 days ago"},
        DateCase{"eight_days_unpadded", localTime(2025, 3, 5, 10, 0), localTime(2025, 3, 13, 11, 0),
                 "5/3/2025"}),
    [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// Checks both sides of the limit: 100 units come back unchanged, and 101 lose the last one and
// gain three dots. The dots are added on top of the limit, so a cut preview is 103 units long.
TEST(TranscriptionPreview, CutsAfterOneHundredCodeUnits) {
    const QString hundred(100, u'a');
    EXPECT_EQ(TranscriptionFormats::preview(hundred), hundred);
    EXPECT_EQ(TranscriptionFormats::preview(hundred + u'b'), hundred + QStringLiteral("..."));
}

struct StorageCase {
    const char* name;
    StorageInfo info;
    TranscriptionStorageCard::Level level;
    ZunoGlyph glyph;
    const char* usage;
    // Kept apart from the report's ratio because the bar is capped: a ratio of 1.04 is drawn as
    // 1.0.
    double bar;
};

// Nothing here ties the figures together, so a row must pick a ratio that agrees with its sizes.
// For 480 used and 20 available that is 480 / 500 = 0.96.
StorageInfo storage(int files, int usedMB, int availableMB, double ratio, bool near) {
    StorageInfo info;
    info.totalFiles = files;
    info.totalSizeMB = usedMB;
    info.availableSpaceMB = availableMB;
    info.usageRatio = ratio;
    info.isNearLimit = near;
    return info;
}

class StorageCardLevels : public testing::TestWithParam<StorageCase> {};

TEST_P(StorageCardLevels, ShowsTheReportAtItsLevel) {
    KitHarness harness({800, 400});
    auto* card = harness.add(new TranscriptionStorageCard);
    // The stretch takes the spare height of the window, so the card isn't pulled taller than it
    // needs to be.
    harness.layout->addStretch();
    harness.root->show();
    KitHarness::settle();
    EXPECT_FALSE(card->isVisible()) << "no room before the first report";

    const StorageCase& row = GetParam();
    card->showReport(row.info);
    // Feedback is handed over at every level, including normal, where the checks below expect it
    // to stay hidden. The level decides whether it shows, not the mere presence of a text.
    card->showFeedback(QStringLiteral("Storage is getting full."));
    KitHarness::settle();
    // The expected colours are read from the card's own theme, so a change of palette doesn't
    // break the test.
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(card);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->level(), row.level);
    EXPECT_EQ(card->findChild<ZunoSVGIcon*>(QStringLiteral("storageIcon"))->options().glyph, row.glyph);
    EXPECT_EQ(labelText(card, QStringLiteral("storageUsage")).toStdString(), row.usage);
    EXPECT_EQ(labelText(card, QStringLiteral("storageFiles")),
              QStringLiteral("%1 files").arg(row.info.totalFiles));
    EXPECT_DOUBLE_EQ(card->barValue(), row.bar);
    // Only the critical level changes the bar's colour. Near the limit it keeps the primary
    // colour, and the glyph, cleanup button and feedback carry the warning.
    EXPECT_EQ(card->barColor(),
              row.level == TranscriptionStorageCard::Level::critical ? colors.error : colors.primary);
    const bool warns = row.level != TranscriptionStorageCard::Level::normal;
    EXPECT_EQ(card->findChild<ZunoTextButton*>(QStringLiteral("storageCleanupButton"))->isVisible(), warns);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("storageFeedback"))->isVisible(), warns);
    EXPECT_TRUE(labelsFitIn(card));
    TestScreenshots::save(harness.root.get(), QStringLiteral("transcription_storage_") + row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StorageCardLevels,
    testing::Values(
        StorageCase{"critical", storage(40, 480, 20, 0.96, true), TranscriptionStorageCard::Level::critical,
                    ZunoGlyph::warning, "480MB / 500MB", 0.96},
        StorageCase{"near", storage(30, 425, 75, 0.85, true), TranscriptionStorageCard::Level::nearLimit,
                    ZunoGlyph::info, "425MB / 500MB", 0.85},
        StorageCase{"half", storage(12, 250, 250, 0.5, false), TranscriptionStorageCard::Level::normal,
                    ZunoGlyph::storage, "250MB / 500MB", 0.5},
        // Past the budget the total is what is used, and the bar stays full.
        StorageCase{"over_budget", storage(60, 520, 0, 1.04, true), TranscriptionStorageCard::Level::critical,
                    ZunoGlyph::warning, "520MB / 520MB", 1.0},
        // A report that could not be made arrives all zero and is drawn as such.
        StorageCase{"all_zero", StorageInfo{}, TranscriptionStorageCard::Level::normal, ZunoGlyph::storage,
                    "0MB / 0MB", 0.0}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

TEST(TranscriptionStorageCardTest, CleanupAsksThroughItsSignal) {
    KitHarness harness({800, 400});
    auto* card = harness.add(new TranscriptionStorageCard);
    harness.root->show();
    // The report has to be at a warning level, since the cleanup button is hidden at the normal
    // one and couldn't be clicked.
    card->showReport(storage(40, 480, 20, 0.96, true));
    KitHarness::settle();
    QSignalSpy asked(card, &TranscriptionStorageCard::cleanupRequested);
    clickShown(card->findChild<ZunoTextButton*>(QStringLiteral("storageCleanupButton")));
    // Exactly one emission is expected for one click, so a button connected twice would be caught
    // here.
    EXPECT_EQ(asked.count(), 1);
}

// Each test gets its own section in a window that is already shown and laid out, with nothing
// rendered yet. The section is a raw pointer that the fixture doesn't delete.
class TranscriptionHistorySectionTest : public testing::Test {
protected:
    TranscriptionHistorySectionTest() : harness({800, 1000}) {
        section = harness.add(new TranscriptionHistorySection);
        harness.layout->addStretch();
        harness.root->show();
        KitHarness::settle();
    }

    // Records come newest first, five hours apart: t0 at 12:00, t1 at 07:00, and t7 35 hours back.
    // The section is given this order and isn't asked to sort a shuffled list.
    QList<TranscriptionModel> history(int count) const {
        QList<TranscriptionModel> records;
        for (int i = 0; i < count; ++i) {
            records.append(record(QStringLiteral("t%1").arg(i), QStringLiteral("Transcript number %1").arg(i),
                                  now + std::chrono::hours(-i * 5)));
        }
        return records;
    }

    KitHarness harness;
    TranscriptionHistorySection* section = nullptr;
    // A fixed noon keeps the rendered dates the same on every run. It is set by its initializer,
    // so it is ready before any test builds records from it.
    Timestamp now = localTime(2025, 3, 5, 12, 0);
};

TEST_F(TranscriptionHistorySectionTest, ShowsTheNewestFiveOfEight) {
    section->render(history(8), false, now);
    KitHarness::settle();
    // Eight records go in and the first five come out in the order given, so t5 to t7 are left off
    // the page while clearing still stays on offer.
    EXPECT_EQ(section->shownIds(), (QStringList{"t0", "t1", "t2", "t3", "t4"}));
    EXPECT_TRUE(section->findChild<ZunoTextButton*>(QStringLiteral("historyClearAllButton"))->isVisible());
    EXPECT_FALSE(section->findChild<QWidget*>(QStringLiteral("historyEmpty"))->isVisible());
    EXPECT_TRUE(labelsFitIn(section));
    harness.snap(QStringLiteral("transcription_history_eight"));
}

// One section is rendered twice in a row, so the second render must also undo what the first one
// showed.
TEST_F(TranscriptionHistorySectionTest, EmptyAndLoadingStates) {
    section->render({}, false, now);
    KitHarness::settle();
    EXPECT_TRUE(section->findChild<QWidget*>(QStringLiteral("historyEmpty"))->isVisible());
    EXPECT_FALSE(section->findChild<ZunoTextButton*>(QStringLiteral("historyClearAllButton"))->isVisible());

    // Loading takes precedence over the records: two are passed, yet no item may be shown, and
    // neither may the empty notice.
    section->render(history(2), true, now);
    KitHarness::settle();
    EXPECT_TRUE(section->findChild<QWidget*>(QStringLiteral("historyLoading"))->isVisible());
    EXPECT_TRUE(section->shownIds().isEmpty());
    EXPECT_FALSE(section->findChild<QWidget*>(QStringLiteral("historyEmpty"))->isVisible());
}

TEST_F(TranscriptionHistorySectionTest, ItemActionsReachTheSection) {
    section->render(history(2), false, now);
    KitHarness::settle();
    QSignalSpy copied(section, &TranscriptionHistorySection::copyRequested);
    QSignalSpy deleted(section, &TranscriptionHistorySection::deleteRequested);
    QSignalSpy cleared(section, &TranscriptionHistorySection::clearAllRequested);
    // The second item is used on purpose: a handler that always reported the first record would
    // pass with t0. The buttons are then looked up inside the item, because their object names
    // repeat from item to item.
    auto* item = section->findChild<QWidget*>(QStringLiteral("historyItem_t1"));
    ASSERT_NE(item, nullptr);
    clickShown(item->findChild<QWidget*>(QStringLiteral("historyCopyButton")));
    clickShown(item->findChild<QWidget*>(QStringLiteral("historyDeleteButton")));
    clickShown(section->findChild<ZunoTextButton*>(QStringLiteral("historyClearAllButton")));
    // The counts are asserted fatally because the lines after them index into the spies, which
    // would be out of range if nothing had been emitted. Copying carries the record's text, and
    // deleting carries its id.
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.at(0).at(0).toString(), QStringLiteral("Transcript number 1"));
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString(), QStringLiteral("t1"));
    EXPECT_EQ(cleared.count(), 1);
}

TEST(TranscriptionHistoryItemTest, ShowsDateTextAndFigures) {
    KitHarness harness({420, 300});
    const Timestamp now = localTime(2025, 3, 5, 8, 0);
    // One unit over the preview limit, so the item must show a cut text while its length label
    // still counts all 101.
    const QString longText = QString(101, u'w');
    auto* item = harness.add(new TranscriptionHistoryItem(
        record(QStringLiteral("a"), longText, localTime(2025, 3, 4, 23, 0), 3725s), now));
    harness.root->show();
    KitHarness::settle();
    EXPECT_EQ(labelText(item, QStringLiteral("historyDate")), QStringLiteral("Today 23:00"));
    // The 103-unit preview is read through fullText, since a line that long has no room in a
    // 420-pixel window.
    EXPECT_EQ(item->findChild<ElidedLabel*>(QStringLiteral("historyText"))->fullText(),
              QString(100, u'w') + QStringLiteral("..."));
    EXPECT_EQ(labelText(item, QStringLiteral("historyDuration")), QStringLiteral("62:05"));
    EXPECT_EQ(labelText(item, QStringLiteral("historyLength")), QStringLiteral("101 chars"));
    EXPECT_EQ(item->findChild<QWidget*>(QStringLiteral("historyCopyButton"))->toolTip(),
              QStringLiteral("Copy text"));
    EXPECT_EQ(item->findChild<QWidget*>(QStringLiteral("historyDeleteButton"))->toolTip(),
              QStringLiteral("Delete transcription"));
}

// The recovery dialog shown for real over a window, as the page opens it.
class ErrorRecoveryDialogTest : public testing::Test {
protected:
    ErrorRecoveryDialogTest() : harness(size) {
        // The dialog history is static and outlives each test, so it is emptied before a dialog
        // opens.
        Dialogs::clearHistory();
        harness.layout->addStretch();
        harness.root->show();
        KitHarness::settle();
    }

    // Opens the dialog and returns it once pending events have run, or null if none appeared,
    // which callers must assert on. The task is kept in the fixture so that a test can ask later
    // whether the dialog has finished.
    ErrorRecoveryDialog* open(const QString& title, ErrorRecoveryDialog::Options options) {
        shown = ErrorRecoveryDialog::show(
            harness.root.get(), title, QStringLiteral("Something went wrong."),
            [this] {
                // The dialog's state is noted at the moment the retry runs. Checking it after the
                // click would miss a retry that began while the dialog was still up.
                retriedWhileOpen = dialogIsOpen();
                ++retries;
            },
            options);
        settleEvents();
        return harness.root->findChild<ErrorRecoveryDialog*>();
    }

    // A dialog that was destroyed and one that is merely hidden both count as closed, so the
    // answer doesn't depend on when the widget is deleted.
    bool dialogIsOpen() const {
        auto* dialog = harness.root->findChild<ErrorRecoveryDialog*>();
        return dialog != nullptr && dialog->isVisible();
    }

    // Must stay declared before the harness, which is constructed from it; members are initialised
    // in declaration order.
    QSize size{800, 600};
    KitHarness harness;
    std::optional<QCoro::Task<>> shown;
    int retries = 0;
    // False also when no retry ran at all, so it proves something only together with a check that
    // the retry count is 1.
    bool retriedWhileOpen = false;
};

struct RecoveryIconCase {
    const char* title;
    ZunoGlyph glyph;
    const char* role;
};

class ErrorRecoveryIcons : public testing::TestWithParam<RecoveryIconCase> {};

TEST_P(ErrorRecoveryIcons, ChosenByTheWholeTitle) {
    const auto [glyph, role] = ErrorRecoveryDialog::iconFor(QString::fromUtf8(GetParam().title));
    EXPECT_EQ(glyph, GetParam().glyph);
    EXPECT_EQ(role.toStdString(), GetParam().role);
}

// Case is ignored, as the "STORAGE ISSUE" row shows, but the title must match in full: one added
// exclamation mark drops "Permission Required" to the general red error icon. "Timeout Error" gets
// that same icon. With no name generator, these tests are numbered by row.
INSTANTIATE_TEST_SUITE_P(Table, ErrorRecoveryIcons,
                         testing::Values(RecoveryIconCase{"Permission Required", ZunoGlyph::shield, "orange"},
                                         RecoveryIconCase{"STORAGE ISSUE", ZunoGlyph::storage, "red"},
                                         RecoveryIconCase{"Hardware Issue", ZunoGlyph::memory, "purple"},
                                         RecoveryIconCase{"Connection Issue", ZunoGlyph::wifiOff, "blue"},
                                         RecoveryIconCase{"Timeout Error", ZunoGlyph::errorOutline, "red"},
                                         RecoveryIconCase{"Error", ZunoGlyph::errorOutline, "red"},
                                         RecoveryIconCase{"Permission Required!", ZunoGlyph::errorOutline,
                                                          "red"}));

TEST_F(ErrorRecoveryDialogTest, PermissionDialogOffersSettingsAndStaysOpenOnAnOutsideTap) {
    int settingsOpened = 0;
    ErrorRecoveryDialog::Options options;
    options.recoverySteps =
        QStringList{"Grant microphone permission when prompted", "If no prompt appears, check app settings"};
    options.showSettingsButton = true;
    options.onOpenSettings = [&settingsOpened] { ++settingsOpened; };
    options.showCleanupButton = true;  // without its action: no Clean Up
    ErrorRecoveryDialog* dialog = open(QStringLiteral("Permission Required"), options);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->actionIds(), (QStringList{"cancel", "openSettings", "tryAgain"}));
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogStepsHeading")), QStringLiteral("What you can do:"));
    // Steps are numbered from zero, so this is the second one in the list.
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogStep1")),
              QStringLiteral("If no prompt appears, check app settings"));

    // A point three pixels from the dialog's corner falls on the area around the card, which must
    // not dismiss the dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    settleEvents();
    EXPECT_TRUE(dialogIsOpen());

    // Opening the settings closes the dialog, runs its own action once and completes the task,
    // without counting as a retry.
    clickShown(dialog->findChild<QWidget*>(QStringLiteral("openSettingsButton")));
    EXPECT_FALSE(dialogIsOpen());
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(retries, 0);
    EXPECT_TRUE(shown->isReady());
}

TEST_F(ErrorRecoveryDialogTest, TryAgainClosesBeforeTheRetryRuns) {
    ErrorRecoveryDialog* dialog = open(QStringLiteral("Timeout Error"), ErrorRecoveryDialog::Options{});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->actionIds(), (QStringList{"cancel", "tryAgain"}));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogStepsHeading")), nullptr);
    clickShown(dialog->findChild<QWidget*>(QStringLiteral("tryAgainButton")));
    // The count is checked along with the flag below, so a retry that never ran can't pass as one
    // that ran after closing.
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(retriedWhileOpen);
}

TEST_F(ErrorRecoveryDialogTest, EmptyStepsShowNoHeadingAndCancelRunsNothing) {
    ErrorRecoveryDialog::Options options;
    // A list that is set but empty must behave like options left at their defaults: no heading
    // standing over nothing.
    options.recoverySteps = QStringList{};
    ErrorRecoveryDialog* dialog = open(QStringLiteral("Error"), options);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogStepsHeading")), nullptr);
    clickShown(dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
    EXPECT_FALSE(dialogIsOpen());
    EXPECT_EQ(retries, 0);
    EXPECT_TRUE(shown->isReady());
}

TEST(TranscriptionConfirmDialogTest, AnswersYesOnlyForTheConfirmButton) {
    KitHarness harness({800, 600});
    harness.root->show();
    Dialogs::clearHistory();
    // The answers are queued and used up one per question, so they must be in the same order as
    // the three calls below. Only the "confirm" id yields true; "cancel" and a null answer both
    // yield false.
    Dialogs::setNextAnswer(QStringLiteral("confirm"));
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    Dialogs::setNextAnswer(QString());
    // waitFor runs the event loop until the question is answered, which turns the coroutine's
    // result into a plain bool.
    EXPECT_TRUE(QCoro::waitFor(TranscriptionConfirmDialog::ask(
        harness.root.get(), TranscriptionConfirmDialog::deleteTranscription())));
    EXPECT_FALSE(QCoro::waitFor(
        TranscriptionConfirmDialog::ask(harness.root.get(), TranscriptionConfirmDialog::clearHistory())));
    EXPECT_FALSE(QCoro::waitFor(
        TranscriptionConfirmDialog::ask(harness.root.get(), TranscriptionConfirmDialog::cleanupStorage())));
    ASSERT_EQ(Dialogs::history().size(), 3);
    EXPECT_EQ(Dialogs::history()[0].title, QStringLiteral("Delete Transcription"));
    EXPECT_EQ(Dialogs::history()[0].actions, (QStringList{"cancel", "confirm"}));
    EXPECT_EQ(
        Dialogs::history()[1].texts,
        QStringList{
            "Are you sure you want to delete all transcription history? This action cannot be undone."});
    EXPECT_EQ(Dialogs::history()[2].title, QStringLiteral("Cleanup Storage"));
}

struct RecoveryScreenCase {
    const char* name;
    const char* title;
    // May be empty, as in the plain error row, which gives the dialog without any list of steps.
    QStringList steps;
    bool settings;
    bool cleanup;
};

class ErrorRecoveryScreens : public testing::TestWithParam<std::tuple<RecoveryScreenCase, QSize>> {};

// Each of the page's recovery dialogs at both window sizes: every caption whole, every button inside the
// card.
TEST_P(ErrorRecoveryScreens, EveryButtonFitsItsCaption) {
    const auto& [row, size] = GetParam();
    KitHarness harness(size);
    harness.layout->addStretch();
    harness.root->show();
    ErrorRecoveryDialog::Options options;
    options.recoverySteps = row.steps;
    // Both actions are always supplied, so the flags alone decide which extra button appears. A
    // flag without its action would show no button, and the row would then test less than it says.
    options.showSettingsButton = row.settings;
    options.onOpenSettings = [] {};
    options.showCleanupButton = row.cleanup;
    options.onCleanupStorage = [] {};
    // The message has several paragraphs and a bullet, which makes the card tall as well as wide.
    // The task is held in a local until the test ends.
    QCoro::Task<> shown = ErrorRecoveryDialog::show(
        harness.root.get(), QString::fromUtf8(row.title),
        QStringLiteral("Microphone access is required. Please grant permission to continue.\n\nTo fix this:\n"
                       "• Grant Microphone permission when prompted"),
        [] {}, options);
    settleEvents();
    auto* dialog = harness.root->findChild<ErrorRecoveryDialog*>();
    ASSERT_NE(dialog, nullptr);
    // A lambda, so the same checks can run once per theme. A fatal assertion inside it leaves only
    // the lambda, not the whole test.
    const auto check = [&] {
        const QWidget* card = dialog->findChild<QWidget*>(QStringLiteral("dialogCard"));
        for (const QString& id : dialog->actionIds()) {
            // Button names are derived from the action ids, so "tryAgain" is looked up as
            // "tryAgainButton". An action whose button is named otherwise fails here.
            auto* button = dialog->findChild<QWidget*>(id + QStringLiteral("Button"));
            ASSERT_NE(button, nullptr) << id.toStdString();
            const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
            EXPECT_TRUE(card->rect().contains(inCard)) << id.toStdString() << " outside the card";
            // Filled buttons are measured by their caption. The other kind is held to its size
            // hint, the width it asks for itself.
            if (auto* filled = qobject_cast<ZunoButton*>(button)) {
                EXPECT_TRUE(captionFits(*filled)) << id.toStdString();
            } else {
                EXPECT_GE(button->width(), button->sizeHint().width()) << id.toStdString();
            }
        }
        EXPECT_TRUE(dialog->rect().contains(card->geometry()));
    };
    // The width is part of the name, so the two window sizes don't overwrite each other's
    // pictures: "transcription_recovery_storage_800" and "transcription_recovery_storage_420",
    // each followed by the theme's suffix.
    const QString name = QStringLiteral("transcription_recovery_%1_%2").arg(row.name).arg(size.width());
    harness.inEachTheme([&](const QString& suffix) {
        check();
        TestScreenshots::save(harness.root.get(), name + suffix);
    });
}

// Six dialogs at two sizes make twelve tests. The narrow size is where a row with three buttons is
// most likely to run out of room.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorRecoveryScreens,
    testing::Combine(
        testing::Values(
            RecoveryScreenCase{
                "permission",
                "Permission Required",
                {"Grant microphone permission when prompted", "If no prompt appears, check app settings",
                 "Ensure microphone is enabled for this app"},
                true,
                false},
            RecoveryScreenCase{"storage",
                               "Storage Issue",
                               {"Delete old recordings to free space", "Use automatic cleanup feature",
                                "Check available storage on your device"},
                               false,
                               true},
            RecoveryScreenCase{
                "hardware",
                "Hardware Issue",
                {"Check if another app is using the microphone", "Close other apps that might be using audio",
                 "Restart the app if the problem persists"},
                false,
                false},
            RecoveryScreenCase{"connection",
                               "Connection Issue",
                               {"Check your internet connection", "Try again when connection is stable",
                                "Ensure you have sufficient bandwidth"},
                               false,
                               false},
            RecoveryScreenCase{"timeout",
                               "Timeout Error",
                               {"Try recording a shorter audio clip", "Check your internet connection",
                                "Try again when connection is more stable"},
                               false,
                               false},
            RecoveryScreenCase{"error", "Error", {}, false, false}),
        testing::Values(QSize(800, 1000), QSize(420, 900))),
    [](const testing::TestParamInfo<std::tuple<RecoveryScreenCase, QSize>>& info) {
        // Joins both parameters into one name, such as "permission_420". Only the width is
        // included, so any sizes added to the table must differ in width.
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param).width());
    });
