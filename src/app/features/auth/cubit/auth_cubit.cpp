/*
 * Turns the service's events and the results of four operations into AuthState publications. Each
 * operation publishes loading, awaits the service and then publishes the outcome; what is thrown
 * is caught, logged and, if the cubit still exists, published as an error. Service events arrive
 * on their own through the listener, so one sign-in can publish the user twice. After an await,
 * new states start from state() as it is then, which keeps what an event changed meanwhile. The
 * emit used here is the cubit's method: Qt's macro of that name would reduce these calls to unused
 * expressions.
 */
#include "features/auth/cubit/auth_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/analytics/analytics_service.h"
#include "core/services/analytics/facebook_analytics_service.h"
#include "core/services/auth/auth_service.h"

#include <QPointer>

#include <exception>

namespace {

const QString kGoogleMethod = QStringLiteral("google");

// A failure without a type still gets a code, so the state's errorCode is set for each failed
// result.
QString resultErrorCode(const AuthResult& result) {
    return result.errorType ? authErrorTypeNames().nameOf(*result.errorType) : QStringLiteral("unknown");
}

}  // namespace

AuthCubit::AuthCubit(std::shared_ptr<AuthService> service, AnalyticsService* analytics,
                     FacebookAnalyticsService* appEvents, QObject* parent)
    : Cubit<AuthState>(AuthState{}, parent),
      m_service(std::move(service)),
      m_analytics(analytics ? analytics : &AnalyticsService::instance()),
      m_appEvents(appEvents ? appEvents : &FacebookAnalyticsService::instance()) {
    // The listener uses m_service and may publish, so it is added once the base and the fields are
    // initialised. The returned number is what close needs to remove it.
    m_subscription = m_service->authStateChanges(
        this, [this](const AppAuthState& event) { mapOnAppAuthStateChange(event); });
}

AuthCubit::~AuthCubit() = default;

void AuthCubit::close() {
    // The listener goes first, so that no service event can publish through a cubit that is
    // already closed.
    m_service->removeAuthStateListener(m_subscription);
    Cubit<AuthState>::close();
}

// Both calls in a chain set the status, and the last one wins, so they are given the same value.
// The error branch keeps the user: a failure does not by itself sign anyone out. An event of
// another kind publishes nothing.
void AuthCubit::mapOnAppAuthStateChange(const AppAuthState& event) {
    if (const auto* authenticated = std::get_if<AppAuthStateAuthenticated>(&event)) {
        emit(state().withUser(ZunoStatus::success, authenticated->user).withoutError(ZunoStatus::success));
    } else if (std::holds_alternative<AppAuthStateUnauthenticated>(event)) {
        emit(state().withUser(ZunoStatus::initial, std::nullopt).withoutError(ZunoStatus::initial));
    } else if (const auto* failure = std::get_if<AppAuthStateError>(&event)) {
        emit(state().withError(ZunoStatus::error, failure->message,
                               authErrorTypeNames().nameOf(failure->type)));
    }
}

QCoro::Task<> AuthCubit::checkAuthStatus() {
    // The cubit may be destroyed while the coroutine waits. The pointer then turns null, and it is
    // tested after the await before a member is touched; the catch block logs first because
    // logging needs no member.
    QPointer<AuthCubit> self(this);
    emit(state().withStatus(ZunoStatus::loading));
    logDebug(QStringLiteral("Checking authentication status"));
    try {
        const bool authenticated = co_await m_service->isAuthenticated();
        if (!self) {
            co_return;
        }
        // A finished check is a success whether or not someone is signed in; the user's presence
        // tells the two apart. Signed in without user data therefore reads as signed out, since
        // isAuthenticated looks at the user alone.
        if (authenticated && m_service->currentUser()) {
            logDebug(QStringLiteral("User is authenticated: ") + m_service->currentUser()->id);
            emit(state()
                     .withUser(ZunoStatus::success, m_service->currentUser())
                     .withoutError(ZunoStatus::success));
        } else if (authenticated) {
            logWarning(QStringLiteral("User is authenticated but user data is null"));
            emit(state().withUser(ZunoStatus::success, std::nullopt));
        } else {
            logDebug(QStringLiteral("User is not authenticated"));
            emit(state().withUser(ZunoStatus::success, std::nullopt));
        }
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(QStringLiteral("Error checking authentication status: ") + text);
        if (self) {
            emit(state().withError(ZunoStatus::error,
                                   QStringLiteral("Failed to check authentication status: ") + text,
                                   std::nullopt));
        }
    }
}

