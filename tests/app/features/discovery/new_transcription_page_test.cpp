// The transcription page on its route in a themed window, over the real transcription stack of
// transcription_world.h: its views per state, its actions and toasts, the recovery dialogs and the way
// back, with screenshots of each state.

#include "features/discovery/page/new_transcription_page.h"
#include "features/discovery/page/recovery_dialog_choice.h"
#include "features/discovery/widgets/transcription_card_frame.h"
#include "features/discovery/widgets/transcription_formats.h"
#include "features/discovery/widgets/transcription_results_card.h"
#include "features/discovery/widgets/transcription_storage_card.h"

#include "core/di/service_locator.h"
#include "data/repositories/supabase_community_repository.h"
#include "platform/backend/backend_client.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/error_recovery_dialog.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown.h"

#include "app/shared/kit_harness.h"
#include "app/shared/routed_window.h"
#include "support/accessible_tree.h"
#include "support/click_shown.h"
#include "support/qt_printers.h"

#include "transcription_world.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds a record whose fields all follow from its index, so tests can name rows and predict
// values. Index 0 is "record-0", created at `now` and 30 s long; index 1 is seven hours older and
// 47 s long; index 7 is 49 hours older and 149 s long. The text length is taken from the text
// itself so the two can't disagree.
TranscriptionModel storedRecord(int index, Timestamp now) {
    TranscriptionModel model;
    model.id = QStringLiteral("record-%1").arg(index);
    model.text =
        QStringLiteral("Transcript %1: notes about the meeting on the new design, taken while walking.")
            .arg(index);
    model.createdAt = now + std::chrono::hours(-7 * index);
    model.recordingDuration = std::chrono::seconds(30 + 17 * index);
    model.textLength = model.text.size();
    return model;
}

}  // namespace

// The app's router in a window with the page's route opened, the container's holder factory over the
// world's services.
class TranscriptionPageTest : public testing::Test, public RoutedScreensWorld {
protected:
    // Builds the window from nothing and leaves the page on its route with its first loads done. A
    // test may call it several times, with closeWindow() between the calls, and the world's
    // storage and folders carry over. Whatever the page should find at its start (records,
    // recordings, permission, speech reply) has to be put into the world before this call. It must
    // stay void, because ASSERT_NE returns without a value.
    void open(QSize size = kDesktop) {
        // The reset is a coroutine, so it is waited for; registrations left by an earlier open()
        // have to be gone before the new ones are made.
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
        serviceLocator().registerFactory<AudioTranscriptionCubit>(
            [this] { return std::make_shared<AudioTranscriptionCubit>(world.services()); });
        // The discovery tab's feed under the page asks a backend that sends nothing.
        serviceLocator().registerLazySingleton<SupabaseCommunityRepository>(
            [this] { return std::make_shared<SupabaseCommunityRepository>(&nowhere); });
        // The registrations above have to stand before the route is opened, since the page and the
        // feed under it get their services through the locator.
        router = std::make_shared<MainRouter>(nullptr, nullptr);
        // The router, the window and the toasts run on the rig's clock, so settle() moves them
        // together with the services.
        router->setClock(world.rig.clock);
        frameRoutedWindow(root, theme, tabs);
        toasts = showRoutedWindow(root.get(), *router, world.rig.clock, size);
        router->router().go(QStringLiteral("/discovery/new-transcription"));
        settle();
        ASSERT_NE(page(), nullptr);
    }

    // The order matters: the window goes first, while the services its widgets use still exist,
    // and then the locator drops the factories that captured `this`. Both happen in the body
    // because members are destroyed after it, so neither `world` nor `nowhere` is gone while
    // something can still reach it.
    ~TranscriptionPageTest() override {
        closeWindow();
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
    }

    // The community repository is handed this object's address, so it has to live until the
    // locator is reset in the destructor.
    BackendClient nowhere{BackendConfig{}};

    // Looks the page up afresh on each call, so it gives null once the route has been left; the
    // back test relies on that.
    NewTranscriptionPage* page() const {
        return find<NewTranscriptionPage>(QStringLiteral("newTranscriptionPage"));
    }
    // Dereferences the page without a check, so it may be called only while the page is open.
    // After leaving the route, ask the rig instead.
    AudioTranscriptionCubit& holder() const { return *page()->cubit(); }

    /// Lets the page's work (the store, the storage report on its worker) end.
    void settle(int rounds = 20) {
        // Each round moves the rig's clock by 100 ms, sleeps 300 µs of real time so that a worker
        // thread can get on, and then handles the events that arose. The default of 20 rounds is
        // therefore 2 s on the rig's clock, and settle(3) is 300 ms. The clock moves during a
        // recording too, so the recorded time grows with every call.
        for (int round = 0; round < rounds; ++round) {
            world.rig.advance(100ms);
            QThread::usleep(300);
            settleEvents();
        }
    }

