/*
 * Drives an `AuthCubit` with a scripted auth service and checks which states it publishes, in
 * which order, and what it reports to analytics. The scripted service raises its events first and
 * gives its result one event loop turn later, so the cubit hears of the same outcome twice, as an
 * event and as a return value. The fixture collects states and analytics events in two lists.
 * Tests clear the state list before the step they look at and read it only after the queued events
 * have run.
 */
#include "features/auth/cubit/auth_cubit.h"

#include "core/services/analytics/analytics_backend.h"
#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/facebook_analytics_service.h"
#include "core/services/auth/auth_service.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>
#include <stdexcept>

namespace {

AppUser adaUser() {
    AppUser user;
    user.id = QStringLiteral("a0a0a0a0-0000-4000-8000-00000000000a");
    user.email = QStringLiteral("ada@example.test");
    user.displayName = QStringLiteral("Ada");
    user.provider = QStringLiteral("google");
    return user;
}

// Resumes after the events queued before it, as the backend's answers let them through for the real
// service.
struct NextEventLoopTurn {
    bool await_ready() const noexcept { return false; }
    // Resuming from a queued call puts the rest of the coroutine behind events already posted. The
    // lambda holds only the handle, so the coroutine must still exist when the call runs.
    void await_suspend(std::coroutine_handle<> waiting) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

QCoro::Task<> passEventLoop() {
    co_await NextEventLoopTurn{};
}

// Outcomes the real service cannot be made to give (a result without a type, a throwing sign-out); its
// events arrive queued like the real one's.
class ScriptedAuthService final : public AuthService {
public:
    AuthResult signInResult = AuthResult::succeeded(adaUser());
    AuthResult deleteResult = AuthResult::succeeded(std::nullopt);
    bool signOutThrows = false;
    bool authenticated = false;
    int signOutCalls = 0;

    void raise(const AppAuthState& state) { publishAuthState(state); }

    QCoro::Task<> initialize() override { co_return; }
    const std::optional<AppUser>& currentUser() const override { return m_user; }
    bool isLoading() const override { return false; }
    QCoro::Task<bool> isAuthenticated() override { co_return authenticated; }
    // The event follows the user in `signInResult`, not its success flag: a result marked
    // successful but without a user raises the signed-out event.
    QCoro::Task<AuthResult> signInWithGoogle() override {
        raise(AppAuthStateLoading{});
        raise(signInResult.user ? AppAuthState(AppAuthStateAuthenticated{*signInResult.user})
                                : AppAuthState(AppAuthStateUnauthenticated{}));
        co_await passEventLoop();
        co_return signInResult;
    }
    // The signed-out event goes out before the throw, so a failing call still tells listeners that
    // the user is gone.
    QCoro::Task<> signOut() override {
        ++signOutCalls;
        raise(AppAuthStateUnauthenticated{});
        co_await passEventLoop();
        if (signOutThrows) {
            throw std::runtime_error("keyring gone");
        }
    }
    QCoro::Task<AuthResult> deleteAccount() override {
        // A refused deletion raises nothing, which leaves the cubit with the return value alone.
        if (deleteResult.success) {
            raise(AppAuthStateUnauthenticated{});
        }
        co_await passEventLoop();
        co_return deleteResult;
    }
    QCoro::Task<AuthResult> updateProfile(QString, QString, std::optional<QString>) override {
        co_return AuthResult::failure(QStringLiteral("unused"), AuthErrorType::unknown);
    }
    void dispose() override {}

    // Stays empty in these tests, so a user seen in a state comes from an event or a result and
    // not from `currentUser()`.
    std::optional<AppUser> m_user;
};

struct SeenEvent {
    QString name;
    QVariantMap parameters;
};

class AuthCubitTest : public ::testing::Test {
protected:
    AuthCubitTest()
        : m_analyticsBackend(AnalyticsEndpoint{}, AnalyticsEndpoint{}, AnalyticsEndpoint{},
                             AnalyticsEndpoint{}),
          m_appEvents(m_analyticsBackend.appEvents()),
          m_analytics(m_analyticsBackend, m_clock) {
        // Analytics is set up and given consent before the observer is attached, so `m_events`
        // holds nothing from this setup.
        QCoro::waitFor(m_analytics.initialize(&m_appEvents));
        QCoro::waitFor(m_analytics.updateUserConsent(true));
        m_analytics.setFanOutObserverForTesting([this](const QString& name, const QVariantMap& parameters) {
            m_events.append({name, parameters});
        });
        QObject::connect(&m_cubit, &CubitBase::stateChanged, [this] { m_states.append(m_cubit.state()); });
    }

