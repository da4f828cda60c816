/*
 * Signs users in through the browser and keeps their backend session alive across runs. initialize
 * creates the client and restores the stored session; signInWithGoogle opens the browser, waits
 * for handleLink to settle the current attempt, and exchanges the code for a session. A session
 * from a sign-in or a refresh goes to the keyring and sets the next refresh on the clock. A change
 * of user is announced both as a state through addState and as authStateChanged, after
 * m_currentUser is updated. The service can be destroyed while a coroutine waits, so coroutines
 * that use members after a wait check a QPointer first.
 */
#include "core/services/auth/supabase_auth_service.h"

#include "core/constants/durations.h"
#include "core/errors/detached_task.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/pending_result.h"
#include "core/links/app_links.h"
#include "core/services/auth/auth_error_handler.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/backend/pkce.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/url_launcher.h"
#include "platform/securestore/secure_store.h"
#include "platform/time/clock.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <array>
#include <exception>

namespace {

using namespace std::chrono_literals;

constexpr char kGoogleProvider[] = "google";
constexpr char kDeleteAccountFunction[] = "delete-account";
constexpr char kProfilesTable[] = "profiles";
// The deletion's own limit runs on the service's clock; the transfer's limit only keeps a request
// from hanging on when that clock is not the system's.
constexpr std::chrono::milliseconds kDeletionTransferSlack{5'000};

// The first key of `keys` whose value in `metadata` is a text.
std::optional<QString> metadataText(const QJsonObject& metadata, std::initializer_list<const char*> keys) {
    // Keys are tried in the order given, and a value that is not a text is passed over: with the
    // keys full_name and name, {"full_name": null, "name": "x"} gives "x". An empty text counts as
    // found.
    for (const char* key : keys) {
        const QJsonValue value = metadata.value(QLatin1String(key));
        if (value.isString()) {
            return value.toString();
        }
    }
    return std::nullopt;
}

qint64 secondsSinceEpoch(const Clock& clock) {
    return clock.now().microsecondsSinceEpoch() / 1'000'000;
}

// A random value the callback must carry back, so a link made for another attempt is not taken.
QString newAttemptState() {
    // Eight 32-bit words make 32 random bytes, which Base64 turns into 43 characters once the
    // padding is left off. The URL alphabet uses - and _ in place of + and /, so the value passes
    // through a query unchanged.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), int(sizeof(words)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The backend refused the refresh token itself (revoked, spent or unknown), as opposed to not answering.
bool isRefusedSession(const BackendError& error) {
    // A 400 on an auth error therefore ends the stored session, while a 503 or a network failure
    // keeps it for another try.
    return error.kind == BackendErrorKind::auth && error.httpStatus >= 400 && error.httpStatus < 500;
}

QString unconfiguredSignInMessage() {
    return QStringLiteral("Sign-in needs a backend: set %1 and %2, or %3 and %4 in the config file.")
        .arg(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
             AppConfig::environmentVariable(ConfigKeys::kBackendAnonKey),
             QLatin1String(ConfigKeys::kBackendUrl), QLatin1String(ConfigKeys::kBackendAnonKey));
}

// What an operation answers when the service went away while it waited.
AuthResult serviceGoneResult() {
    return AuthResult::failure(AuthErrorHandler::shortMessage(AuthErrorType::unknown),
                               AuthErrorType::unknown);
}

// The link without its query and fragment, which may carry a code or a token.
QString linkForLog(const QUrl& link) {
    return link.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

}  // namespace

// A sign-in under way: its proof key and state, and the callback the browser sends back.
struct SupabaseAuthService::SignInAttempt {
    struct Callback {
        QString code;
        std::optional<BackendError> refusal;
    };

    // The verifier stays in the process until the code exchange; the browser sees only the
    // challenge derived from it.
    QString verifier = Pkce::generateVerifier();
    QString state = newAttemptState();
    std::shared_ptr<PendingResult<Callback>> callback = std::make_shared<PendingResult<Callback>>();
};

// Parts left null are replaced by the platform's own. The later initialisers read m_parts, since
// the parameter has been moved from, so m_parts has to be declared ahead of the members that use
// it.
SupabaseAuthService::SupabaseAuthService(Parts parts, QObject* parent)
    : AuthService(parent),
      m_parts(std::move(parts)),
      m_clock(m_parts.clock ? m_parts.clock : &Clock::system()),
      m_secureStore(m_parts.secureStore ? m_parts.secureStore : &SecureStore::platformDefault()),
      m_launcher(m_parts.launcher ? m_parts.launcher : &UrlLauncher::platformDefault()) {
    if (m_parts.links) {
        connect(m_parts.links.get(), &AppLinks::linkReceived, this, &SupabaseAuthService::handleLink);
    }
}

SupabaseAuthService::~SupabaseAuthService() {
    // Set before the rejection, which may resume the waiting sign-in while this destructor runs.
    // QObject clears its QPointers only in its own destructor, so self would still look valid
    // there, and m_closing is what tells the coroutine to leave the members alone.
    m_closing = true;
    if (const std::shared_ptr<SignInAttempt> attempt = std::exchange(m_attempt, nullptr)) {
        attempt->callback->reject(
            std::make_exception_ptr(GeneralException(QStringLiteral("Signing in ended"))));
    }
}

QCoro::Task<> SupabaseAuthService::initialize() {
    QPointer<SupabaseAuthService> self(this);
    try {
        logDebug(QStringLiteral("Initializing Supabase authentication service"));
        const AppConfig& deployment = AppConfig::current();
        const BackendConfig config =
            m_parts.backend.value_or(BackendConfig{QUrl(deployment.backendUrl()), deployment.backendAnonKey(),
                                                   QUrl(deployment.backendRealtimeUrl())});
        if (!m_client) {
            m_client = new BackendClient(config, this, m_clock);
            SupabaseService::setClient(m_client);
            m_authListenerId = m_client->addAuthListener(this, [this](const AuthEvent& event) {
                logDebug(QStringLiteral("Auth state change detected: ") + toString(event.kind));
                handleAuthStateChange(event);
            });
        }
        logDebug(QStringLiteral("Supabase client initialized successfully"));
        m_google.emplace();
        logDebug(QStringLiteral("Google Sign-In initialized"));
        // addState drops states until this is set, so it comes before the session is restored and
        // the first state announced.
        m_streamOpen = true;

        std::optional<BackendSession> session;
        if (!m_client->isConfigured()) {
            logInfo(QStringLiteral("No backend is configured (%1, %2): working signed out")
                        .arg(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                             AppConfig::environmentVariable(ConfigKeys::kBackendAnonKey)));
        } else {
            session = co_await restoreSession();
            if (!self) {
                co_return;
            }
        }
        if (!session) {
            logDebug(QStringLiteral("No existing session found"));
            addState(AppAuthStateUnauthenticated{});
        } else {
            logDebug(QStringLiteral("Existing session found for user: ") + session->user.id);
            m_currentUser = mapSupabaseUserToAppUser(session->user);
            addState(AppAuthStateAuthenticated{*m_currentUser});
            // Runs detached so that start-up does not wait for the profile write; a refused write
            // is only logged.
            detach(syncProfile(session->user));
        }
        Q_EMIT authStateChanged();
        logInfo(QStringLiteral("Supabase authentication service initialized successfully"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(QStringLiteral("Failed to initialize Supabase authentication service: ") +
                 exceptionText(failure));
        const AuthResult result = AuthErrorHandler::handleError(failure);
        if (self) {
            addState(AppAuthStateError{result.error.value_or(QString()),
                                       result.errorType.value_or(AuthErrorType::unknown)});
        }
    }
}

// The stored session, refreshed: a refused refresh token ends it, a backend that does not answer
// leaves it as stored until the next try.
QCoro::Task<std::optional<BackendSession>> SupabaseAuthService::restoreSession() {
    QPointer<SupabaseAuthService> self(this);
    const QString itemName = QString::fromLatin1(kSessionItemName);
    const SecureStoreResult<std::optional<QString>> stored = co_await m_secureStore->read(itemName);
    if (!self) {
        co_return std::nullopt;
    }
    if (!stored.isOk()) {
        logWarning(QStringLiteral("The stored session could not be read from the keyring: ") +
                   stored.error().describe());
        co_return std::nullopt;
    }
    if (!stored.value()) {
        co_return std::nullopt;
    }
    const std::optional<BackendSession> session = BackendSession::fromJson(
        QJsonDocument::fromJson(stored.value()->toUtf8()).object(), secondsSinceEpoch(*m_clock));
    if (!session) {
        logWarning(QStringLiteral("The stored session is not readable; starting signed out"));
        co_return std::nullopt;
    }
    // refreshSession works on the client's current session, so the stored one is handed over
    // first. The refresh is tried at each start, however long the stored session still has to
    // live.
    m_client->setSession(session);
    const BackendResult<BackendSession> refreshed = co_await m_client->refreshSession();
    if (!self) {
        co_return std::nullopt;
    }
    if (refreshed.isOk()) {
        co_await storeSession(refreshed.value());
        if (self) {
            scheduleRefresh(refreshed.value());
        }
        co_return refreshed.value();
    }
    if (isRefusedSession(refreshed.error())) {
        logInfo(QStringLiteral("The stored session was ended at the backend; starting signed out"));
        // Both copies go, the client's and the keyring's, or the next start would try the refused
        // token again.
        m_client->setSession(std::nullopt);
        co_await removeStoredSession();
        co_return std::nullopt;
    }
    logWarning(QStringLiteral("The stored session could not be refreshed now: ") +
               refreshed.error().toString());
    scheduleRefreshIn(Durations::kSessionRefreshRetryDelay);
    // The user stays signed in with the session as stored, so the app can start without a
    // connection; the scheduled retry renews it when the backend answers again.
    co_return session;
}

// Takes the session by value, so the coroutine has its own copy while the keyring write is
// pending. A failed write does not fail the sign-in or refresh that caused it: it is logged and
// the session goes on in memory.
QCoro::Task<> SupabaseAuthService::storeSession(BackendSession session) {
    const QString text = QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
    const QString itemName = QString::fromLatin1(kSessionItemName);
    const std::optional<SecureStoreError> failure = co_await m_secureStore->write(itemName, text);
    if (failure) {
        logWarning(
            QStringLiteral("The session could not be kept in the keyring and lasts for this run only: ") +
            failure->describe());
    }
}

QCoro::Task<> SupabaseAuthService::removeStoredSession() {
    const QString itemName = QString::fromLatin1(kSessionItemName);
    const std::optional<SecureStoreError> failure = co_await m_secureStore->remove(itemName);
    if (failure) {
        logWarning(QStringLiteral("The session could not be removed from the keyring: ") +
                   failure->describe());
    }
}

// Ends the session without asking the backend, for cases where it has already ended there. The
// refresh call is dropped and the client's session cleared before the wait, so no scheduled
// renewal starts while the keyring item is being removed.
QCoro::Task<> SupabaseAuthService::endLocalSession() {
    QPointer<SupabaseAuthService> self(this);
    m_refreshCall.reset();
    if (m_client) {
        m_client->setSession(std::nullopt);
    }
    co_await removeStoredSession();
    if (!self) {
        co_return;
    }
    // The user is cleared before either notification, because isSignedIn, which a receiver of
    // authStateChanged may read, is answered from currentUser.
    m_currentUser.reset();
    addState(AppAuthStateUnauthenticated{});
    Q_EMIT authStateChanged();
}

void SupabaseAuthService::scheduleRefresh(const BackendSession& session) {
    // The refresh is due kSessionRefreshAhead before expiry, but at most half the session's
    // lifetime before it. With expiresIn 60 the margin is no more than 30 seconds, so a
    // short-lived session is not renewed again the moment it arrives.
    const std::chrono::milliseconds ahead = std::min<std::chrono::milliseconds>(
        Durations::kSessionRefreshAhead, std::chrono::seconds(session.expiresIn) / 2);
    const std::chrono::milliseconds untilExpiry =
        std::chrono::seconds(session.expiresAt) -
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(m_clock->now().microsecondsSinceEpoch()));
    // An expiry already past, or closer than the margin, gives a negative difference, which
    // becomes an immediate refresh: 10 seconds left with a margin of 30 gives -20 and so 0.
    scheduleRefreshIn(std::max<std::chrono::milliseconds>(0ms, untilExpiry - ahead));
}

void SupabaseAuthService::scheduleRefreshIn(std::chrono::milliseconds delay) {
    QPointer<SupabaseAuthService> self(this);
    // Assigning the new call releases the one held before, so one refresh is held at a time. The
    // callback captures a QPointer, not this, and does nothing after the service is gone.
    m_refreshCall = m_clock->schedule(delay, [self] {
        if (self) {
            detach(self->refreshNow());
        }
    });
}

QCoro::Task<> SupabaseAuthService::refreshNow() {
    QPointer<SupabaseAuthService> self(this);
    if (!m_client || !m_client->currentSession()) {
        co_return;
    }
    const BackendResult<BackendSession> refreshed = co_await m_client->refreshSession();
    if (!self) {
        co_return;
    }
    if (refreshed.isOk()) {
        co_await storeSession(refreshed.value());
        if (self) {
            scheduleRefresh(refreshed.value());
        }
    } else if (isRefusedSession(refreshed.error())) {
        logInfo(QStringLiteral("The session was ended at the backend; signed out"));
        co_await endLocalSession();
    } else {
        logWarning(QStringLiteral("The session could not be refreshed, trying again shortly: ") +
                   refreshed.error().toString());
        // The session and the user stay as they are; a failed try schedules the next, so the chain
        // of refreshes goes on until the backend answers.
        scheduleRefreshIn(Durations::kSessionRefreshRetryDelay);
    }
}

// Called by the client's auth listener. Sign-in and token refresh are treated alike: both replace
// m_currentUser with the event's user and announce it, so listeners get an authenticated state for
// a renewal as well, not just for a change of user.
void SupabaseAuthService::handleAuthStateChange(const AuthEvent& event) {
    logDebug(QStringLiteral("Handling auth state change: ") + toString(event.kind));
    switch (event.kind) {
        case AuthChangeEvent::signedOut:
            logInfo(QStringLiteral("User signed out"));
            m_isLoading = false;
            m_currentUser.reset();
            addState(AppAuthStateUnauthenticated{});
            Q_EMIT authStateChanged();
            return;
        case AuthChangeEvent::signedIn:
        case AuthChangeEvent::tokenRefreshed: {
            const bool signedIn = event.kind == AuthChangeEvent::signedIn;
            // An event without a session changes nothing: the current user and the loading flag
            // stay as they are.
            if (!event.session) {
                logWarning(signedIn
                               ? QStringLiteral("Sign-in event received but no user data available")
                               : QStringLiteral("Token refresh event received but no user data available"));
                return;
            }
            if (signedIn) {
                logInfo(QStringLiteral("User signed in: ") + event.session->user.id);
            } else {
                logDebug(QStringLiteral("Token refreshed for user: ") + event.session->user.id);
            }
            m_isLoading = false;
            m_currentUser = mapSupabaseUserToAppUser(event.session->user);
            addState(AppAuthStateAuthenticated{*m_currentUser});
            Q_EMIT authStateChanged();
            return;
        }
        case AuthChangeEvent::initialSession:
        case AuthChangeEvent::passwordRecovery:
        case AuthChangeEvent::userUpdated:
        case AuthChangeEvent::userDeleted:
        case AuthChangeEvent::mfaChallengeVerified:
            break;
    }
    logDebug(QStringLiteral("Unhandled auth state change event: ") + toString(event.kind));
}

void SupabaseAuthService::addState(const AppAuthState& state) {
    // States raised before initialize opens the stream or after dispose closes it are dropped, not
    // kept for later.
    if (m_streamOpen) {
        publishAuthState(state);
    }
}

// Only the start of loading becomes an event in the stream. Clearing the flag adds none, so
// signing in and out publish their closing state themselves before they call this with false.
void SupabaseAuthService::setLoadingState(bool value) {
    m_isLoading = value;
    if (value) {
        addState(AppAuthStateLoading{});
    }
    Q_EMIT authStateChanged();
}

AppUser SupabaseAuthService::mapSupabaseUserToAppUser(const BackendUser& user) const {
    AppUser mapped;
    mapped.id = user.id;
    mapped.email = user.email;
    mapped.displayName = metadataText(user.userMetadata, {"full_name", "name"});
    mapped.photoUrl = metadataText(user.userMetadata, {"avatar_url", "picture"});
    mapped.bio = metadataText(user.userMetadata, {"bio"});
    mapped.provider =
        metadataText(user.appMetadata, {"provider"})
            .value_or(metadataText(user.userMetadata, {"provider"}).value_or(QStringLiteral("unknown")));
    mapped.createdAt = Timestamp::parseIso8601(user.createdAt).value_or(Timestamp());
    // An empty or unreadable last sign-in time falls back to createdAt, which itself becomes a
    // default Timestamp when it cannot be parsed.
    mapped.lastSignInAt = user.lastSignInAt.isEmpty()
                              ? mapped.createdAt
                              : Timestamp::parseIso8601(user.lastSignInAt).value_or(mapped.createdAt);
    return mapped;
}

QCoro::Task<bool> SupabaseAuthService::isAuthenticated() {
    co_return m_client && m_client->currentSession().has_value();
}

// Settles the waiting attempt with a code or a refusal. Links for other purposes are left without
// a word, and a sign-in link that does not fit is logged and skipped without touching the attempt,
// so the right link can still arrive until the timeout.
void SupabaseAuthService::handleLink(const QUrl& link) {
    if (link.scheme() != QLatin1String("com.halvora") || link.host() != QLatin1String("login-callback")) {
        return;
    }
    const auto ignore = [&link](const QString& reason) {
        logInfo(QStringLiteral("Sign-in link %1 ignored: %2").arg(linkForLog(link), reason));
    };
    // A settled attempt has its answer already, so a callback opened twice is taken only once.
    if (!m_attempt || m_attempt->callback->isSettled()) {
        ignore(QStringLiteral("no sign-in is waiting for it"));
        return;
    }
    if (link.hasFragment()) {
        ignore(QStringLiteral("it carries tokens instead of a code"));
        return;
    }
    const QUrlQuery query(link);
    // The state is compared before error and code are looked at, so a link of a superseded attempt
    // can neither fail nor complete the current one.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_attempt->state) {
        ignore(QStringLiteral("it belongs to another sign-in"));
        return;
    }
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        const QString description =
            query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
        // The refusal carries status 0, so AuthErrorHandler finds no matching case and shows this
        // message to the user: error=access_denied without a description gives "access_denied",
        // and with one it gives the description.
        m_attempt->callback->resolve(
            {{},
             BackendError{
                 BackendErrorKind::auth, 0, error, description.isEmpty() ? error : description, {}}});
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
        ignore(QStringLiteral("it carries no code"));
        return;
    }
    m_attempt->callback->resolve({code, std::nullopt});
}

QString SupabaseAuthService::signInUnavailableReason() const {
    return m_client && m_client->isConfigured() ? QString() : unconfiguredSignInMessage();
}

QCoro::Task<AuthResult> SupabaseAuthService::signInWithGoogle() {
    if (!m_client || !m_client->isConfigured()) {
        const QString message = unconfiguredSignInMessage();
        logWarning(message);
        co_return AuthResult::failure(message, AuthErrorType::unknown);
    }
    QPointer<SupabaseAuthService> self(this);
    auto attempt = std::make_shared<SignInAttempt>();
    // The new attempt takes its place in m_attempt before the old one is rejected, so the old
    // coroutine finds another attempt there when it resumes and leaves the shared state alone.
    if (const std::shared_ptr<SignInAttempt> superseded = std::exchange(m_attempt, attempt)) {
        superseded->callback->reject(std::make_exception_ptr(
            GeneralException(QStringLiteral("A newer sign-in took the place of this one"))));
    }
    setLoadingState(true);
    std::exception_ptr failure;
    try {
        // The state travels inside the redirect link, so the browser's callback brings it back to
        // handleLink as its "state" query item.
        QUrl redirect(QString::fromLatin1(kLoginCallback));
        QUrlQuery redirectQuery;
        redirectQuery.addQueryItem(QStringLiteral("state"), attempt->state);
        redirect.setQuery(redirectQuery);
        const QUrl authorize = m_client->authorizeUrl(QString::fromLatin1(kGoogleProvider),
                                                      redirect.toString(QUrl::FullyEncoded),
                                                      Pkce::challengeOf(attempt->verifier));
        if (!m_launcher->launch(authorize)) {
            throw GeneralException(QStringLiteral("The browser could not be opened to sign in"));
        }
        std::shared_ptr<PendingResult<SignInAttempt::Callback>> pending = attempt->callback;
        // Rejecting the pending result ends the wait below with this exception. The callback
        // captures that result and not the service, so it does not depend on the service still
        // being there.
        const std::unique_ptr<ScheduledCall> timeout =
            m_clock->schedule(Durations::kSignInCallbackTimeout, [pending] {
                pending->reject(std::make_exception_ptr(
                    GeneralException(QStringLiteral("Sign-in timed out waiting for the browser"))));
            });
        const SignInAttempt::Callback callback =
            co_await PendingResult<SignInAttempt::Callback>::wait(pending);
        // Both checks are needed: self is null after destruction, while m_closing covers a
        // resumption from within the destructor.
        if (!self || m_closing) {
            co_return serviceGoneResult();
        }
        if (callback.refusal) {
            throw BackendException(*callback.refusal);
        }
        // The backend checks the verifier against the challenge sent with the authorize link, so
        // it has to be the one of this same attempt.
        const BackendResult<BackendSession> exchanged =
            co_await m_client->exchangeCodeForSession(callback.code, attempt->verifier);
        if (!self) {
            co_return serviceGoneResult();
        }
        if (!exchanged.isOk()) {
            throw BackendException(exchanged.error());
        }
        co_await storeSession(exchanged.value());
        if (!self) {
            co_return serviceGoneResult();
        }
        scheduleRefresh(exchanged.value());
        // A newer sign-in may have started during the exchange; its attempt must stay in place to
        // receive its callback.
        if (m_attempt == attempt) {
            m_attempt.reset();
        }
        m_currentUser = mapSupabaseUserToAppUser(exchanged.value().user);
        addState(AppAuthStateAuthenticated{*m_currentUser});
        setLoadingState(false);
        co_return AuthResult::succeeded(m_currentUser);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closing) {
        co_return serviceGoneResult();
    }
    // A superseded attempt leaves the state to the one that replaced it.
    if (!m_attempt || m_attempt == attempt) {
        m_attempt.reset();
        addState(AppAuthStateUnauthenticated{});
        setLoadingState(false);
    }
    co_return AuthErrorHandler::handleError(failure);
}

// The local session ends whatever the backend answers: a failure is kept, the rest of the clean-up
// runs, and the error is only logged. The keyring item goes too, so the next start does not
// restore the session.
QCoro::Task<> SupabaseAuthService::signOut() {
    QPointer<SupabaseAuthService> self(this);
    setLoadingState(true);
    if (m_google && m_google->isSignedIn()) {
        m_google->signOut();
    }
    m_refreshCall.reset();
    std::optional<BackendError> failure;
    if (m_client) {
        failure = co_await m_client->signOut();
        if (!self) {
            co_return;
        }
    }
    co_await removeStoredSession();
    if (!self) {
        co_return;
    }
    m_currentUser.reset();
    addState(AppAuthStateUnauthenticated{});
    if (failure) {
        logError(QStringLiteral("Sign out error (local session cleared anyway): ") + failure->toString());
    } else {
        logDebug(QStringLiteral("Successfully signed out from Supabase"));
        logInfo(QStringLiteral("User signed out successfully"));
    }
    setLoadingState(false);
}

QCoro::Task<AuthResult> SupabaseAuthService::deleteAccount() {
    QPointer<SupabaseAuthService> self(this);
    setLoadingState(true);
    logDebug(QStringLiteral("Initiating account deletion"));
    // The check comes after loading has begun, so this early exit has to clear the flag again.
    if (!m_client || !m_client->currentSession()) {
        setLoadingState(false);
        co_return AuthResult::failure(QStringLiteral("No authenticated user to delete"),
                                      AuthErrorType::unknown);
    }
    const QString userId = m_client->currentSession()->user.id;
    std::exception_ptr failure;
    try {
        logDebug(QStringLiteral("Deleting account for user: ") + userId);
        using Answer = BackendResult<FunctionResponse>;
        // Shared by the request, the timeout and this coroutine, so a reply that comes after the
        // time limit still finds a live object.
        auto answer = std::make_shared<PendingResult<Answer>>();
        // The lambda takes its data as parameters instead of captures. Parameters are copied into
        // the coroutine's frame, while captures belong to the temporary closure, which is
        // destroyed at the end of this statement with the request possibly still under way.
        detach([](QPointer<BackendClient> client,
                  std::shared_ptr<PendingResult<Answer>> settle) -> QCoro::Task<> {
            if (!client) {
                settle->resolve(BackendError::notConfigured());
                co_return;
            }
            const QString name = QString::fromLatin1(kDeleteAccountFunction);
            const QJsonValue noBody;
            // The transfer may take five seconds longer than the service's own limit, so on the
            // system's clock the timeout below normally ends the wait first.
            const Answer received = co_await client->invokeFunction(
                name, noBody, Durations::kAccountDeletionTimeout + kDeletionTransferSlack);
            settle->resolve(received);
        }(QPointer<BackendClient>(m_client), answer));
        const std::unique_ptr<ScheduledCall> timeout =
            m_clock->schedule(Durations::kAccountDeletionTimeout, [answer] {
                answer->reject(std::make_exception_ptr(
                    GeneralException(QStringLiteral("Account deletion timed out after 60 seconds"))));
            });
        const Answer received = co_await PendingResult<Answer>::wait(answer);
        if (!self) {
            co_return serviceGoneResult();
        }
        if (!received.isOk()) {
            throw BackendException(received.error());
        }
        const FunctionResponse& response = received.value();
        // The function can report an error inside a response that arrived properly. {"error": "x"}
        // fails with "x", an error that is not a text fails with the general message, and a
        // missing or null error counts as success.
        const QJsonValue reported = response.body.toObject().value(QStringLiteral("error"));
        if (!reported.isUndefined() && !reported.isNull()) {
            const QString message =
                reported.isString() ? reported.toString() : QStringLiteral("Account deletion failed");
            logError(QStringLiteral("Account deletion failed with status %1: %2")
                         .arg(response.status)
                         .arg(message));
            throw GeneralException(message);
        }
        logInfo(QStringLiteral("Account deleted successfully for user: ") + userId);
        if (m_google && m_google->isSignedIn()) {
            m_google->signOut();
        }
        // The user is gone at the backend, so nothing of the session is worth keeping, whatever a
        // later sign-out manages to tell the backend.
        co_await endLocalSession();
        // The account is deleted by now, so the result is a success even when the service went
        // away meanwhile.
        if (self) {
            setLoadingState(false);
        }
        co_return AuthResult::succeeded(std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return serviceGoneResult();
    }
    logError(QStringLiteral("Account deletion failed: ") + exceptionText(failure));
    setLoadingState(false);
    co_return AuthErrorHandler::handleError(failure);
}

QCoro::Task<AuthResult> SupabaseAuthService::updateProfile(QString bio, QString displayName,
                                                           std::optional<QString> photoUrl) {
    QPointer<SupabaseAuthService> self(this);
    setLoadingState(true);
    if (!m_client || !m_client->currentSession()) {
        setLoadingState(false);
        co_return AuthResult::failure(QStringLiteral("No authenticated user"), AuthErrorType::unknown);
    }
    std::exception_ptr failure;
    try {
        QJsonObject metadata{{QStringLiteral("full_name"), displayName}, {QStringLiteral("bio"), bio}};
        // Without a photoUrl the avatar_url key is left out of the update altogether, instead of
        // being sent as null.
        if (photoUrl) {
            metadata.insert(QStringLiteral("avatar_url"), *photoUrl);
        }
        const BackendResult<BackendUser> updated = co_await m_client->updateUser(metadata);
        if (!self) {
            co_return serviceGoneResult();
        }
        if (!updated.isOk()) {
            throw BackendException(updated.error());
        }
        // A start without a connection takes the user from the stored session, so the session is
        // written again after the update.
        if (m_client->currentSession()) {
            co_await storeSession(*m_client->currentSession());
            if (!self) {
                co_return serviceGoneResult();
            }
        }
        m_currentUser = mapSupabaseUserToAppUser(updated.value());
        addState(AppAuthStateAuthenticated{*m_currentUser});
        // Awaited here, unlike at start-up, so loading ends only after the table write. A refused
        // write is logged inside and the result is still a success, since the user's metadata has
        // been changed.
        co_await syncProfile(updated.value());
        if (!self) {
            co_return serviceGoneResult();
        }
        setLoadingState(false);
        co_return AuthResult::succeeded(m_currentUser);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return serviceGoneResult();
    }
    setLoadingState(false);
    logError(QStringLiteral("Profile update failed: ") + exceptionText(failure));
    co_return AuthErrorHandler::handleError(failure);
}

// Takes the user by value, because initialize starts it detached and the session it came from may
// be gone before the write ends.
QCoro::Task<> SupabaseAuthService::syncProfile(BackendUser user) {
    QPointer<SupabaseAuthService> self(this);
    logDebug(QStringLiteral("Syncing profile for user: ") + user.id);
    if (!m_client) {
        co_return;
    }
    QJsonObject row{
        {QStringLiteral("id"), user.id},
        {QStringLiteral("updated_at"), m_clock->now().toDateTime().toLocalTime().toString(Qt::ISODateWithMs)},
    };
    // Name and picture are put in the row only when the metadata has them, so a missing one is not
    // sent as null.
    if (const std::optional<QString> name = metadataText(user.userMetadata, {"full_name", "name"})) {
        row.insert(QStringLiteral("full_name"), *name);
    }
    if (const std::optional<QString> picture = metadataText(user.userMetadata, {"avatar_url", "picture"})) {
        row.insert(QStringLiteral("avatar_url"), *picture);
    }
    BackendQuery query = m_client->from(QString::fromLatin1(kProfilesTable));
    query.upsert(row);
    const BackendResult<QJsonArray> written = co_await query.execute();
    if (!self) {
        co_return;
    }
    if (written.isOk()) {
        logDebug(QStringLiteral("Profile synced successfully"));
    } else {
        logError(QStringLiteral("Failed to sync profile: ") + written.error().toString());
    }
}

// Closes the stream and drops the pending refresh, but leaves the client, its session and
// m_currentUser in place; nothing here signs the user out.
void SupabaseAuthService::dispose() {
    if (m_client) {
        m_client->removeAuthListener(m_authListenerId);
    }
    m_streamOpen = false;
    m_refreshCall.reset();
}
