/*
 * Checks the two steps that turn a failed sign-in into words for the user. First
 * `AuthErrorHandler::handleError` sorts an exception into an `AuthErrorType` with a message; then
 * `AuthErrorMessages` picks title, detailed text and flags from the type or from its name as text.
 * Both steps are driven by tables in which a row holds an input and the expected answers, and the
 * row's name becomes part of the test's name. The log is captured as well, because the handler
 * must leave a trace of what it was given.
 */
#include "core/exceptions/general_exception.h"
#include "core/services/auth/auth_error_handler.h"
#include "engine/platform_exception.h"
#include "features/auth/auth_error_messages.h"
#include "platform/backend/backend_exception.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Code and the last field are the same for each row, so only kind, status and message can make the
// outcomes differ. Status 0 is used where there was no HTTP answer.
std::exception_ptr backendFailure(BackendErrorKind kind, int status, const char* message) {
    return std::make_exception_ptr(BackendException(
        BackendError{kind, status, QStringLiteral("some_code"), QString::fromUtf8(message), {}}));
}

// One exception and what the handler must make of it. For backend errors the kind is looked at
// before the status: 500 of kind `auth` means the service is unavailable, while 500 of kind
// `function` gives the general text. For platform exceptions the code decides, and their message
// is used only with a code that has no text of its own.
struct HandledCase {
    const char* name;
    // A function, so the exception is made when the test body asks for it and not while the table
    // is built. It can hold anything that can be thrown, even an `int`.
    std::function<std::exception_ptr()> error;
    // Too coarse to tell rows apart by itself: 400, 401 and 404 all give `unknown` and differ only
    // in the message.
    AuthErrorType type;
    // The whole text, compared exactly. "bad jwt" with status 401 is replaced by a fixed sentence,
    // while "No such user" with 404 comes through unchanged.
    const char* message;
};

class HandleError : public ::testing::TestWithParam<HandledCase> {};

TEST_P(HandleError, GivesTheKindAndMessageForTheUser) {
    const HandledCase& row = GetParam();
    LogCapture log;
    const AuthResult result = AuthErrorHandler::handleError(row.error());
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.user.has_value());
    EXPECT_EQ(result.errorType, row.type);
    EXPECT_EQ(result.error, QString::fromUtf8(row.message));
    // Stops the test on an empty log, since `first()` below needs a line. The general line has to
    // come before any detail the handler adds.
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("Authentication error occurred")));
}

// The texts are those the sign-in screen shows; the backend's own message passes only where no fixed text
// applies.
INSTANTIATE_TEST_SUITE_P(
    AuthErrorHandler, HandleError,
    ::testing::Values(
        HandledCase{"socket_failure",
                    [] { return backendFailure(BackendErrorKind::network, 0, "Connection refused"); },
                    AuthErrorType::network, "Please check your internet connection and try again."},
        HandledCase{"status_400", [] { return backendFailure(BackendErrorKind::auth, 400, "bad verifier"); },
                    AuthErrorType::unknown, "Invalid authentication request. Please try again."},
        HandledCase{"status_401", [] { return backendFailure(BackendErrorKind::auth, 401, "bad jwt"); },
                    AuthErrorType::unknown, "Authentication failed. Please check your credentials."},
        HandledCase{"status_429", [] { return backendFailure(BackendErrorKind::auth, 429, "slow down"); },
                    AuthErrorType::serviceUnavailable,
                    "Too many authentication attempts. Please try again later."},
        HandledCase{"status_500", [] { return backendFailure(BackendErrorKind::auth, 500, "down"); },
                    AuthErrorType::serviceUnavailable,
                    "Authentication service is temporarily unavailable. Please try again later."},
        HandledCase{"status_503", [] { return backendFailure(BackendErrorKind::auth, 503, "down"); },
                    AuthErrorType::serviceUnavailable,
                    "Authentication service is temporarily unavailable. Please try again later."},
        HandledCase{"status_504_is_not_a_known_server_error",
                    [] { return backendFailure(BackendErrorKind::auth, 504, "Gateway timed out"); },
                    AuthErrorType::unknown, "Gateway timed out"},
        HandledCase{"status_404_keeps_the_backend_message",
                    [] { return backendFailure(BackendErrorKind::auth, 404, "No such user"); },
                    AuthErrorType::unknown, "No such user"},
        HandledCase{"no_status_keeps_the_backend_message",
                    [] { return backendFailure(BackendErrorKind::auth, 0, "Auth session missing"); },
                    AuthErrorType::unknown, "Auth session missing"},
        HandledCase{"function_refusal_is_no_auth_error",
                    [] { return backendFailure(BackendErrorKind::function, 500, "crashed"); },
                    AuthErrorType::unknown, "An unexpected error occurred. Please try again."},
        HandledCase{"platform_network_error",
                    [] { return std::make_exception_ptr(PlatformException("network_error", "offline")); },
                    AuthErrorType::network, "Please check your internet connection and try again."},
        HandledCase{"platform_sign_in_canceled",
                    [] { return std::make_exception_ptr(PlatformException("sign_in_canceled", "closed")); },
                    AuthErrorType::cancelled, "Sign in was cancelled."},
        HandledCase{"platform_sign_in_cancelled",
                    [] { return std::make_exception_ptr(PlatformException("sign_in_cancelled", "closed")); },
                    AuthErrorType::cancelled, "Sign in was cancelled."},
        HandledCase{
            "platform_sign_in_failed_ignores_its_message",
            [] { return std::make_exception_ptr(PlatformException("sign_in_failed", "Something else")); },
            AuthErrorType::unknown, "Sign-in failed. Please try again."},
        HandledCase{"platform_other_code_keeps_its_message",
                    [] { return std::make_exception_ptr(PlatformException("weird", "Keychain gone")); },
                    AuthErrorType::unknown, "Keychain gone"},
        HandledCase{"platform_other_code_without_message",
                    [] { return std::make_exception_ptr(PlatformException("weird")); },
                    AuthErrorType::unknown, "An unexpected error occurred. Please try again."},
        HandledCase{"cancel_in_any_case",
                    [] { return std::make_exception_ptr(std::runtime_error("User CANCELLED the flow")); },
                    AuthErrorType::cancelled, "Sign in was cancelled."},
        HandledCase{
            "anything_else",
            [] { return std::make_exception_ptr(GeneralException(QStringLiteral("Sign-in timed out"))); },
            AuthErrorType::unknown, "An unexpected error occurred. Please try again."},
        HandledCase{"not_a_std_exception", [] { return std::make_exception_ptr(42); }, AuthErrorType::unknown,
                    "An unexpected error occurred. Please try again."}),
    [](const ::testing::TestParamInfo<HandledCase>& info) { return std::string(info.param.name); });

