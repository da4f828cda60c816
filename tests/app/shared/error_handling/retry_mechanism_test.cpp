/*
 * Checks how a failing action is run again: first silently, then by asking the user in a dialog
 * until the attempts run out, and what the error dialogs say for storage, authentication and
 * network failures. Most tests queue the dialog answers first, then call send with a function that
 * throws on chosen runs, and afterwards compare the result, the run count, the run times and the
 * dialog history. Answers are taken in the order they were queued, so they must be in place before
 * the action starts. The last test queues none and presses the buttons of a dialog that is really
 * shown.
 */
#include "shared/widgets/error_handling/retry_mechanism.h"
#include "core/exceptions/supabase_chat_error.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/error_handling/error_dialogs.h"
#include "shared/widgets/zuno_button.h"

#include "support/fake_clock.h"

#include "../kit_harness.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;

// Runs one smart-retry send, moving the fake clock on until it ends.
class RetryMechanismTest : public ::testing::Test {
protected:
    // The history is static, so it is cleared on both sides of a test: the counts and indexes
    // checked here start from nothing, and no records are left for later suites.
    void SetUp() override { Dialogs::clearHistory(); }
    void TearDown() override { Dialogs::clearHistory(); }

    // Calls failWhen with the run number, counted from 1. If it throws, that run fails; if it
    // returns, the number becomes the action's result, so a result of 2 means that the second run
    // succeeded. An empty result means that the retries were given up.
    std::optional<int> send(std::function<void(int run)> failWhen) {
        bool done = false;
        std::optional<int> result;
        // Kept as a named local because the coroutine reads its captures from the lambda object
        // each time it resumes.
        auto task = [&]() -> QCoro::Task<> {
            result = co_await RetryMechanism::executeWithSmartRetry<int>(
                harness.root.get(),
                [&]() -> QCoro::Task<int> {
                    // Counted and timed before failWhen may throw, so failed runs are recorded as
                    // well.
                    const int run = ++runs;
                    runTimes.append(m_clock.monotonic());
                    failWhen(run);
                    co_return run;
                },
                m_clock);
            done = true;
        };
        // The task starts at once and runs to its first suspension, so the first run happens
        // before the clock is moved.
        auto running = task();
        // Each step fires the timers that are due and then lets the coroutine go on. The limit of
        // 200 steps of 500 ms allows 100 seconds of fake time; a retry that never ends fails the
        // check below instead of hanging the test.
        for (int step = 0; step < 200 && !done; ++step) {
            m_clock.advance(milliseconds(500));
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(done);
        return result;
    }

    KitHarness harness;
    FakeClock m_clock;
    int runs = 0;
    // Holds the fake time at the start of each run, so the difference of two neighbours is the
    // wait between them.
    QList<std::chrono::microseconds> runTimes;
};

// Run 1 throws a recoverable error and run 2 returns 2. This retry is silent: no dialog appears,
// and the gap between the runs is exactly the first retry delay.
TEST_F(RetryMechanismTest, RecoverableFailureThenSuccessReturnsTheSecondRunWithoutDialog) {
    const std::optional<int> result = send([](int run) {
        if (run == 1) {
            throw NetworkError(QStringLiteral("timed out"), QStringLiteral("CONNECTION_TIMEOUT"));
        }
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(Dialogs::history().isEmpty());
    ASSERT_EQ(runTimes.size(), 2);
    EXPECT_EQ(runTimes[1] - runTimes[0], RetryMechanism::retryDelay(1));
}

// Fails every run, so the whole course is seen. Runs 1 and 2 are silent, and the failures of runs
// 3, 4 and 5 each open a dialog, counted as attempts 1 to 3.
TEST_F(RetryMechanismTest, AlwaysRecoverableAsksTheUserUntilTheAttemptsRunOut) {
    Dialogs::setNextAnswer(QStringLiteral("retry"));
    Dialogs::setNextAnswer(QStringLiteral("retry"));
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    const std::optional<int> result = send([](int) { throw std::runtime_error("connection reset by peer"); });

    EXPECT_FALSE(result.has_value());
    // Two silent runs plus three user attempts make 5 runs.
    EXPECT_EQ(runs, 2 + RetryMechanism::kMaxUserAttempts);
    const QList<Dialogs::Record>& dialogs = Dialogs::history();
    // An ASSERT, as the lines below index into the list up to 2.
    ASSERT_EQ(dialogs.size(), RetryMechanism::kMaxUserAttempts);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("send message with attachments Failed"));
    EXPECT_FALSE(dialogs[0].dismissible);
    // A foreign failure stands in as a network error with the fallback sentence.
    EXPECT_EQ(dialogs[0].texts,
              (QStringList{
                  QStringLiteral("Network error occurred. Please check your connection and try again."),
                  QStringLiteral("Attempt 1 of 3 failed."), QStringLiteral("Would you like to try again?")}));
    EXPECT_EQ(dialogs[0].actions, (QStringList{QStringLiteral("cancel"), QStringLiteral("retry")}));
    EXPECT_EQ(dialogs[2].texts.at(1), QStringLiteral("Attempt 3 of 3 failed."));
    // After the last attempt there is nothing left to retry, so that dialog offers no retry
    // button.
    EXPECT_EQ(dialogs[2].actions, QStringList{QStringLiteral("cancel")});
    // Each wait is longer than the one before.
    for (qsizetype i = 2; i < runTimes.size(); ++i) {
        // Five run times give four waits, compared pairwise for i from 2 to 4. The wait between
        // the last two runs is included, so the growth carries on from the silent retry into the
        // user attempts.
        EXPECT_GT(runTimes[i] - runTimes[i - 1], runTimes[i - 1] - runTimes[i - 2]);
    }
}

// The two silent runs fail first and the third is user attempt 1. Its dialog is answered with
// cancel, which leaves 3 runs, one dialog and no result.
TEST_F(RetryMechanismTest, CancelStopsAfterTheFirstUserAttempt) {
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    EXPECT_FALSE(send([](int) { throw std::runtime_error("network down"); }).has_value());
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(Dialogs::history().size(), 1);
}

// Runs 1 to 3 fail. The dialog after run 3 is answered with retry, which starts run 4, and that
// run returns 4.
TEST_F(RetryMechanismTest, RetryChosenOnTheDialogRunsAgainAndCanSucceed) {
    Dialogs::setNextAnswer(QStringLiteral("retry"));
    const std::optional<int> result = send([](int run) {
        if (run < 4) {
            throw StorageError(QStringLiteral("upload"), QStringLiteral("UPLOAD_FAILED"));
        }
    });
    EXPECT_EQ(result, 4);
    ASSERT_EQ(Dialogs::history().size(), 1);
    EXPECT_EQ(Dialogs::history()[0].texts.first(),
              QStringLiteral("Failed to upload file. Please try again."));
}

// An error that may not be retried skips both the silent retry and the retry dialog. The action
// runs once, and the storage dialog explains the failure.
TEST_F(RetryMechanismTest, NotRecoverableRunsOnceAndShowsTheStorageDialog) {
    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    const std::optional<int> result = send([](int) {
        throw StorageError(QStringLiteral("too big"), QStringLiteral("FILE_TOO_LARGE"),
                           QStringLiteral("movie.mov"));
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(Dialogs::history().size(), 1);
    const Dialogs::Record& dialog = Dialogs::history()[0];
    EXPECT_EQ(dialog.title, QStringLiteral("File Too Large"));
    EXPECT_EQ(dialog.iconRole, QStringLiteral("oversized_file"));
    // Unlike the retry dialog, this one may be closed by a tap outside.
    EXPECT_TRUE(dialog.dismissible);
    // The whole list is compared, so the order counts too: message, file, code, then the
    // suggestions that belong to this code.
    EXPECT_EQ(
        dialog.texts,
        (QStringList{QStringLiteral("File is too large. Please choose a smaller file."),
                     QStringLiteral("File: movie.mov"), QStringLiteral("Error Code: FILE_TOO_LARGE"),
                     QStringLiteral("Suggestions:"), QStringLiteral("• Compress the file before uploading"),
                     QStringLiteral("• Split large files into smaller parts"),
                     QStringLiteral("• Use a different file format")}));
}

// A code with no form of its own falls back to the general title and icon. The error names no file
// and the code has no suggestions, so just the message and the code remain.
TEST_F(RetryMechanismTest, UnknownStorageCodeShowsTheGeneralForm) {
    Dialogs::setNextAnswer(QString());
    QCoro::waitFor(ErrorDialogs::showStorageErrorDialog(
        harness.root.get(), StorageError(QStringLiteral("x"), QStringLiteral("DISK_ON_FIRE"))));
    const Dialogs::Record& dialog = Dialogs::history().last();
    EXPECT_EQ(dialog.title, QStringLiteral("Storage Error"));
    EXPECT_EQ(dialog.iconRole, QStringLiteral("general_error"));
    EXPECT_EQ(dialog.texts, (QStringList{QStringLiteral("File operation failed. Please try again."),
                                         QStringLiteral("Error Code: DISK_ON_FIRE")}));
}

// Calls the two dialogs directly, with one queued answer for each, and reads the recorded flags.
// No tap is simulated here.
TEST_F(RetryMechanismTest, AuthAndNetworkDialogsStayOpenOnATapOutside) {
    Dialogs::setNextAnswer(QString());
    Dialogs::setNextAnswer(QString());
    QCoro::waitFor(ErrorDialogs::showAuthErrorDialog(
        harness.root.get(), AuthenticationError(QStringLiteral("x"), QStringLiteral("TOKEN_EXPIRED"))));
    QCoro::waitFor(
        ErrorDialogs::showNetworkErrorDialog(harness.root.get(), NetworkError(QStringLiteral("x"))));
    const QList<Dialogs::Record>& dialogs = Dialogs::history();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_FALSE(dialogs[0].dismissible);
    EXPECT_EQ(dialogs[0].texts.last(),
              QStringLiteral("Your session has expired. Please sign in again to continue."));
    EXPECT_FALSE(dialogs[1].dismissible);
    EXPECT_EQ(dialogs[1].title, QStringLiteral("Connection Error"));
    EXPECT_EQ(dialogs[1].texts.at(2), QStringLiteral("Troubleshooting tips:"));
}

// With no answer queued the dialog stays open until a button is pressed, so its look can be
// checked first and its answer afterwards.
TEST_F(RetryMechanismTest, TheShownRetryDialogAnswersWithTheButtonPressed) {
    harness.root->show();
    bool done = false;
    bool answer = false;
    auto task = [&]() -> QCoro::Task<> {
        answer = co_await RetryMechanism::showRetryDialog(
            harness.root.get(), 1, 3,
            std::make_exception_ptr(NetworkError(QStringLiteral("x"), QStringLiteral("SERVER_UNAVAILABLE"))));
        done = true;
    };
    // Runs up to the point where the dialog waits, so it can be found right away without
    // processing events.
    auto running = task();
    auto* dialog = harness.root->findChild<QWidget*>(QStringLiteral("retryDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QCoreApplication::processEvents();
    // Also saves the light theme but returns to the window's own one, so the sizes and colours
    // read below belong to the dark theme.
    harness.snap(QStringLiteral("retry_dialog"));
    for (const QString& name : {QStringLiteral("cancelButton"), QStringLiteral("retryButton")}) {
        const auto* button = dialog->findChild<ZunoButton*>(name);
        ASSERT_NE(button, nullptr) << qPrintable(name);
        EXPECT_TRUE(captionFits(*button)) << qPrintable(name) << " cuts its label";
    }
    // The title stands above the body and the attempt line is small print.
    const auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    // The body texts are named by their position: 0 is the message and 1 the attempt line.
    const auto* message = dialog->findChild<QLabel*>(QStringLiteral("dialogText0"));
    const auto* attempt = dialog->findChild<QLabel*>(QStringLiteral("dialogText1"));
    ASSERT_TRUE(title && message && attempt);
    EXPECT_EQ(attempt->text(), QStringLiteral("Attempt 1 of 3 failed."));
    EXPECT_GT(title->fontInfo().pixelSize(), message->fontInfo().pixelSize());
    EXPECT_LT(attempt->fontInfo().pixelSize(), message->fontInfo().pixelSize());
    // The card has a surface of its own, set apart from the dimmed page around it.
    const QImage shown = harness.root->grab().toImage();
    const auto* card = dialog->findChild<QWidget*>(QStringLiteral("dialogCard"));
    ASSERT_NE(card, nullptr);
    // Samples near the card's left edge at half height, clear of its corners. The point is mapped
    // to the root because the picture was taken of the whole root.
    const QColor cardFill = shown.pixelColor(card->mapTo(harness.root.get(), QPoint(4, card->height() / 2)));
    const QColor backdrop = shown.pixelColor(dialog->mapTo(harness.root.get(), QPoint(2, 2)));
    // Lightness runs from 0 to 255. The absolute difference lets the card be lighter or darker
    // than the backdrop, as long as they are 12 or more apart.
    EXPECT_GE(qAbs(cardFill.lightness() - backdrop.lightness()), 12)
        << qPrintable(cardFill.name()) << " on " << qPrintable(backdrop.name());

    // A tap outside the card does not close it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    // Still waiting after the tap at (2, 2), so the retry button below is what ends the dialog.
    EXPECT_FALSE(done);
    auto* retry = dialog->findChild<ZunoButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // Resuming may take some turns of the event loop, so this waits up to 2 seconds of real time.
    // The answer is stored before the flag is set, so it is valid once the flag is seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    EXPECT_TRUE(answer);
}

}  // namespace