    // Writes straight to the storage, past the page, so it belongs before open(), which loads the
    // history. Record 0 is the newest, and the ids run from "record-0" to "record-(count - 1)".
    void saveRecords(int count) {
        // The storage may have been initialised already, and saving needs it ready.
        if (!world.storage->isReady()) {
            world.rig.runVoid(world.storage->initialize());
        }
        for (int index = 0; index < count; ++index) {
            world.rig.runVoid(world.storage->saveTranscription(storedRecord(index, world.rig.clock.now())));
        }
    }

    QString label(const QString& name) const {
        const auto* shown = find<QLabel>(name);
        return shown != nullptr ? shown->text() : QStringLiteral("<none>");
    }

    // Asks for visibility relative to the root, so a hidden parent hides its children, while the
    // state of the window itself plays no part. A widget that doesn't exist counts as not shown,
    // so EXPECT_FALSE(shown(...)) holds for hidden and for never-built widgets alike, and a
    // misspelt name would pass there unnoticed.
    bool shown(const QString& name) const {
        const QWidget* widget = find<QWidget>(name);
        return widget != nullptr && widget->isVisibleTo(root.get());
    }

    /// Every button shown has room for its caption, every one-line label for its text, and whatever stands
    /// in one of the page's cards lies inside it.
    void expectNothingCut() const {
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            // Finds the nearest card above the widget. The walk starts at the parent, so a card is
            // never measured against itself, and a card within a card is measured against the
            // outer one.
            const auto* card = [widget]() -> const QWidget* {
                for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
                    if (qobject_cast<const TranscriptionCardFrame*>(up) != nullptr) {
                        return up;
                    }
                }
                return nullptr;
            }();
            // Widgets outside the cards have no frame to stay in, and the geometry of hidden ones
            // means nothing because layouts pass them over.
            if (card == nullptr || !widget->isVisibleTo(root.get()) || !card->isVisibleTo(root.get())) {
                continue;
            }
            // The widget's position is relative to its direct parent, which may lie several levels
            // below the card, so it is mapped into the card's coordinates before the rectangles
            // are compared.
            const QRect inCard(widget->mapTo(card, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(card->rect().contains(inCard))
                << widget->objectName().toStdString() << " outside " << card->objectName().toStdString();
        }
        // Buttons and labels are searched under the whole root, not only in the cards, so the app
        // bar and open dialogs are checked as well.
        for (const ZunoButton* button : root->findChildren<ZunoButton*>()) {
            if (button->isVisibleTo(root.get())) {
                EXPECT_TRUE(captionFits(*button)) << button->options().text.toStdString();
            }
        }
        for (const QLabel* shownLabel : root->findChildren<QLabel*>()) {
            // Wrapped and line-cut texts are laid out line by line by their own labels.
            if (!shownLabel->isVisibleTo(root.get()) || shownLabel->wordWrap() ||
                shownLabel->text().isEmpty() || qobject_cast<const ElidedLabel*>(shownLabel) != nullptr) {
                continue;
            }
            // One pixel of slack allows for rounding between the measured text and the laid-out
            // width.
            EXPECT_LE(shownLabel->fontMetrics().horizontalAdvance(shownLabel->text()),
                      shownLabel->width() + 1)
                << shownLabel->objectName().toStdString() << ": " << shownLabel->text().toStdString();
        }
    }

    // One world per test, shared by every open() within it. Records, files and the permission
    // status set here outlive a closed window, which is why the tests that loop over sizes can
    // prepare them once.
    TranscriptionWorld world;
};

// Opens the page over an untouched world at both sizes: no recording, no records, no files. Each
// pass closes its window so that the next open() starts with a new one.
TEST_F(TranscriptionPageTest, IdleShowsTheSelectorStatusStorageAndEmptyHistory) {
    for (const QSize size : {kDesktop, kNarrow}) {
        open(size);
        EXPECT_EQ(label(QStringLiteral("recordingStatusTitle")), QStringLiteral("Ready to Record"));
        EXPECT_EQ(label(QStringLiteral("recordingDurationBadge")), QStringLiteral("00:00"));
        EXPECT_FALSE(shown(QStringLiteral("recordingLiveMarker")));
        EXPECT_TRUE(shown(QStringLiteral("storageCard")));
        // With no recordings in the folder the usage is zero, and the limit is written beside it;
        // the storage tests further down measure against these 500 MB.
        EXPECT_EQ(label(QStringLiteral("storageUsage")), QStringLiteral("0MB / 500MB"));
        EXPECT_TRUE(shown(QStringLiteral("startRecordingButton")));
        EXPECT_FALSE(shown(QStringLiteral("resultsCard")));
        EXPECT_TRUE(shown(QStringLiteral("historyEmpty")));
        EXPECT_EQ(find<ZunoDropdown<QString>>(QStringLiteral("languageSelector"))->selected()->value,
                  QStringLiteral("en-US"));
        // The app bar leads back only on a mobile-sized window.
        EXPECT_EQ(shown(QStringLiteral("transcriptionAppBar")), size == kNarrow);
        snapInBothThemes(QStringLiteral("transcription_idle_%1").arg(size.width()),
                         [this] { expectNothingCut(); });
        closeWindow();
    }
}

