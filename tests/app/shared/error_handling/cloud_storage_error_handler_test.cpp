// The cloud error handler: how a failure becomes a cloud error, which failures may be retried, and what
// the user is shown for each (a dialog per kind, an error toast, a warning toast).

#include "shared/widgets/error_handling/cloud_storage_error_handler.h"

#include "core/exceptions/supabase_chat_error.h"
#include "shared/services/dialogs.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_message_toast.h"
#include "shared/widgets/zuno_modal_dialog.h"
#include "support/fake_clock.h"

#include "../kit_harness.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using ChatKind = SupabaseChatError::Kind;

// Holds one row of the conversion table. The failure is a factory and not a ready exception, so
// each test makes its own exception object and can hold on to the pointer it passes in.
struct ConversionCase {
    const char* name;
    std::function<std::exception_ptr()> failure;
    ChatKind kind;
    QString code;
    QString message;
    QString userText;
};

// GoogleTest finds this by argument lookup when it prints a parameter, so it has to stay in the
// namespace of ConversionCase. Without it a failing row would be printed as the raw bytes of the
// struct.
void PrintTo(const ConversionCase& row, std::ostream* out) {
    *out << row.name;
}

class CloudErrorConversion : public ::testing::TestWithParam<ConversionCase> {};

// Converts the row's failure under the operation name "send message" and compares all parts of the
// result. The operation name shows up in the expected technical message but not in the expected
// user text.
TEST_P(CloudErrorConversion, ChoosesTheKindByTheWordsOfTheFailure) {
    // The factory is called once and its result kept. Equality of exception pointers means the
    // same exception object, so a second call would yield a different pointer and the cause check
    // at the end would fail.
    const std::exception_ptr failure = GetParam().failure();
    const std::shared_ptr<const SupabaseChatError> converted =
        CloudStorageErrorHandler::convertToSupabaseError(failure, QStringLiteral("send message"));
    // Must be an ASSERT, as the lines below dereference the pointer.
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->kind(), GetParam().kind);
    EXPECT_EQ(converted->code(), GetParam().code);
    EXPECT_EQ(converted->message(), GetParam().message);
    EXPECT_EQ(converted->userFriendlyMessage(), GetParam().userText);
    EXPECT_EQ(converted->originalError(), failure) << "the failure is kept as the cause";
}