// `std::logic_error` with the text "odd" fits none of the known cases, so its type and text go to
// the log, exactly once. The returned result is left aside; on failure the whole log is printed.
TEST(AuthErrorHandler, NamesTheTypeOfAnUnknownError) {
    LogCapture log;
    AuthErrorHandler::handleError(std::make_exception_ptr(std::logic_error("odd")));
    EXPECT_TRUE(log.lines()
                    .filter(QStringLiteral("Unknown authentication error type: std::logic_error - odd"))
                    .size() == 1)
        << log.lines().join(u'\n').toStdString();
}

// A code as text and what the message functions must give for it; `std::nullopt` is the case where
// no code was recorded.
struct CodeCase {
    const char* name;
    std::optional<QString> code;
    const char* title;
    // Serves as the expected value for both `canRetryFromCode` and `shouldDisplayErrorFromCode`,
    // which agree in each row. Only the exact name "cancelled" makes it false: the user ended that
    // sign-in and needs no error shown.
    bool retry;
};

class MessagesFromCode : public ::testing::TestWithParam<CodeCase> {};

// Names must match letter for letter. "Cancelled" and "AuthErrorType.cancelled" are not in the
// name table, so both are treated as `unknown`: titled "Sign In Error", displayed and open to
// retry.
TEST_P(MessagesFromCode, FollowTheTypeNamedExactly) {
    const CodeCase& row = GetParam();
    EXPECT_EQ(AuthErrorMessages::getErrorTitleFromCode(row.code), QString::fromUtf8(row.title));
    EXPECT_EQ(AuthErrorMessages::canRetryFromCode(row.code), row.retry);
    EXPECT_EQ(AuthErrorMessages::shouldDisplayErrorFromCode(row.code), row.retry);
    // Works out the type by the name table, with `unknown` for a missing or unmatched code, so the
    // detailed text reached by code can be compared with the one reached by type.
    const AuthErrorType type = row.code
                                   ? authErrorTypeNames().valueOf(*row.code).value_or(AuthErrorType::unknown)
                                   : AuthErrorType::unknown;
    EXPECT_EQ(AuthErrorMessages::getDetailedMessageFromCode(row.code),
              AuthErrorMessages::getDetailedMessage(type));
}

INSTANTIATE_TEST_SUITE_P(
    AuthErrorMessages, MessagesFromCode,
    ::testing::Values(
        CodeCase{"network", QStringLiteral("network"), "Connection Error", true},
        CodeCase{"cancelled", QStringLiteral("cancelled"), "Sign In Cancelled", false},
        CodeCase{"service_unavailable", QStringLiteral("serviceUnavailable"), "Service Unavailable", true},
        CodeCase{"unknown", QStringLiteral("unknown"), "Sign In Error", true},
        CodeCase{"other_letter_case", QStringLiteral("Cancelled"), "Sign In Error", true},
        CodeCase{"type_text_form", QStringLiteral("AuthErrorType.cancelled"), "Sign In Error", true},
        CodeCase{"empty", QString(), "Sign In Error", true},
        CodeCase{"none", std::nullopt, "Sign In Error", true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Pins the wording itself, which the table above does not do: there two calls are compared with
// each other, and a changed sentence would pass.
TEST(AuthErrorMessages, DetailedMessagesOfEachType) {
    EXPECT_EQ(AuthErrorMessages::getDetailedMessage(AuthErrorType::cancelled),
              QStringLiteral("Sign in was cancelled. You can try again whenever you're ready."));
    EXPECT_EQ(AuthErrorMessages::getDetailedMessage(AuthErrorType::serviceUnavailable),
              QStringLiteral(
                  "The authentication service is currently unavailable. This is usually temporary - please "
                  "try again in a few minutes."));
    // No code at all leads to the text for `unknown`.
    EXPECT_EQ(
        AuthErrorMessages::getDetailedMessageFromCode(std::nullopt),
        QStringLiteral("Something unexpected happened during sign in. Please try again, and if the problem "
                       "persists, contact support."));
}

}  // namespace
