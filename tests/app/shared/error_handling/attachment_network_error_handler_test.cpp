/*
 * Checks how a failed attachment send is handled: which dialog appears, and whether the send runs
 * again. Each row scripts the exception of every run and the user's answers. The test queues those
 * answers, passes a counting send operation to the handler, and compares the runs, the result and
 * the dialog history with the row. The answers and the history live in static state of Dialogs, so
 * the fixture clears them around each test.
 */
#include "shared/widgets/attachment_network_error_handler.h"
#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "shared/services/dialogs.h"

#include "support/await_task.h"

#include "../kit_harness.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// The recoverable failure of these rows: it leads to the retry dialog, unlike the NetworkError
// built with the code NETWORK_ERROR further down.
std::exception_ptr connectionTimeout() {
    return std::make_exception_ptr(NetworkError::connectionTimeout(QStringLiteral("upload")));
}

// One scripted send, from the failures and answers that go in to the runs and dialogs that must
// come out.
struct SendCase {
    const char* name;
    // What run n (from 1) throws; null: it sends.
    std::function<std::exception_ptr(int run)> failure;
    // Queued answers of the dialogs, in order.
    QStringList answers;
    // Counts the first attempt as well, so one confirmed retry gives 2.
    int expectedRuns;
    bool expectSent;
    // objectName of every dialog shown, in order.
    QStringList expectedDialogs;
};

// Gives each test the row's own name in place of a number, so names must be unique and hold only
// letters, digits and underscores.
std::string sendCaseName(const ::testing::TestParamInfo<SendCase>& info) {
    return info.param.name;
}

class AttachmentSendHandling : public ::testing::TestWithParam<SendCase> {
protected:
    // Clears before the test as well as after it, so leftovers from other tests in the process
    // cannot answer or count here.
    void SetUp() override { Dialogs::clearHistory(); }
    void TearDown() override { Dialogs::clearHistory(); }

    KitHarness harness;
};

TEST_P(AttachmentSendHandling, AsksBeforeEveryFurtherRunAndShowsTheFailureByItsKind) {
    const SendCase& row = GetParam();
    for (const QString& answer : row.answers) {
        // Each call adds one answer to the queue. All of them must be there before the send
        // starts, because the dialogs take them while the operation runs.
        Dialogs::setNextAnswer(answer);
    }
    const QList<AttachmentModel> attachments{
        AttachmentModel{.id = QStringLiteral("a"), .name = QStringLiteral("a.png")},
        AttachmentModel{.id = QStringLiteral("b"), .name = QStringLiteral("b.pdf")}};
    int runs = 0;
    QList<qsizetype> dialogsBeforeRun;
    // The lambda captures local variables by reference. That holds because awaitTask returns only
    // when the handling is over, while those locals still exist.
    const AttachmentNetworkErrorHandler::SendOperation send = [&]() -> QCoro::Task<QList<AttachmentModel>> {
        // Counted before failure() is asked, so the first run is number 1, as the rows expect.
        ++runs;
        dialogsBeforeRun.append(Dialogs::history().size());
        if (const std::exception_ptr failure = row.failure(runs)) {
            // Thrown inside a coroutine, the exception is kept in the task and reaches the handler
            // when it awaits the send.
            std::rethrow_exception(failure);
        }
        co_return attachments;
    };

    const std::optional<QList<AttachmentModel>> sent = awaitTask(
        AttachmentNetworkErrorHandler::handleNetworkOperation(attachments, harness.root.get(), send));

    EXPECT_EQ(runs, row.expectedRuns);
    // An empty optional means that nothing was sent, whether the user cancelled or the failure
    // allowed no retry.
    EXPECT_EQ(sent.has_value(), row.expectSent);
    if (sent) {
        EXPECT_EQ(*sent, attachments);
    }
    QStringList shown;
    for (const Dialogs::Record& record : Dialogs::history()) {
        shown.append(record.objectName);
    }
    EXPECT_EQ(shown, row.expectedDialogs);
    // Run n comes only after n - 1 dialogs: nothing is sent again without the user's "Retry".
    for (qsizetype run = 0; run < dialogsBeforeRun.size(); ++run) {
        // The index starts at 0, so the first run must see no dialog, the second exactly one and
        // the third two.
        EXPECT_EQ(dialogsBeforeRun.at(run), run) << "run " << run + 1;
    }
}

// In the row with three dialogs, two "retry" answers lead to runs 2 and 3, and "cancel" on the
// third dialog ends it with nothing sent. The other kinds of failure show one dialog and are not
// run again. The authentication row throws a plain std::runtime_error, so only its message can
// lead to the auth dialog.
INSTANTIATE_TEST_SUITE_P(
    Rows, AttachmentSendHandling,
    ::testing::Values(
        SendCase{"sent_at_once", [](int) { return std::exception_ptr(); }, {}, 1, true, {}},
        SendCase{"recoverable_then_retry_sends",
                 [](int run) { return run == 1 ? connectionTimeout() : std::exception_ptr(); },
                 {QStringLiteral("retry")},
                 2,
                 true,
                 {QStringLiteral("retryDialog")}},
        SendCase{"recoverable_then_cancel",
                 [](int) { return connectionTimeout(); },
                 {QStringLiteral("cancel")},
                 1,
                 false,
                 {QStringLiteral("retryDialog")}},
        SendCase{
            "retries_run_out_after_three_dialogs",
            [](int) { return connectionTimeout(); },
            {QStringLiteral("retry"), QStringLiteral("retry"), QStringLiteral("cancel")},
            3,
            false,
            {QStringLiteral("retryDialog"), QStringLiteral("retryDialog"), QStringLiteral("retryDialog")}},
        SendCase{"storage_error_goes_to_the_storage_dialog",
                 [](int) {
                     return std::make_exception_ptr(StorageError(
                         QStringLiteral("Storage error during upload"), QStringLiteral("STORAGE_ERROR")));
                 },
                 {QStringLiteral("ok")},
                 1,
                 false,
                 {QStringLiteral("storageErrorDialog")}},
        SendCase{"network_error_goes_to_the_network_dialog",
                 [](int) {
                     // The same type as the time-out above but with another code, and this one
                     // gets the network dialog with no offer to retry.
                     return std::make_exception_ptr(NetworkError(QStringLiteral("Network error during send"),
                                                                 QStringLiteral("NETWORK_ERROR")));
                 },
                 {QStringLiteral("ok")},
                 1,
                 false,
                 {QStringLiteral("networkErrorDialog")}},
        SendCase{"missing_file_is_shown_once_as_a_storage_failure",
                 [](int) {
                     // A missing file would fail again on each run, so it is shown once, in the
                     // storage dialog.
                     return std::make_exception_ptr(AttachmentException::fileNotFound(
                         QStringLiteral("a.png"), QStringLiteral("/gone/a.png")));
                 },
                 {QStringLiteral("ok")},
                 1,
                 false,
                 {QStringLiteral("storageErrorDialog")}},
        SendCase{"authentication_failure_goes_to_the_auth_dialog",
                 [](int) { return std::make_exception_ptr(std::runtime_error("auth refused the token")); },
                 {QStringLiteral("ok")},
                 1,
                 false,
                 {QStringLiteral("authErrorDialog")}}),
    sendCaseName);

}  // namespace