// Makes a failure that is no cloud error, so its text is all the handler has to go by.
std::exception_ptr plainFailure(const char* text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

// Rows with one telling word come first, then rows where two words compete: "auth timeout" has an
// auth word and a network word and must give NETWORK_ERROR. A text with no known word still gets
// the network kind, so the code UNKNOWN_ERROR is what sets it apart. The int 42 has no what() to
// read, hence the fixed text "Unknown error". The last argument turns the row name into part of
// the test name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudErrorConversion,
    ::testing::Values(
        ConversionCase{"refused_connection", [] { return plainFailure("Connection refused by 127.0.0.1"); },
                       ChatKind::network, "NETWORK_ERROR", "Network error during send message",
                       "Network error occurred. Please check your connection and try again."},
        ConversionCase{"unauthorized", [] { return plainFailure("401 Unauthorized"); },
                       ChatKind::authentication, "AUTH_ERROR", "Authentication error during send message",
                       "Authentication error. Please sign in again."},
        ConversionCase{"upload", [] { return plainFailure("upload rejected"); }, ChatKind::storage,
                       "STORAGE_ERROR", "Storage error during send message",
                       "File operation failed. Please try again."},
        ConversionCase{"none_of_the_words", [] { return plainFailure("Disk on fire"); }, ChatKind::network,
                       "UNKNOWN_ERROR", "Unknown error during send message: Disk on fire",
                       // Nothing says the network failed: the user reads what did.
                       "Disk on fire"},
        // Network words win over auth words, and auth words over storage words.
        ConversionCase{"timeout_before_auth", [] { return plainFailure("auth timeout"); }, ChatKind::network,
                       "NETWORK_ERROR", "Network error during send message",
                       "Network error occurred. Please check your connection and try again."},
        ConversionCase{"auth_before_file", [] { return plainFailure("no auth for file"); },
                       ChatKind::authentication, "AUTH_ERROR", "Authentication error during send message",
                       "Authentication error. Please sign in again."},
        ConversionCase{"not_an_exception", [] { return std::make_exception_ptr(42); }, ChatKind::network,
                       "UNKNOWN_ERROR", "Unknown error during send message: Unknown error", "Unknown error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share its suite name with the parameterised fixture, because the instantiated
// suite is registered as Table/CloudErrorConversion. The exception pointer holds a copy of the
// error, so the comparison is by value. The empty cause shows that the error was not wrapped in a
// second one, and the operation name "x" leaves no trace in it.
TEST(CloudErrorConversion, KeepsACloudErrorAsItIs) {
    const StorageError quota = StorageError::quotaExceeded();
    const std::shared_ptr<const SupabaseChatError> converted =
        CloudStorageErrorHandler::convertToSupabaseError(std::make_exception_ptr(quota), QStringLiteral("x"));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(*converted, quota);
    EXPECT_FALSE(converted->originalError());
}

// Pairs each failure with whether it may be retried. For foreign failures the text decides,
// whatever its case: "SERVER UNAVAILABLE" passes while "server down" does not. For cloud errors
// the text is ignored, so a NetworkError saying "connection reset" with the code NETWORK_ERROR is
// refused, and a StorageError saying just "x" with UPLOAD_FAILED is accepted.
TEST(CloudErrorRecovery, TrustsCloudErrorsAndReadsOtherFailures) {
    const QList<std::pair<std::exception_ptr, bool>> cases{
        {plainFailure("Server Unavailable right now"), true},
        {plainFailure("SERVER UNAVAILABLE"), true},
        {plainFailure("server down"), false},
        {plainFailure("read timeout"), true},
        {plainFailure("network unreachable"), true},
        {plainFailure("bad request"), false},
        {std::make_exception_ptr(NetworkError::connectionTimeout(QStringLiteral("upload"))), true},
        // A cloud error answers for itself even when its text has a retry word.
        {std::make_exception_ptr(
             NetworkError(QStringLiteral("connection reset"), QStringLiteral("NETWORK_ERROR"))),
         false},
        {std::make_exception_ptr(StorageError(QStringLiteral("x"), QStringLiteral("UPLOAD_FAILED"))), true},
    };
    // The index goes into the message because an exception pointer prints nothing that would tell
    // the cases apart.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(CloudStorageErrorHandler::isRecoverable(cases[i].first), cases[i].second) << "case " << i;
    }
}

// Gives each test a shown 900 by 600 window with a toast host that runs on a fake clock, so a
// toast's time passes when a test advances the clock and not while it waits or takes pictures.
class CloudErrorPresentation : public ::testing::Test {
protected:
    CloudErrorPresentation() : harness({900, 600}) {
        host = new ToastHost(harness.root.get(), clock);
        // The dialog history is static and outlives a test. Tests here read it by index from 0, so
        // records left over from elsewhere would shift every position; the destructor clears it
        // again for whatever runs next.
        Dialogs::clearHistory();
        harness.root->show();
    }
    ~CloudErrorPresentation() override { Dialogs::clearHistory(); }

    // Returns the toasts that are left after pending deletions are carried out. A toast pointer
    // taken from an earlier call may dangle after this one.
    QList<ZunoMessageToast*> onScreen() {
        // Objects given to deleteLater are otherwise not destroyed until control returns to an
        // event loop, and a plain processEvents call does not do it either.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return host->toasts();
    }

    // Declared before the harness on purpose of order: members are destroyed in reverse, so the
    // clock outlives the window and the toast host that refers to it.
    FakeClock clock;
    KitHarness harness;
    ToastHost* host = nullptr;
};

// Passes true as the last argument of handleError, which asks for a dialog where the default gives
// a toast. Cloud errors pick their dialog by kind, and foreign failures are converted first:
// "Unauthorized" ends in the authentication dialog, while a text with no known word gets the
// generic one despite its network kind.
TEST_F(CloudErrorPresentation, DialogPerKindInsteadOfAToast) {
    const QList<std::pair<std::exception_ptr, QString>> cases{
        {std::make_exception_ptr(StorageError::fileNotFound(QStringLiteral("a.png"))),
         QStringLiteral("storageErrorDialog")},
        {std::make_exception_ptr(AuthenticationError::unauthorized()), QStringLiteral("authErrorDialog")},
        {std::make_exception_ptr(NetworkError::connectionTimeout(QStringLiteral("upload"))),
         QStringLiteral("networkErrorDialog")},
        {plainFailure("Unauthorized"), QStringLiteral("authErrorDialog")},
        // No network word: not shown as a connection problem.
        {plainFailure("Failed to load AI models"), QStringLiteral("genericErrorDialog")},
    };
    // Each dialog shows for real, inside the harness's root, until it is closed.
    for (const auto& [failure, dialogName] : cases) {
        SCOPED_TRACE(dialogName.toStdString());
        // The task is kept and not awaited yet, since it stays suspended until the loop below has
        // found the dialog and closed it.
        QCoro::Task<> handling = CloudStorageErrorHandler::handleError(
            harness.root.get(), failure, QStringLiteral("upload"), [] {}, true);
        ZunoModalDialog* dialog = nullptr;
        // Looks for a visible dialog and not just the first of that name. The name authErrorDialog
        // comes up twice in the table, and the closed one from the earlier round may still be a
        // child of the root.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (ZunoModalDialog* shown : harness.root->findChildren<ZunoModalDialog*>(dialogName)) {
                if (shown->isVisible()) {
                    dialog = shown;
                }
            }
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->parentWidget(), harness.root.get());
        // Closing has to come before waitFor. The handling ends when its dialog does, so waiting
        // first would never return.
        dialog->finish(QString());
        QCoro::waitFor(std::move(handling));
    }
    QStringList shown;
    for (const Dialogs::Record& record : Dialogs::history()) {
        shown.append(record.objectName);
    }
    // The history keeps the dialogs in the order they were opened, so this also proves that each
    // case opened exactly one.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("storageErrorDialog"), QStringLiteral("authErrorDialog"),
                                  QStringLiteral("networkErrorDialog"), QStringLiteral("authErrorDialog"),
                                  QStringLiteral("genericErrorDialog")}));
    EXPECT_TRUE(Dialogs::history().at(0).texts.contains(QStringLiteral("File: a.png")));
    // The fourth case began as a plain runtime_error without any code, so a code among its texts
    // shows that the dialog was fed the converted error.
    EXPECT_TRUE(Dialogs::history().at(3).texts.contains(QStringLiteral("Error Code: AUTH_ERROR")));
    // Compared as a whole list: the generic dialog shows the failure's own text and adds no code
    // or tips.
    EXPECT_EQ(Dialogs::history().at(4).texts, QStringList{QStringLiteral("Failed to load AI models")});
    EXPECT_TRUE(onScreen().isEmpty());
}