    // The cubit has to turn service failures into states: an exception that leaves the task fails
    // the test here, even where the service is scripted to throw.
    void run(QCoro::Task<> task) {
        EXPECT_EQ(failureOf(std::move(task)), nullptr);
        settleEvents();
    }

    FakeClock m_clock;
    LogCapture m_log;
    AnalyticsBackend m_analyticsBackend;
    FacebookAnalyticsService m_appEvents;
    AnalyticsService m_analytics;
    std::shared_ptr<ScriptedAuthService> m_service = std::make_shared<ScriptedAuthService>();
    // Takes plain pointers to the analytics objects, which are declared above it and so outlive
    // it.
    AuthCubit m_cubit{m_service, &m_analytics, &m_appEvents};
    QList<AuthState> m_states;
    QList<SeenEvent> m_events;
};

// The service raises loading and signed-in events and also returns the user, yet just two states
// may appear: the event and the result for one sign-in must not both publish success.
TEST_F(AuthCubitTest, ASuccessfulSignInIsDeliveredOnceAndReportedWithoutTheAddress) {
    run(m_cubit.signInWithGoogle());

    ASSERT_EQ(m_states.size(), 2);
    EXPECT_EQ(m_states[0].status, ZunoStatus::loading);
    EXPECT_EQ(m_states[0].lastProvider, AuthProvider::google);
    EXPECT_EQ(m_states[1].status, ZunoStatus::success);
    EXPECT_EQ(m_states[1].user, adaUser());
    EXPECT_TRUE(m_cubit.isAuthenticated());

    const auto login = std::find_if(m_events.begin(), m_events.end(), [](const SeenEvent& event) {
        return event.name == QLatin1String("login");
    });
    ASSERT_NE(login, m_events.end());
    EXPECT_EQ(login->parameters.value(QStringLiteral("method")), QStringLiteral("google"));
    EXPECT_EQ(login->parameters.value(QStringLiteral("user_id")), adaUser().id);
    EXPECT_FALSE(login->parameters.contains(QStringLiteral("email")));
    // The address is part of the signed-in user, so a log line that printed the user whole would
    // show up here.
    EXPECT_TRUE(m_log.lines().filter(QStringLiteral("ada@example.test")).isEmpty());
}

struct FailedSignInCase {
    const char* name;
    AuthResult result;
    const char* message;
    const char* code;
};

class AuthCubitFailedSignIn : public AuthCubitTest, public ::testing::WithParamInterface<FailedSignInCase> {};

// The status check finds nobody signed in and ends in success, but both of its states must still
// carry the earlier error, so the message does not vanish from the screen.
TEST_P(AuthCubitFailedSignIn, PublishesTheErrorAndKeepsItThroughAStatusCheck) {
    const FailedSignInCase& row = GetParam();
    m_service->signInResult = row.result;
    run(m_cubit.signInWithGoogle());

    const AuthState failed = m_cubit.state();
    EXPECT_EQ(failed.status, ZunoStatus::error);
    EXPECT_EQ(failed.errorMessage, QString::fromUtf8(row.message));
    EXPECT_EQ(failed.errorCode, QString::fromUtf8(row.code));
    EXPECT_FALSE(m_cubit.isAuthenticated());

    m_states.clear();
    run(m_cubit.checkAuthStatus());
    ASSERT_EQ(m_states.size(), 2);
    EXPECT_EQ(m_states[0].status, ZunoStatus::loading);
    EXPECT_EQ(m_states[1].status, ZunoStatus::success);
    for (const AuthState& state : m_states) {
        EXPECT_EQ(state.errorMessage, failed.errorMessage);
        EXPECT_EQ(state.errorCode, failed.errorCode);
    }
}

// The rows cover each part a result may lack. Without a type the code is "unknown", without a
// message the text is "Google sign-in failed", and a success without a user counts as a failure
// with both defaults.
INSTANTIATE_TEST_SUITE_P(
    AuthCubit, AuthCubitFailedSignIn,
    ::testing::Values(
        FailedSignInCase{
            "typed", AuthResult::failure(QStringLiteral("Sign in was cancelled."), AuthErrorType::cancelled),
            "Sign in was cancelled.", "cancelled"},
        FailedSignInCase{"without_type", AuthResult{false, std::nullopt, QStringLiteral("Odd"), std::nullopt},
                         "Odd", "unknown"},
        FailedSignInCase{"without_message",
                         AuthResult{false, std::nullopt, std::nullopt, AuthErrorType::network},
                         "Google sign-in failed", "network"},
        FailedSignInCase{"success_without_user", AuthResult{true, std::nullopt, std::nullopt, std::nullopt},
                         "Google sign-in failed", "unknown"}),
    [](const ::testing::TestParamInfo<FailedSignInCase>& info) { return std::string(info.param.name); });

TEST_F(AuthCubitTest, AFailingSignOutPublishesTheSignedOutStateThenTheError) {
    run(m_cubit.signInWithGoogle());
    m_service->signOutThrows = true;
    m_states.clear();
    run(m_cubit.signOut());

    ASSERT_EQ(m_states.size(), 4);
    EXPECT_EQ(m_states[0].status, ZunoStatus::loading);
    EXPECT_EQ(m_states[1].status, ZunoStatus::initial);  // the service's event
    EXPECT_EQ(m_states[2].status, ZunoStatus::success);
    EXPECT_EQ(m_states[3].status, ZunoStatus::error);
    EXPECT_EQ(m_states[3].errorMessage,
              QStringLiteral("Sign-out completed but there was an error: keyring gone"));
    // Starts at 1 because the loading state may still hold the user; from the service's event on,
    // the error state included, nobody may be signed in.
    for (int i = 1; i < m_states.size(); ++i) {
        EXPECT_FALSE(m_states[i].user.has_value());
    }
}

// The service raises the signed-out event twice, once in `deleteAccount` and once in the `signOut`
// the cubit calls as well, which accounts for the two `initial` states.
TEST_F(AuthCubitTest, ASuccessfulDeletionEndsSignedOut) {
    run(m_cubit.signInWithGoogle());
    m_states.clear();
    run(m_cubit.deleteAccount());

    QList<ZunoStatus> statuses;
    for (const AuthState& state : m_states) {
        statuses.append(state.status);
        EXPECT_FALSE(state.status != ZunoStatus::loading && state.user.has_value());
    }
    EXPECT_EQ(statuses, (QList<ZunoStatus>{ZunoStatus::loading, ZunoStatus::initial, ZunoStatus::success,
                                           ZunoStatus::initial}));
    EXPECT_EQ(m_service->signOutCalls, 1);
}

// No signed-out event comes here, so the user must survive in the error state, and the cubit must
// not go on to `signOut`.
TEST_F(AuthCubitTest, AFailedDeletionKeepsTheUserAndShowsTheError) {
    run(m_cubit.signInWithGoogle());
    m_service->deleteResult = AuthResult::failure(
        QStringLiteral("An unexpected error occurred. Please try again."), AuthErrorType::unknown);
    m_states.clear();
    run(m_cubit.deleteAccount());

    ASSERT_EQ(m_states.size(), 2);
    EXPECT_EQ(m_states[1].status, ZunoStatus::error);
    EXPECT_EQ(m_states[1].user, adaUser());
    EXPECT_EQ(m_states[1].errorMessage, QStringLiteral("An unexpected error occurred. Please try again."));
    EXPECT_EQ(m_states[1].errorCode, QStringLiteral("unknown"));
    EXPECT_EQ(m_service->signOutCalls, 0);
}

TEST_F(AuthCubitTest, ServiceEventsMapToStatesAndLoadingChangesNothing) {
    m_service->raise(AppAuthStateLoading{});
    settleEvents();
    EXPECT_TRUE(m_states.isEmpty());

    m_service->raise(AppAuthStateAuthenticated{adaUser()});
    // An error event carries no user; the state keeps the one from the event before it.
    m_service->raise(AppAuthStateError{QStringLiteral("Stream broke"), AuthErrorType::serviceUnavailable});
    settleEvents();
    ASSERT_EQ(m_states.size(), 2);
    EXPECT_EQ(m_states[1].status, ZunoStatus::error);
    EXPECT_EQ(m_states[1].user, adaUser());
    EXPECT_EQ(m_states[1].errorCode, QStringLiteral("serviceUnavailable"));

    // A closed cubit no longer follows the service, so the signed-out event below adds no state.
    m_cubit.close();
    m_service->raise(AppAuthStateUnauthenticated{});
    settleEvents();
    EXPECT_EQ(m_states.size(), 2);
}

}  // namespace