QCoro::Task<> AuthCubit::signInWithGoogle() {
    QPointer<AuthCubit> self(this);
    AuthState loading = state().withStatus(ZunoStatus::loading);
    // Set on the loading state, the provider carries over into the later states, which are built
    // from this one.
    loading.lastProvider = AuthProvider::google;
    emit(loading);
    logDebug(QStringLiteral("Initiating Google sign-in"));
    try {
        const AuthResult result = co_await m_service->signInWithGoogle();
        if (!self) {
            co_return;
        }
        // A success without a user counts as a failure. If that result has no error text and no
        // type either, the state gets "Google sign-in failed" with the code "unknown".
        if (!result.success || !result.user) {
            logWarning(QStringLiteral("Google sign-in failed: ") + result.error.value_or(QString()));
            emit(state().withError(ZunoStatus::error,
                                   result.error.value_or(QStringLiteral("Google sign-in failed")),
                                   resultErrorCode(result)));
            co_return;
        }
        const AppUser user = *result.user;
        logDebug(QStringLiteral("Google sign-in successful: ") + user.id);
        // Both reports are awaited before the success is published, and each wait is followed by a
        // new test of self.
        co_await m_appEvents->logCompleteRegistration(kGoogleMethod);
        if (!self) {
            co_return;
        }
        // The e-mail address stays out of analytics: the user id identifies the sign-in.
        QVariantMap parameters{{QStringLiteral("method"), kGoogleMethod},
                               {QStringLiteral("user_id"), user.id}};
        co_await m_analytics->trackEvent(QStringLiteral("login"), std::move(parameters));
        if (!self) {
            co_return;
        }
        emit(state().withUser(ZunoStatus::success, user).withoutError(ZunoStatus::success));
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(QStringLiteral("Error during Google sign-in: ") + text);
        if (self) {
            emit(state().withError(ZunoStatus::error, QStringLiteral("Google sign-in failed: ") + text,
                                   QStringLiteral("unknown")));
        }
    }
}

QCoro::Task<> AuthCubit::signOut() {
    QPointer<AuthCubit> self(this);
    emit(state().withStatus(ZunoStatus::loading));
    logDebug(QStringLiteral("Initiating sign-out"));
    try {
        co_await m_service->signOut();
        if (!self) {
            co_return;
        }
        logDebug(QStringLiteral("Sign-out successful"));
        emit(state().withUser(ZunoStatus::success, std::nullopt));
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(QStringLiteral("Error during sign-out: ") + text);
        if (self) {
            // The user is dropped even though the service failed, so the screens treat the session
            // as over. The error comes second and builds on that state, so it reports the failure
            // without bringing the user back.
            emit(state().withUser(ZunoStatus::success, std::nullopt));
            emit(state().withError(ZunoStatus::error,
                                   QStringLiteral("Sign-out completed but there was an error: ") + text,
                                   std::nullopt));
        }
    }
}

QCoro::Task<> AuthCubit::deleteAccount() {
    QPointer<AuthCubit> self(this);
    emit(state().withStatus(ZunoStatus::loading));
    logDebug(QStringLiteral("Initiating account deletion"));
    try {
        const AuthResult result = co_await m_service->deleteAccount();
        if (!self) {
            co_return;
        }
        if (result.success) {
            logDebug(QStringLiteral("Account deletion successful, signing out user"));
            // The user is removed from the state before the service's sign-out is awaited, so the
            // screens react at once. Nothing of the cubit is used after that wait, hence no
            // further test of self.
            emit(state().withUser(ZunoStatus::success, std::nullopt));
            co_await m_service->signOut();
            co_return;
        }
        logWarning(QStringLiteral("Account deletion failed: ") + result.error.value_or(QString()));
        emit(state().withError(ZunoStatus::error,
                               result.error.value_or(QStringLiteral("Account deletion failed")),
                               resultErrorCode(result)));
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(QStringLiteral("Error during account deletion: ") + text);
        if (self) {
            emit(state().withError(ZunoStatus::error, QStringLiteral("Account deletion failed: ") + text,
                                   QStringLiteral("unknown")));
        }
    }
}