// Checks that handleError does not complete while its dialog is open, by setting a flag right
// after the await.
TEST_F(CloudErrorPresentation, TheAuthenticationDialogIsAwaitedUntilItCloses) {
    bool done = false;
    // The captures live in the lambda object and not in the coroutine frame. The lambda therefore
    // needs a name and must outlive the coroutine; calling a temporary would leave the resumed
    // body with dangling references.
    auto handling = [&]() -> QCoro::Task<> {
        co_await CloudStorageErrorHandler::handleError(
            harness.root.get(),
            std::make_exception_ptr(AuthenticationError::unauthorized(QStringLiteral("chat"))),
            QStringLiteral("load chat"), {}, true);
        done = true;
    };
    auto running = handling();
    QCoreApplication::processEvents();
    auto* dialog = harness.root->findChild<QWidget*>(QStringLiteral("authErrorDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(done);
    auto* cancel = dialog->findChild<ZunoButton*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    // The click ends the dialog, and the events processed next give the suspended coroutine the
    // chance to resume and set the flag.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

TEST_F(CloudErrorPresentation, StorageAndNetworkShortcutsOpenTheirDialogs) {
    // Answers queue up, one for each dialog opened below. An answered dialog ends without a click,
    // which lets the waitFor calls return.
    Dialogs::setNextAnswer(QString());
    Dialogs::setNextAnswer(QString());
    QCoro::waitFor(
        CloudStorageErrorHandler::handleStorageError(harness.root.get(), StorageError::quotaExceeded()));
    QCoro::waitFor(CloudStorageErrorHandler::handleNetworkError(harness.root.get(),
                                                                NetworkError(QStringLiteral("offline"))));
    ASSERT_EQ(Dialogs::history().size(), 2);
    EXPECT_EQ(Dialogs::history().at(0).title, QStringLiteral("Storage Quota Exceeded"));
    EXPECT_EQ(Dialogs::history().at(1).title, QStringLiteral("Connection Error"));
}

// Checks content, place and lifetime of a warning toast. The toast pointer is used before the next
// onScreen call, which may delete it.
TEST_F(CloudErrorPresentation, WarningSitsAtTheTopCentreForItsDurationWithoutRetry) {
    CloudStorageErrorHandler::showWarning(
        harness.root.get(), QStringLiteral("Message sent but failed to save to history"), 3000ms);
    ASSERT_EQ(onScreen().size(), 1);
    ZunoMessageToast* toast = onScreen().front();
    EXPECT_EQ(toast->options().type, MessageType::warning);
    EXPECT_EQ(toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(),
              QStringLiteral("Message sent but failed to save to history"));
    EXPECT_EQ(toast->findChild<ZunoButton*>(QStringLiteral("retryButton")), nullptr);
    EXPECT_EQ(toast->geometry().top(), CloudStorageErrorHandler::kToastTopOffset);
    // Integer rounding of centres can differ by a pixel: a window 900 wide spans 0 to 899 and
    // reports 449, not 449.5.
    EXPECT_NEAR(toast->geometry().center().x(), harness.root->rect().center().x(), 1);
    EXPECT_TRUE(harness.root->rect().contains(toast->geometry()));
    harness.snap(QStringLiteral("cloud_warning_toast_top_centre"));
    // Probes both sides of the limit. At 2999 ms the toast must still be there, and one more
    // millisecond makes the full 3000 and removes it.
    clock.advance(3000ms - 1ms);
    EXPECT_EQ(onScreen().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(onScreen().isEmpty());
}

// Leaves out the last argument of handleError, so the failure becomes a toast. The call completes
// while the toast is still up, which is why waitFor can come before the click.
TEST_F(CloudErrorPresentation, RetryToastRunsTheCallbackOnce) {
    int retries = 0;
    QCoro::waitFor(CloudStorageErrorHandler::handleError(
        harness.root.get(),
        std::make_exception_ptr(NetworkError::connectionTimeout(QStringLiteral("upload"))),
        QStringLiteral("send message"), [&] { ++retries; }));
    ASSERT_EQ(onScreen().size(), 1);
    auto* retry = onScreen().front()->findChild<ZunoButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(harness.root->rect().contains(onScreen().front()->geometry()));
    harness.snap(QStringLiteral("cloud_error_toast_with_retry"));
    // One click must run the callback once and also take the toast away, so it cannot be pressed
    // again.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(onScreen().isEmpty());
}

}  // namespace