// Follows one recording from the start button to the clipboard through the real cubit, with no
// state rendered by hand. The same sentence is expected at each station: the live text, the
// result, the transcript label and the clipboard.
TEST_F(TranscriptionPageTest, RecordsStopsSavesListsAndCopies) {
    // Set before the page opens, so that each request made during the recording gets this
    // sentence, whatever the argument.
    world.rig.reply = [](std::size_t) { return QStringLiteral("please write down what i say"); };
    open();
    clickShown(find<QWidget>(QStringLiteral("startRecordingButton")));
    settle();
    ASSERT_TRUE(holder().state().isRecording);
    EXPECT_EQ(label(QStringLiteral("recordingStatusTitle")), QStringLiteral("Recording..."));
    EXPECT_TRUE(shown(QStringLiteral("recordingInProgress")));
    EXPECT_TRUE(shown(QStringLiteral("recordingDot")));
    // Being visible doesn't prove that anything was painted, so the middle pixel is read from a
    // grab. The middle is taken from the image's own size, which keeps it right when the screen
    // scale makes the image larger than the widget.
    const QImage dot = find<QWidget>(QStringLiteral("recordingDot"))->grab().toImage();
    const QColor dotCentre = dot.pixelColor(dot.width() / 2, dot.height() / 2);
    EXPECT_GT(dotCentre.red(), 180) << "the red dot is painted";
    EXPECT_LT(dotCentre.green(), 100);
    EXPECT_TRUE(shown(QStringLiteral("stopRecordingButton")));
    EXPECT_TRUE(shown(QStringLiteral("cancelRecordingButton")));
    // One more second on the clock gives the live transcription time to deliver its text.
    world.rig.advance(1s);
    settleEvents();
    EXPECT_TRUE(shown(QStringLiteral("liveView")));
    EXPECT_TRUE(label(QStringLiteral("liveText")).contains(QStringLiteral("please write down what i say")))
        << label(QStringLiteral("liveText")).toStdString();
    // The exact time depends on how many settle rounds have run, so the badge is compared with the
    // formatted state and not with a fixed text.
    EXPECT_EQ(label(QStringLiteral("recordingDurationBadge")),
              TranscriptionFormats::duration(holder().state().recordingDuration));
    // Without this the comparison above would also hold for a duration that never moved from zero.
    EXPECT_NE(holder().state().recordingDuration, 0s);

    clickShown(find<QWidget>(QStringLiteral("stopRecordingButton")));
    // The stop saves the transcript and then loads the history again; the new row's widget shows on the
    // event loop's next pass.
    for (int round = 0;
         round < 50 && (holder().state().isRecording || holder().state().transcriptionHistory.isEmpty());
         ++round) {
        // Waits until the recording has ended and the history has a row, at most 50 times 5 rounds
        // of 100 ms, which is 25 s on the rig's clock. If that runs out, the assertions below
        // report it.
        settle(5);
    }
    settleEvents();
    ASSERT_EQ(holder().state().transcriptionResult, QStringLiteral("please write down what i say"));
    EXPECT_EQ(TranscriptionResultsCard::View::success,
              find<TranscriptionResultsCard>(QStringLiteral("resultsCard"))->shownView());
    EXPECT_EQ(label(QStringLiteral("transcriptText")), QStringLiteral("please write down what i say"));
    // Has to be fatal, because the next line reads the first entry. Its id was given when the
    // record was saved, so the row's name is built from the state.
    ASSERT_EQ(holder().state().transcriptionHistory.size(), 1);
    EXPECT_TRUE(shown(QStringLiteral("historyItem_") + holder().state().transcriptionHistory[0].id));

    clickShown(find<QWidget>(QStringLiteral("copyTextButton")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("please write down what i say"));
    EXPECT_TRUE(toastMessages().contains(QStringLiteral("Text copied to clipboard")));
}

// The history comes from the storage, while the result text is put into a copy of the state and
// rendered directly, so no recording is needed. The records are saved once and loaded again by
// each open().
TEST_F(TranscriptionPageTest, SuccessWithEightRecordsAtBothSizes) {
    saveRecords(8);
    for (const QSize size : {kDesktop, kNarrow}) {
        open(size);
        AudioTranscriptionState state = holder().state();
        ASSERT_EQ(state.transcriptionHistory.size(), 8);
        state.transcriptionResult = QStringLiteral(
            "Buy milk, call the bank about the card, and book the train to "
            "Lyon for Friday morning.");
        page()->render(state);
        settleEvents();
        EXPECT_TRUE(shown(QStringLiteral("historyClearAllButton")));
        // A screen reader finds every control of the results and the history with a role and a name, and
        // the page's scroll area is no stop of its own.
        EXPECT_EQ(unannouncedControls(), QStringList());
        EXPECT_EQ(unannouncedScrollAreas(page()), QStringList());
        EXPECT_EQ(find<QWidget>(QStringLiteral("copyTextButton"))->width(),
                  find<QWidget>(QStringLiteral("copyToChatButton"))->width());
        snapInBothThemes(QStringLiteral("transcription_success_%1").arg(size.width()),
                         [this] { expectNothingCut(); });
        closeWindow();
    }
}

// One row of the table: `change` edits a copy of the state of a freshly opened page, and the rest
// says what must then be seen. `name` becomes part of the test's name and of the screenshot's, so
// it has to be unique and made of letters, digits and underscores, as GoogleTest demands.
struct ViewCase {
    const char* name;
    std::function<void(AudioTranscriptionState&)> change;
    TranscriptionResultsCard::View view;
    QStringList shownNames;
    QStringList hiddenNames;
};

// Joins the page fixture with the table's parameter, so these tests have open(), shown() and the
// world as well as GetParam().
class TranscriptionPageViews : public TranscriptionPageTest, public testing::WithParamInterface<ViewCase> {};

// Renders the edited state past the cubit, which reaches views such as "retrying" without having
// to provoke them in the services.
TEST_P(TranscriptionPageViews, ShowOneViewPerState) {
    open();
    AudioTranscriptionState state = holder().state();
    GetParam().change(state);
    page()->render(state);
    settleEvents();
    auto* results = find<TranscriptionResultsCard>(QStringLiteral("resultsCard"));
    EXPECT_EQ(results->shownView(), GetParam().view);
    // The card as a whole has to disappear when there is no view to show, not merely stand there
    // empty.
    EXPECT_EQ(results->isVisible(), GetParam().view != TranscriptionResultsCard::View::none);
    for (const QString& name : GetParam().shownNames) {
        EXPECT_TRUE(shown(name)) << name.toStdString();
    }
    for (const QString& name : GetParam().hiddenNames) {
        EXPECT_FALSE(shown(name)) << name.toStdString();
    }
    snapInBothThemes(QStringLiteral("transcription_view_") + GetParam().name, [this] { expectNothingCut(); });
}

INSTANTIATE_TEST_SUITE_P(
    Table, TranscriptionPageViews,
    testing::Values(ViewCase{"live",
                             [](AudioTranscriptionState& s) {
                                 // Both flags are set, as this is a recording with live
                                 // transcription. The transcript isn't finished, so the stop
                                 // button replaces the start button.
                                 s.isRecording = true;
                                 s.isRealtimeTranscribing = true;
                                 s.recordingDuration = 65s;
                                 s.realtimeTranscriptionText =
                                     QStringLiteral("please write down what i say during this");
                             },
                             TranscriptionResultsCard::View::live,
                             {"liveView", "liveText", "stopRecordingButton", "recordingInProgress"},
                             {"startRecordingButton"}},
                    ViewCase{"live_empty",
                             [](AudioTranscriptionState& s) {
                                 // No text has arrived yet; the live view must still open and not
                                 // wait for the first words.
                                 s.isRecording = true;
                                 s.isRealtimeTranscribing = true;
                             },
                             TranscriptionResultsCard::View::live,
                             {"liveView"},
                             {}},
                    ViewCase{"transcribing",
                             [](AudioTranscriptionState& s) { s.isTranscribing = true; },
                             TranscriptionResultsCard::View::transcribing,
                             {"transcribingView", "transcribingButton"},
                             {"transcribingAttempt", "startRecordingButton"}},
                    ViewCase{"retrying",
                             [](AudioTranscriptionState& s) {
                                 // The retry count brings the attempt line. The "transcribing"
                                 // case before it leaves the count alone and expects that line
                                 // hidden.
                                 s.isTranscribing = true;
                                 s.retryCount = 2;
                             },
                             TranscriptionResultsCard::View::transcribing,
                             {"transcribingAttempt"},
                             {}},
                    ViewCase{"permission_permanently_denied",
                             [](AudioTranscriptionState& s) {
                                 // The permission status, not the error text, is what separates
                                 // this case from the next. Once denied for good, the page offers
                                 // the settings and a new check, and no button to request access
                                 // or retry.
                                 s.permissionStatus = PermissionStatus::permanentlyDenied;
                                 s.error = QStringLiteral(
                                     "Microphone access has been permanently denied. Please enable it in "
                                     "app settings to record audio.");
                             },
                             TranscriptionResultsCard::View::error,
                             {"openSettingsButton", "checkPermissionButton"},
                             {"requestPermissionButton", "retryTranscriptionButton"}},
                    ViewCase{"permission_denied",
                             [](AudioTranscriptionState& s) {
                                 // A plain denial can be asked about again, so the request button
                                 // appears and the way to the settings doesn't.
                                 s.permissionStatus = PermissionStatus::denied;
                                 s.error = QStringLiteral("Microphone access is required to record audio.");
                             },
                             TranscriptionResultsCard::View::error,
                             {"requestPermissionButton"},
                             {"openSettingsButton", "recordAgainButton"}},
                    ViewCase{"failure",
                             [](AudioTranscriptionState& s) {
                                 // The permission status is left as it was, so this counts as a
                                 // failed transcription: retry and record again are offered, and
                                 // the count of 1 adds the retry line.
                                 s.retryCount = 1;
                                 s.error = QStringLiteral(
                                     "Transcription failed. Please try recording again.\n\nWhat you can "
                                     "do:\n• Try recording again with clearer audio");
                             },
                             TranscriptionResultsCard::View::error,
                             {"retryTranscriptionButton", "recordAgainButton", "errorViewRetryLine"},
                             {"openSettingsButton"}},
                    ViewCase{"none",
                             [](AudioTranscriptionState&) {},
                             TranscriptionResultsCard::View::none,
                             {},
                             {"resultsCard"}}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// Carries one state through three renders, changing only what each step needs. The labels are read
// straight after render(), without handling events, so render() has to set its texts at once.
TEST_F(TranscriptionPageTest, TextsOfTheTranscribingAndErrorViews) {
    open();
    AudioTranscriptionState state = holder().state();
    state.isTranscribing = true;
    state.retryCount = 2;
    page()->render(state);
    EXPECT_EQ(label(QStringLiteral("transcribingText")), QStringLiteral("Retrying transcription..."));
    EXPECT_EQ(label(QStringLiteral("transcribingAttempt")), QStringLiteral("Attempt 2"));
    EXPECT_EQ(label(QStringLiteral("recordingStatusTitle")), QStringLiteral("Transcribing..."));
    // The retry count stays at 2 from the first render, which is where "Retry attempt: 2" below
    // comes from.
    state.isTranscribing = false;
    state.error = QStringLiteral("It broke");
    page()->render(state);
    EXPECT_EQ(label(QStringLiteral("errorViewTitle")), QStringLiteral("Transcription Failed"));
    EXPECT_EQ(label(QStringLiteral("errorViewRetryLine")), QStringLiteral("Retry attempt: 2"));
    // The error is still "It broke"; the status alone turns the title into the permission one.
    state.permissionStatus = PermissionStatus::restricted;
    page()->render(state);
    EXPECT_EQ(label(QStringLiteral("errorViewTitle")), QStringLiteral("Permission Required"));
}

// Minutes never roll over into hours: 3725 s is 62 times 60 plus 5, shown as "62:05", and 6000 s
// gives three digits of minutes, "100:00".
TEST_F(TranscriptionPageTest, BadgesOfLongRecordings) {
    open();
    for (const auto& [seconds, text] :
         {std::pair{59, "00:59"}, std::pair{3725, "62:05"}, std::pair{6000, "100:00"}}) {
        AudioTranscriptionState state = holder().state();
        state.isRecording = true;
        state.recordingDuration = std::chrono::seconds(seconds);
        page()->render(state);
        EXPECT_EQ(label(QStringLiteral("recordingDurationBadge")), QString::fromLatin1(text));
    }
    // Runs on the last value rendered, "100:00", which is the longest text of the three and so the
    // hardest to fit.
    expectNothingCut();
}

// Goes through the real selector: the list has to be open before the search field is filled, and
// the odd capitals of "KingDom" show that the search ignores case.
TEST_F(TranscriptionPageTest, KingdomPicksBritishEnglish) {
    open();
    auto* selector = find<ZunoDropdown<QString>>(QStringLiteral("languageSelector"));
    selector->open();
    settleEvents();
    selector->searchField()->setText(QStringLiteral("KingDom"));
    settleEvents();
    const QStringList labels = selector->shownLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.first().contains(QStringLiteral("English (United Kingdom)")))
        << labels.first().toStdString();
    snapInBothThemes(QStringLiteral("transcription_language_kingdom"), [] {});
    // Row 0 counts among the filtered rows, so it is the entry checked just above.
    selector->chooseRow(0);
    settleEvents();
    EXPECT_EQ(holder().state().selectedLanguageCode, QStringLiteral("en-GB"));
    // The choice has to reach the speech service too; the state alone would only change what the
    // page displays.
    EXPECT_EQ(world.rig.speech->languageCode(), QStringLiteral("en-GB"));
}

// An error text and the whole choice expected for it. `tryAgain` says which action the button
// runs, and `steps` is only the number of hints, not their wording.
struct ChoiceCase {
    const char* name;
    const char* error;
    const char* title;
    RecoveryDialogChoice::TryAgain tryAgain;
    bool settings;
    bool cleanup;
    qsizetype steps;
};

class RecoveryDialogChoices : public testing::TestWithParam<ChoiceCase> {};

// A plain function from text to choice, so no window is opened. A text may hold several keywords
// and the order of the checks decides: "Microphone PERMISSION missing" is a permission matter
// although it names the microphone, and "network timeout" is a connection issue, not a timeout.
// Case plays no part.
TEST_P(RecoveryDialogChoices, FirstWordThatMatchesDecides) {
    const RecoveryDialogChoice choice = RecoveryDialogChoice::forError(QString::fromUtf8(GetParam().error));
    EXPECT_EQ(choice.title.toStdString(), GetParam().title);
    EXPECT_EQ(choice.tryAgain, GetParam().tryAgain);
    EXPECT_EQ(choice.settingsButton, GetParam().settings);
    EXPECT_EQ(choice.cleanupButton, GetParam().cleanup);
    EXPECT_EQ(choice.steps.size(), GetParam().steps);
}

using TryAgain = RecoveryDialogChoice::TryAgain;
// The last row has no known keyword and falls back to the title "Error" with no steps and neither
// extra button.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryDialogChoices,
    testing::Values(ChoiceCase{"microphone_permission", "Microphone PERMISSION missing",
                               "Permission Required", TryAgain::startRecording, true, false, 3},
                    ChoiceCase{"storage", "Storage is full", "Storage Issue", TryAgain::startRecording, false,
                               true, 3},
                    ChoiceCase{"microphone_only", "Unable to access Microphone", "Hardware Issue",
                               TryAgain::startRecording, false, false, 3},
                    ChoiceCase{"network_and_timeout", "network timeout", "Connection Issue",
                               TryAgain::retryTranscription, false, false, 3},
                    ChoiceCase{"timeout_only", "Operation timed out after a Timeout", "Timeout Error",
                               TryAgain::retryTranscription, false, false, 3},
                    ChoiceCase{"none", "An unexpected error occurred.", "Error", TryAgain::startRecording,
                               false, false, 0}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Here the error comes from the cubit itself, unlike in the rendered cases above: it opens a
// dialog and is then cleared from the state, so the results card doesn't show the same error a
// second time.
TEST_F(TranscriptionPageTest, PublishedErrorOpensItsDialogAndLeavesNoErrorView) {
    world.rig.permissions->status = PermissionStatus::permanentlyDenied;
    open();
    // Counts from the click onwards, whatever opening the page may have recorded.
    Dialogs::clearHistory();
    clickShown(find<QWidget>(QStringLiteral("startRecordingButton")));
    settle();
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history()[0].objectName, QStringLiteral("errorRecoveryDialog"));
    EXPECT_EQ(Dialogs::history()[0].title, QStringLiteral("Permission Required"));
    EXPECT_EQ(holder().state().error, std::nullopt);
    EXPECT_FALSE(shown(QStringLiteral("errorView")));
    auto* dialog = root->findChild<ErrorRecoveryDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The list is compared as a whole, so the order of the buttons is checked along with their
    // presence.
    EXPECT_EQ(dialog->actionIds(), (QStringList{"cancel", "openSettings", "tryAgain"}));

    // "Try Again" runs the start again, which fails the same way and opens the next dialog.
    clickShown(dialog->findChild<QWidget*>(QStringLiteral("tryAgainButton")));
    settle();
    // The history wasn't cleared in between, so two entries mean exactly one new dialog.
    EXPECT_EQ(Dialogs::history().size(), 2);
}

// The error view is rendered by hand, because the cubit has published no error yet. The rig's
// permission is denied as well, since the button makes a real check and not one of the rendered
// state.
TEST_F(TranscriptionPageTest, CheckPermissionStillDeniedSaysSo) {
    world.rig.permissions->status = PermissionStatus::permanentlyDenied;
    open();
    AudioTranscriptionState state = holder().state();
    state.permissionStatus = PermissionStatus::permanentlyDenied;
    state.error = QStringLiteral("Microphone access has been permanently denied.");
    page()->render(state);
    settleEvents();
    clickShown(find<QWidget>(QStringLiteral("checkPermissionButton")));
    settle(3);
    EXPECT_TRUE(toastMessages().contains(QStringLiteral("Microphone permission is still denied")))
        << toastMessages().join(u'|').toStdString();
}

// Asks twice in one recording, first through goBack() and then through Escape, so both ways out
// are shown to lead to the same question. Each answer is set before the step that asks, because it
// is taken by the next dialog.
TEST_F(TranscriptionPageTest, BackWhileRecordingAsksFirst) {
    open();
    clickShown(find<QWidget>(QStringLiteral("startRecordingButton")));
    settle();
    ASSERT_TRUE(holder().state().isRecording);

    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    page()->goBack();
    settle(3);
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Cancel Recording?"));
    // Declining must leave everything as it was: the recording goes on and the route doesn't
    // change.
    EXPECT_TRUE(holder().state().isRecording);
    EXPECT_EQ(location(), QStringLiteral("/discovery/new-transcription"));

    Dialogs::setNextAnswer(QStringLiteral("confirm"));
    QTest::keyClick(page(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(location(), QStringLiteral("/discovery"));
    EXPECT_EQ(page(), nullptr);
    // The page and its cubit can't be reached any more, so the rig's recorder is asked whether the
    // recording really ended.
    EXPECT_FALSE(world.rig.recording->isRecording());
}

// No answer is set beforehand, so the dialog stays open and can be pictured.
TEST_F(TranscriptionPageTest, BackDialogScreenshot) {
    open(kNarrow);
    clickShown(find<QWidget>(QStringLiteral("startRecordingButton")));
    settle();
    page()->goBack();
    settle(3);
    snapInBothThemes(QStringLiteral("transcription_back_dialog"), [this] { expectNothingCut(); });
    // The dialog's cancel button cancels the leaving, not the recording, which is why the
    // recording must still run after the click.
    auto* keep = root->findChild<QWidget*>(QStringLiteral("cancelButton"));
    ASSERT_NE(keep, nullptr);
    clickShown(keep);
    EXPECT_TRUE(holder().state().isRecording);
}

// Deletes in three ways, in an order that matters: a dismissed question, a record that is already
// gone, and an ordinary delete.
TEST_F(TranscriptionPageTest, HistoryDeletesAskAndReport) {
    saveRecords(2);
    open();
    ASSERT_TRUE(shown(QStringLiteral("historyItem_record-1")));
    auto* item = find<QWidget>(QStringLiteral("historyItem_record-1"));

    Dialogs::setNextAnswer(QString());
    clickShown(item->findChild<QWidget*>(QStringLiteral("historyDeleteButton")));
    settle(3);
    EXPECT_EQ(holder().state().transcriptionHistory.size(), 2) << "a dismissed question deletes nothing";

    // Another action removed the record meanwhile.
    world.rig.run(world.storage->deleteTranscription(QStringLiteral("record-1")));
    Dialogs::setNextAnswer(QStringLiteral("confirm"));
    clickShown(item->findChild<QWidget*>(QStringLiteral("historyDeleteButton")));
    settle(3);
    EXPECT_TRUE(toastMessages().contains(QStringLiteral("Transcription not found")));

    Dialogs::setNextAnswer(QStringLiteral("confirm"));
    // The row is looked up by name at this point, since the history may have been laid out again
    // after the deletes above.
    clickShown(find<QWidget>(QStringLiteral("historyItem_record-0"))
                   ->findChild<QWidget*>(QStringLiteral("historyDeleteButton")));
    settle(3);
    EXPECT_TRUE(toastMessages().contains(QStringLiteral("Transcription deleted")));
    EXPECT_FALSE(shown(QStringLiteral("historyItem_record-0")));
}

// The storage card over real recordings: sparse files that take no disk space but count in full.
TEST_F(TranscriptionPageTest, StorageCardNearAndAtTheLimit) {
    // Against the limit of 500 MB these are 85 % and 96 %, one in the warning range and one close
    // to full.
    for (const auto& [megabytes, name] : {std::pair{425, "near"}, std::pair{480, "critical"}}) {
        for (const QSize size : {kDesktop, kNarrow}) {
            // The world outlives each pass, so the folder is emptied first; otherwise leftovers
            // would add to the total.
            QDir(world.rig.recordingsFolder()).removeRecursively();
            QDir().mkpath(world.rig.recordingsFolder());
            QFile file(QDir(world.rig.recordingsFolder()).filePath(QStringLiteral("1700000000000.wav")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // 425 MB are 425 * 1024 * 1024 = 445,644,800 bytes. The widening to 64 bits comes
            // before the multiplication, so sizes from 2048 MB up wouldn't overflow an int either.
            ASSERT_TRUE(file.resize(qint64(megabytes) * 1024 * 1024));
            file.close();
            // The file has to stand at its full size before this, as the storage report is made
            // while the page opens.
            open(size);
            auto* card = find<TranscriptionStorageCard>(QStringLiteral("storageCard"));
            // The report arrives from a worker, so its presence is asserted before it is read.
            ASSERT_TRUE(card->report());
            EXPECT_EQ(card->report()->totalSizeMB, megabytes);
            EXPECT_TRUE(shown(QStringLiteral("storageCleanupButton")));
            EXPECT_TRUE(shown(QStringLiteral("storageFeedback")));
            EXPECT_FALSE(label(QStringLiteral("storageFeedback")).isEmpty());
            // The bar is painted in its colour up to the share used.
            QWidget* bar = find<QWidget>(QStringLiteral("storageProgress"));
            const QImage painted = bar->grab().toImage();
            // The middle of the bar lies inside the filled part only when more than half is used,
            // which 85 % and 96 % both are. rgb() leaves the alpha out of the comparison.
            EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2).rgb(),
                      card->barColor().rgb());
            snapInBothThemes(QStringLiteral("transcription_storage_%1_%2")
                                 .arg(QString::fromLatin1(name))
                                 .arg(size.width()),
                             [this] { expectNothingCut(); });
            closeWindow();
        }
    }
}

// The three questions of the history and the storage card, shown for real on a narrow window.
TEST_F(TranscriptionPageTest, ConfirmationScreens) {
    // Two records bring the delete and clear-all buttons, and the 480 MB file below brings the
    // cleanup button, so all three questions can be asked from one window.
    saveRecords(2);
    QDir().mkpath(world.rig.recordingsFolder());
    QFile file(QDir(world.rig.recordingsFolder()).filePath(QStringLiteral("1700000000000.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(480) * 1024 * 1024));
    file.close();
    open(kNarrow);
    const struct {
        const char* name;
        // A function and not a pointer, so each control is looked up when its turn comes and not
        // before the earlier dialogs have been handled.
        std::function<QWidget*()> control;
    } questions[] = {
        {"delete",
         [this] {
             return find<QWidget>(QStringLiteral("historyItem_record-0"))
                 ->findChild<QWidget*>(QStringLiteral("historyDeleteButton"));
         }},
        {"clear_all", [this] { return find<QWidget>(QStringLiteral("historyClearAllButton")); }},
        {"cleanup", [this] { return find<QWidget>(QStringLiteral("storageCleanupButton")); }},
    };
    for (const auto& question : questions) {
        QWidget* control = question.control();
        ASSERT_NE(control, nullptr) << question.name;
        // On the narrow window the control may lie below the visible part, and a click needs it on
        // screen.
        find<QScrollArea>(QStringLiteral("transcriptionScroll"))->ensureWidgetVisible(control);
        settleEvents();
        clickShown(control);
        // No answer was set, so the real dialog is open. findChild gives a single match, so the
        // previous question's dialog has to be gone by now.
        auto* alert = root->findChild<ZunoAlertDialog*>();
        ASSERT_NE(alert, nullptr) << question.name;
        snapInBothThemes(
            QStringLiteral("transcription_confirm_%1").arg(QString::fromLatin1(question.name)), [alert] {
                // Goes by the dialog's own list of actions, so a button added to a question is
                // checked without a change here.
                for (const ZunoAlertDialog::Action& action : alert->options().actions) {
                    EXPECT_TRUE(captionFits(*alert->actionButton(action.id))) << action.text.toStdString();
                }
            });
        // Cancelling closes the question and spares the records for the next one.
        clickShown(alert->actionButton(QStringLiteral("cancel")));
    }
    // Three questions were asked and each was cancelled, so both records must still be there.
    EXPECT_EQ(holder().state().transcriptionHistory.size(), 2);
}
