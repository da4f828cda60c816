/*
 * Runs `SupabaseAuthService` through whole flows against a local backend, with a keyring, a fake
 * clock and a browser double. A sign-in starts by opening an address in the browser; the test
 * builds the callback link from that address and delivers it through `AppLinks`, after which the
 * service trades the code for a session, stores it and announces the user. Outcomes are read from
 * four places: the returned result, the events, the stored session and the requests the backend
 * recorded. Time moves only through `advance`, which keeps the backend and the service on the same
 * clock, but network answers take real time, so some checks wait for them.
 */
#include "core/services/auth/supabase_auth_service.h"

#include "core/helpers/uuid_generator.h"
#include "core/links/app_links.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/pkce.h"
#include "platform/desktop/url_launcher.h"
#include "platform/securestore/secret_service_store.h"
#include "start/router/main_router.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_secure_store.h"
#include "support/local_backend/local_backend.h"
#include "support/log_capture.h"
#include "support/settle_events.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

const QString kAda = QString::fromLatin1(LocalBackend::kAdaId);
const QString kBen = QString::fromLatin1(LocalBackend::kBenId);
const QString kSessionItem = QString::fromLatin1(SupabaseAuthService::kSessionItemName);
// Expected wherever the service has no more precise text, such as a timeout, a browser that will
// not open or a refused deletion.
const QString kUnexpected = QStringLiteral("An unexpected error occurred. Please try again.");

// Plays the browser: remembers what it was asked to open, or refuses to open anything.
class TestBrowser final : public UrlLauncher {
public:
    bool opens = true;
    QList<QUrl> opened;

    QCoro::Task<bool> canLaunch(const QUrl&) override { co_return opens; }
    bool launch(const QUrl& url) override {
        if (opens) {
            opened.append(url);
        }
        return opens;
    }
};

// Full decoding matters for `redirect_to`, whose value is a link with its own "?" and "=" and is
// used as a URL again.
QString queryValue(const QUrl& url, const QString& key) {
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

// The service against the local backend, the keyring of the test session under a service name of its
// own, a browser double and the app's incoming links.
class AuthFlowTest : public ::testing::Test {
public:
    // The backend issues expiry times by its own clock, so it has to start at the time the service
    // reads.
    AuthFlowTest() { backend.setNow(clock.now().toDateTime()); }
    // The service goes first because it holds pointers to the clock, store and browser, and what
    // it left queued is run before the cleanup. The keyring outlives the process, so the item is
    // removed by hand.
    ~AuthFlowTest() override {
        service.reset();
        settleEvents();
        QCoro::waitFor(store.remove(kSessionItem));
    }

    // Builds a service from the fixture's parts and runs its initialization to the end. Without
    // `config` it talks to the local backend; an empty `BackendConfig` gives a service with no
    // backend.
    SupabaseAuthService& start(std::optional<BackendConfig> config = std::nullopt) {
        SupabaseAuthService::Parts parts;
        parts.backend = config.value_or(BackendConfig{backend.baseUrl(), backend.anonKey()});
        parts.clock = &clock;
        // A test that wants another store must set `storeInUse` before this point.
        parts.secureStore = storeInUse;
        parts.launcher = &browser;
        parts.links = links;
        service = std::make_unique<SupabaseAuthService>(std::move(parts));
        // The list is emptied and the listener attached before `initialize`, so the first entry is
        // the first thing the new service announces.
        events.clear();
        service->authStateChanges(service.get(), [this](const AppAuthState& state) { events.append(state); });
        awaitTask(service->initialize());
        settleEvents();
        return *service;
    }

    // Stands for closing and opening the app: the service is gone before the next one is made,
    // while keyring, backend and clock carry over.
    void restart() {
        service.reset();
        settleEvents();
        start();
    }

    void advance(std::chrono::seconds delta) {
        // The backend moves first, because moving the service's clock can set off a due call, and
        // a request from it must meet a backend that is already at the new time.
        backend.advanceClock(delta);
        clock.advance(delta);
        settleEvents();
    }

    // The callback the backend's authorize page sends for `userId` in answer to `authorize`.
    QUrl callbackLink(const QUrl& authorize, const QString& userId, const QString& challenge = {}) {
        const QString redirectTo = queryValue(authorize, QStringLiteral("redirect_to"));
        // The backend ties the code to the challenge. Passing another `challenge` gives a code
        // that the service's verifier cannot redeem.
        const QString code = backend.makeAuthCode(
            userId, challenge.isEmpty() ? queryValue(authorize, QStringLiteral("code_challenge")) : challenge,
            redirectTo);
        QUrl link(redirectTo);
        // Starts from the query already in the link, so the attempt's `state` is kept and the code
        // is added next to it.
        QUrlQuery query(link);
        query.addQueryItem(QStringLiteral("code"), code);
        link.setQuery(query);
        return link;
    }

    // Returns after the queued events have run, so the service has seen the link before the test
    // goes on.
    void deliver(const QUrl& link) {
        Q_EMIT links->linkReceived(link);
        settleEvents();
    }

    // A complete sign-in for tests that only need a session. The task has to be started before the
    // link is sent, as links count only while an attempt waits.
    AuthResult signIn(const QString& userId = kAda) {
        QCoro::Task<AuthResult> pending = service->signInWithGoogle();
        settleEvents();
        EXPECT_FALSE(browser.opened.isEmpty());
        // The last address belongs to this attempt; tests that sign in again have older ones in
        // the list.
        deliver(callbackLink(browser.opened.last(), userId));
        return awaitTask(std::move(pending));
    }

    // Reads the fixture's own keyring store directly, whatever `storeInUse` points to. A failed
    // read and a missing item both give nothing.
    std::optional<BackendSession> storedSession() {
        const SecureStoreResult<std::optional<QString>> stored = QCoro::waitFor(store.read(kSessionItem));
        if (!stored.isOk() || !stored.value()) {
            return std::nullopt;
        }
        return BackendSession::fromJson(QJsonDocument::fromJson(stored.value()->toUtf8()).object(), 0);
    }

    int requestsTo(const QString& method, const QString& path) const {
        int count = 0;
        for (const RecordedRequest& request : backend.requests()) {
            count += request.method == method && request.path == path ? 1 : 0;
        }
        return count;
    }

    // The user's `profiles` row with its names, missing ones as empty texts.
    std::optional<QJsonObject> profileRow(const QString& userId) {
        const QJsonArray rows = backend.selectRows(
            QStringLiteral(
                "select coalesce(full_name, '') as full_name, coalesce(avatar_url, '') as avatar_url "
                "from public.profiles where id = $1"),
            {userId});
        return rows.isEmpty() ? std::nullopt : std::optional(rows.first().toObject());
    }

    // When the user's profile row was last written; every user has one from sign-up on.
    QString profileWrittenAt(const QString& userId) {
        const QJsonArray rows = backend.selectRows(
            QStringLiteral("select updated_at::text as at from public.profiles where id = $1"), {userId});
        // Callers only test whether this text has changed, so the format the database gives it
        // does not matter.
        return rows.isEmpty() ? QString() : rows.first().toObject().value(QStringLiteral("at")).toString();
    }

    // Code exchanges and session refreshes go to the same path and are counted together: after one
    // sign-in and one refresh this is 2.
    int tokenRequests() const { return requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/v1/token")); }

    bool lastEventIsSignedOut() const {
        return !events.isEmpty() && std::holds_alternative<AppAuthStateUnauthenticated>(events.last());
    }

    LogCapture log;
    FakeClock clock;
    LocalBackend backend;
    // The random part keeps the items apart from those of other runs and other tests, which may
    // share the same keyring.
    SecretServiceStore store{QStringLiteral("quillox-test-auth-") + UuidGenerator().v4()};
    SecureStore* storeInUse = &store;
    TestBrowser browser;
    std::shared_ptr<AppLinks> links = std::make_shared<AppLinks>();
    // Declared after the objects it points to, so it would be destroyed before them even without
    // the reset in the destructor.
    std::unique_ptr<SupabaseAuthService> service;
    QList<AppAuthState> events;
};

// Sign-in

struct SignInCase {
    const char* name;
    // Plays what happens while the service waits; gets the address the browser was sent to.
    std::function<void(AuthFlowTest&, const QUrl& authorize)> meanwhile;
    bool success;
    const char* message;
    // Tells a link that was ignored from one that was tried: 0 if no exchange was sent, 1 if it
    // was, even when the backend then refused it.
    int tokenRequests;
};

class SignIn : public AuthFlowTest, public ::testing::WithParamInterface<SignInCase> {};

// Follows one attempt from the opened address to its end. On success result, current user, keyring
// and last event must all name the user; on failure none of them may, and the loading flag is down
// in both cases.
TEST_P(SignIn, EndsAsTheCallbackSaysAndNeverLeavesTheLoadingFlagSet) {
    const SignInCase& row = GetParam();
    start();
    QCoro::Task<AuthResult> pending = service->signInWithGoogle();
    settleEvents();
    // Stops here if no address was opened, as the steps below read the first one.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(service->isLoading());
    const QUrl authorize = browser.opened.first();
    EXPECT_EQ(queryValue(authorize, QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(queryValue(authorize, QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
    EXPECT_TRUE(queryValue(authorize, QStringLiteral("redirect_to"))
                    .startsWith(QStringLiteral("com.halvora://login-callback?state=")));

    // The attempt is still waiting at this point; the row decides whether it gets a good link, a
    // bad one or just time.
    row.meanwhile(*this, authorize);
    const AuthResult result = awaitTask(std::move(pending));
    settleEvents();

    EXPECT_EQ(result.success, row.success);
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(tokenRequests(), row.tokenRequests);
    if (row.success) {
        ASSERT_TRUE(result.user.has_value());
        EXPECT_EQ(result.user->id, kAda);
        EXPECT_EQ(result.user->displayName, QStringLiteral("Ada Lovelace"));
        EXPECT_EQ(service->currentUser(), result.user);
        ASSERT_TRUE(storedSession().has_value());
        EXPECT_EQ(storedSession()->user.id, kAda);
        EXPECT_TRUE(std::holds_alternative<AppAuthStateAuthenticated>(events.last()));
    } else {
        EXPECT_EQ(result.error, QString::fromUtf8(row.message));
        EXPECT_FALSE(service->currentUser().has_value());
        EXPECT_FALSE(storedSession().has_value());
        EXPECT_TRUE(lastEventIsSignedOut());
        // The router asks the service as well: somebody signed out who heads for "/home" is sent
        // to "/splash".
        EXPECT_EQ(MainRouter::redirectFor(QStringLiteral("/home"), service.get()), QStringLiteral("/splash"));
    }
    // The code in a callback link can be traded for a session, so no log line may contain it.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("code=")).isEmpty());
    EXPECT_EQ(clock.pendingCalls(), row.success ? 1u : 0u);  // only the session's refresh is left
}

INSTANTIATE_TEST_SUITE_P(
    SupabaseAuthService, SignIn,
    ::testing::Values(SignInCase{"good_code",
                                 [](AuthFlowTest& test, const QUrl& authorize) {
                                     test.deliver(test.callbackLink(authorize, kAda));
                                 },
                                 true, "", 1},
                      // The double refuses a verifier that does not match the challenge with 400.
                      SignInCase{"wrong_verifier",
                                 [](AuthFlowTest& test, const QUrl& authorize) {
                                     // The challenge comes from a fresh verifier the service does
                                     // not know, so the exchange is sent and refused.
                                     test.deliver(test.callbackLink(
                                         authorize, kAda, Pkce::challengeOf(Pkce::generateVerifier())));
                                 },
                                 false, "Invalid authentication request. Please try again.", 1},
                      SignInCase{"access_denied",
                                 [](AuthFlowTest& test, const QUrl& authorize) {
                                     // Built from `redirect_to`, so the `state` is right and the
                                     // link is accepted as the answer. It carries an error in
                                     // place of a code, which ends the attempt with the backend's
                                     // description and without an exchange.
                                     QUrl link(queryValue(authorize, QStringLiteral("redirect_to")));
                                     QUrlQuery query(link);
                                     query.addQueryItem(QStringLiteral("error"),
                                                        QStringLiteral("access_denied"));
                                     query.addQueryItem(QStringLiteral("error_description"),
                                                        QStringLiteral("The user said no"));
                                     link.setQuery(query);
                                     test.deliver(link);
                                 },
                                 false, "The user said no", 0},
                      SignInCase{"wrong_state_is_ignored",
                                 [](AuthFlowTest& test, const QUrl& authorize) {
                                     // The code is good and only the `state` is not, so nothing
                                     // but the state check can turn this link away.
                                     QUrl link = test.callbackLink(authorize, kAda);
                                     QUrlQuery query(link);
                                     query.removeQueryItem(QStringLiteral("state"));
                                     query.addQueryItem(QStringLiteral("state"), QStringLiteral("made-up"));
                                     link.setQuery(query);
                                     test.deliver(link);
                                     // The link did not end the attempt, so the 120 second limit
                                     // has to; without this step the task would go on waiting.
                                     test.advance(120s);
                                 },
                                 false, "An unexpected error occurred. Please try again.", 0},
                      SignInCase{"token_fragment_is_ignored",
                                 [](AuthFlowTest& test, const QUrl& authorize) {
                                     // The `state` is right here too, but the tokens sit in the
                                     // fragment and there is no code. They must not be taken as a
                                     // session, so this attempt also runs into the time limit.
                                     QUrl link(queryValue(authorize, QStringLiteral("redirect_to")));
                                     link.setFragment(
                                         QStringLiteral("access_token=stolen&refresh_token=stolen"));
                                     test.deliver(link);
                                     test.advance(120s);
                                 },
                                 false, "An unexpected error occurred. Please try again.", 0},
                      SignInCase{"no_callback_within_120_seconds",
                                 [](AuthFlowTest& test, const QUrl&) {
                                     // Checks both sides of the limit: still waiting at 119
                                     // seconds, over at 120.
                                     test.advance(119s);
                                     EXPECT_TRUE(test.service->isLoading());
                                     test.advance(1s);
                                 },
                                 false, "An unexpected error occurred. Please try again.", 0}),
    [](const ::testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

// Sends links at each stage: one before any attempt, the same good one twice during the attempt,
// and once more after it.
TEST_F(AuthFlowTest, ALinkIsTakenOnceAndOnlyWhileAnAttemptWaits) {
    start();
    const QUrl stray(QStringLiteral("com.halvora://login-callback?state=x&code=y"));
    deliver(stray);
    EXPECT_EQ(tokenRequests(), 0);

    QCoro::Task<AuthResult> pending = service->signInWithGoogle();
    settleEvents();
    const QUrl link = callbackLink(browser.opened.last(), kAda);
    deliver(link);
    deliver(link);
    EXPECT_TRUE(awaitTask(std::move(pending)).success);
    deliver(link);
    settleEvents();

    // Four deliveries, one exchange: a repeated link must neither redeem its code again nor
    // disturb the signed-in user.
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_TRUE(service->currentUser().has_value());
    EXPECT_GE(log.lines().filter(QStringLiteral("no sign-in is waiting for it")).size(), 2);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("code=")).isEmpty());
    EXPECT_TRUE(log.lines().filter(QString::fromLatin1(LocalBackend::kAdaEmail)).isEmpty());
}

TEST_F(AuthFlowTest, ABrowserThatDoesNotOpenEndsTheAttemptAtOnce) {
    start();
    browser.opens = false;
    const AuthResult result = awaitTask(service->signInWithGoogle());
    EXPECT_EQ(result.error, kUnexpected);
    EXPECT_FALSE(service->isLoading());
    // No time limit may stay scheduled for an attempt that has already failed.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// Attempts are told apart by the `state` inside `redirect_to`, which is why the two addresses must
// differ. Starting the second one ends the first without any link.
TEST_F(AuthFlowTest, ANewerSignInReplacesTheWaitingOne) {
    start();
    QCoro::Task<AuthResult> first = service->signInWithGoogle();
    settleEvents();
    QCoro::Task<AuthResult> second = service->signInWithGoogle();
    settleEvents();
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_NE(queryValue(browser.opened[0], QStringLiteral("redirect_to")),
              queryValue(browser.opened[1], QStringLiteral("redirect_to")));

    const AuthResult replaced = awaitTask(std::move(first));
    EXPECT_FALSE(replaced.success);
    EXPECT_TRUE(service->isLoading());  // the newer attempt still waits

    // Made for the other user, so accepting the old attempt's link would show in the request count
    // and in the user id below.
    deliver(callbackLink(browser.opened[0], kBen));  // the replaced attempt's state
    EXPECT_EQ(tokenRequests(), 0);
    deliver(callbackLink(browser.opened[1], kAda));
    const AuthResult result = awaitTask(std::move(second));
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.user->id, kAda);
    EXPECT_FALSE(service->isLoading());
}

// With no backend set, initialization announces the signed-out state once, and a sign-in fails
// with a message naming both settings. The browser stays closed and the local backend sees no
// request.
TEST_F(AuthFlowTest, WithoutABackendEverythingStaysSignedOutAndNoBrowserOpens) {
    start(BackendConfig{});
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(lastEventIsSignedOut());
    EXPECT_FALSE(awaitTask(service->isAuthenticated()));

    const AuthResult result = awaitTask(service->signInWithGoogle());
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.error->contains(QStringLiteral("QUILLOX_BACKEND_URL")));
    EXPECT_TRUE(result.error->contains(QStringLiteral("QUILLOX_BACKEND_ANON_KEY")));
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_FALSE(service->isLoading());
    EXPECT_TRUE(backend.requests().isEmpty());
}

// Session

TEST_F(AuthFlowTest, ASessionSurvivesARestartAndTheProfileIsWrittenWithoutEmptyColumns) {
    // Ada gets a name and a picture under the keys "name" and "picture", which must come out as
    // display name and photo. Ben gets none, for the second half of the test.
    backend.executeSql(
        QStringLiteral("update auth.users set raw_user_meta_data = '{\"name\": \"Ada L\", \"picture\": "
                       "\"https://pics.test/ada.png\"}' "
                       "where id = '%1'; update auth.users set raw_user_meta_data = '{}' where id = '%2'")
            .arg(kAda, kBen));
    start();
    ASSERT_TRUE(signIn().success);
    const BackendSession before = *storedSession();

    backend.clearRequests();
    // Noted before the restart, so the write made by the new service can be recognised by a
    // changed time.
    const QString adaWrittenAt = profileWrittenAt(kAda);
    restart();
    ASSERT_TRUE(service->currentUser().has_value());
    EXPECT_EQ(service->currentUser()->displayName, QStringLiteral("Ada L"));
    EXPECT_EQ(service->currentUser()->photoUrl, QStringLiteral("https://pics.test/ada.png"));
    EXPECT_EQ(service->currentUser()->provider, QStringLiteral("google"));
    ASSERT_FALSE(events.isEmpty());
    // The first event already has the user, so no signed-out state is announced in between.
    EXPECT_TRUE(std::holds_alternative<AppAuthStateAuthenticated>(events.first()));
    EXPECT_TRUE(awaitTask(service->isAuthenticated()));
    // Starting again refreshes the session, and the backend hands out a new refresh token each
    // time; the stored one must be the new one.
    EXPECT_NE(storedSession()->refreshToken, before.refreshToken);

    // The profile write runs on after initialization has finished, so the test waits for its
    // effect in the database, up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileWrittenAt(kAda) != adaWrittenAt; }, 5000));
    for (const RecordedRequest& request : backend.requests()) {
        if (request.path == QLatin1String("/rest/v1/profiles")) {
            const QJsonObject row = request.bodyJson();
            EXPECT_EQ(row.value(QStringLiteral("full_name")).toString(), QStringLiteral("Ada L"));
            EXPECT_FALSE(row.value(QStringLiteral("updated_at")).toString().endsWith(u'Z'));
            // Columns without a value are to be left out; a null sent along would overwrite what
            // the row holds.
            for (const QJsonValue& value : row) {
                EXPECT_FALSE(value.isNull());
            }
        }
    }
    EXPECT_EQ(profileRow(kAda)->value(QStringLiteral("avatar_url")).toString(),
              QStringLiteral("https://pics.test/ada.png"));

    // A user without names gets a row without them, not with nulls.
    awaitTask(service->signOut());
    ASSERT_TRUE(signIn(kBen).success);
    backend.clearRequests();
    const QString benWrittenAt = profileWrittenAt(kBen);
    restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileWrittenAt(kBen) != benWrittenAt; }, 5000));
    for (const RecordedRequest& request : backend.requests()) {
        if (request.path == QLatin1String("/rest/v1/profiles")) {
            // `keys()` returns the names in sorted order, so the list can be compared directly.
            EXPECT_EQ(request.bodyJson().keys(),
                      (QStringList{QStringLiteral("id"), QStringLiteral("updated_at")}));
        }
    }
}

TEST_F(AuthFlowTest, AnExpiredSessionIsRefreshedBeforeTheUserIsAnnounced) {
    start();
    ASSERT_TRUE(signIn().success);
    // The service is gone before the clock moves, so no refresh of its own can renew the session
    // during the two hours.
    service.reset();
    settleEvents();
    advance(std::chrono::hours(2));
    const int tokensBefore = tokenRequests();

    const QString writtenAt = profileWrittenAt(kAda);
    start();
    // One request more right after `start`: the refresh belongs to initialization and is not put
    // off until the token is needed.
    EXPECT_EQ(tokenRequests(), tokensBefore + 1);
    ASSERT_TRUE(service->currentUser().has_value());
    const BackendSession session = *storedSession();
    // `expiresAt` counts seconds, the clock microseconds, hence the division.
    EXPECT_GT(session.expiresAt, clock.now().microsecondsSinceEpoch() / 1'000'000);
    // The refreshed token is good for the backend: the profile write is let through.
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileWrittenAt(kAda) != writtenAt; }, 5000));
}

TEST_F(AuthFlowTest, ASessionEndedAtTheBackendStartsSignedOutAndLeavesNothingStored) {
    start();
    ASSERT_TRUE(signIn().success);
    // The stored session still looks good from here; only the backend knows it is over, and the
    // new service learns of it when its refresh is refused.
    backend.executeSql(QStringLiteral("update auth.refresh_tokens set revoked = true"));

    restart();
    EXPECT_FALSE(service->currentUser().has_value());
    EXPECT_FALSE(awaitTask(service->isAuthenticated()));
    EXPECT_FALSE(storedSession().has_value());
    EXPECT_TRUE(lastEventIsSignedOut());
}

TEST_F(AuthFlowTest, AShortLivedTokenIsRefreshedBeforeItExpiresAndRotated) {
    // With a lifetime of 20 seconds the refresh has to come between 9 and 11 seconds after
    // sign-in, well before the token runs out.
    backend.setAccessTokenLifetime(20s);
    start();
    ASSERT_TRUE(signIn().success);
    const BackendSession first = *storedSession();

    advance(9s);
    EXPECT_EQ(tokenRequests(), 1);
    advance(2s);
    // Moving the clock only starts the refresh; the answer arrives in real time, so the stored
    // token is watched until it changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedSession()->refreshToken != first.refreshToken; }, 5000));
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_TRUE(service->currentUser().has_value());

    // Past the first token's expiry the refreshed one still serves.
    advance(15s);
    // By now 9 + 2 + 15 = 26 seconds have passed, six more than the first token lasts, so the
    // backend would refuse this call with the old one.
    const AuthResult updated =
        awaitTask(service->updateProfile(QStringLiteral("Bio"), QStringLiteral("Ada"), {}));
    EXPECT_TRUE(updated.success) << updated.error.value_or(QString()).toStdString();
}

TEST_F(AuthFlowTest, NoTokenIsWrittenToAnyFileOfTheConfigOrDataFolders) {
    start();
    ASSERT_TRUE(signIn().success);
    // The restart makes the service read the session and store a refreshed one, so both paths have
    // run before the folders are searched.
    restart();
    const BackendSession session = *storedSession();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Takes in hidden files and subfolders, where settings and caches are often kept.
        QDirIterator files(environment.value(QString::fromLatin1(folder)), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QByteArray content = file.readAll();
            EXPECT_FALSE(content.contains(session.refreshToken.toUtf8())) << file.fileName().toStdString();
            EXPECT_FALSE(content.contains(session.accessToken.toUtf8())) << file.fileName().toStdString();
        }
    }
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(session.refreshToken) || line.contains(session.accessToken));
    }
}

// The store refuses writes, so the session lives in memory alone: it works until the restart, and
// the new service then finds nothing to restore.
TEST_F(AuthFlowTest, ASessionTheKeyringRefusesLastsForThisRunOnly) {
    FakeSecureStore refusing;
    // Set before `start`, since the sign-in already tries to store the session.
    refusing.writeError = SecureStoreError{SecureStoreError::Kind::denied, QStringLiteral("not allowed")};
    storeInUse = &refusing;
    start();
    ASSERT_TRUE(signIn().success);
    EXPECT_TRUE(awaitTask(service->isAuthenticated()));
    EXPECT_FALSE(log.lines().filter(QStringLiteral("lasts for this run only")).isEmpty());

    restart();
    EXPECT_FALSE(service->currentUser().has_value());
}

TEST_F(AuthFlowTest, SignOutEndsTheSessionHereEvenWhenTheBackendCannotBeReached) {
    start();
    ASSERT_TRUE(signIn().success);
    // The backend answers the logout with 503. That must not keep the user signed in here: user,
    // stored session and scheduled refresh are all dropped anyway.
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/auth/v1/logout"), BackendFault{503});
    awaitTask(service->signOut());
    settleEvents();
    EXPECT_FALSE(service->currentUser().has_value());
    EXPECT_FALSE(service->isLoading());
    EXPECT_FALSE(storedSession().has_value());
    EXPECT_TRUE(lastEventIsSignedOut());
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// Account deletion

struct DeletionCase {
    const char* name;
    // Empty leaves the backend to delete the user itself; a scripted reply is sent in place of
    // that.
    std::optional<ScriptedReply> reply;
    bool success;
};

class DeleteAccount : public AuthFlowTest, public ::testing::WithParamInterface<DeletionCase> {};

// The result hangs on status and body together. A refused deletion must leave user and stored
// session as they were and announce no sign-out.
TEST_P(DeleteAccount, SucceedsForEvery2xxWithoutAnErrorAndKeepsTheSessionOtherwise) {
    const DeletionCase& row = GetParam();
    backend.setDeleteAccountReply(row.reply);
    start();
    ASSERT_TRUE(signIn().success);
    settleEvents();
    // Drops the events from starting and signing in, among them a possible signed-out one, so the
    // loop at the end judges the deletion alone.
    events.clear();

    const AuthResult result = awaitTask(service->deleteAccount());
    settleEvents();
    EXPECT_EQ(result.success, row.success);
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account")), 1);
    if (row.success) {
        EXPECT_FALSE(result.error.has_value());
        EXPECT_FALSE(service->currentUser().has_value());
        EXPECT_FALSE(storedSession().has_value());
        EXPECT_TRUE(lastEventIsSignedOut());
    } else {
        EXPECT_EQ(result.error, kUnexpected);
        EXPECT_TRUE(service->currentUser().has_value());
        EXPECT_TRUE(storedSession().has_value());
        for (const AppAuthState& event : events) {
            EXPECT_FALSE(std::holds_alternative<AppAuthStateUnauthenticated>(event));
        }
    }
}

// 204 with an empty body succeeds, so no body is needed; 202 with an error in its body fails, so a
// good status is not enough.
INSTANTIATE_TEST_SUITE_P(
    SupabaseAuthService, DeleteAccount,
    ::testing::Values(DeletionCase{"status_200_deletes_the_user", std::nullopt, true},
                      DeletionCase{"status_204", ScriptedReply::raw(204, ""), true},
                      DeletionCase{"status_202_with_error",
                                   ScriptedReply::raw(202, R"({"error":"queued badly"})"), false},
                      DeletionCase{"status_403", ScriptedReply::raw(403, R"({"error":"not yours"})"), false},
                      DeletionCase{"status_500", ScriptedReply::raw(500, R"({"error":"crashed"})"), false}),
    [](const ::testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

TEST_F(AuthFlowTest, DeletionGivesUpAfter60SecondsOnTheClock) {
    // The reply is held back for 300 ms of real time, which leaves room to move the fake clock
    // past the limit while the request is still open.
    backend.setDeleteAccountReply(ScriptedReply::raw(200, R"({"success":true})", 300ms));
    start();
    ASSERT_TRUE(signIn().success);

    QCoro::Task<AuthResult> pending = service->deleteAccount();
    // The clock may move only once the request is on its way; otherwise the test would not show a
    // timeout of the call itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return requestsTo(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account")) == 1;
        },
        5000));
    // At 59 seconds the call still waits; the next second ends it.
    advance(59s);
    EXPECT_TRUE(service->isLoading());
    advance(1s);
    const AuthResult result = awaitTask(std::move(pending));
    EXPECT_EQ(result.error, kUnexpected);
    EXPECT_FALSE(service->isLoading());
    // After a timeout the outcome at the backend is unknown to the service, so the session is
    // kept, although the late reply would have said success.
    EXPECT_TRUE(service->currentUser().has_value());
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Account deletion timed out after 60 seconds")).isEmpty());
}

// The missing session is noticed before anything is sent: its own message comes back and the
// backend sees no deletion request.
TEST_F(AuthFlowTest, DeletionWithoutASessionCallsNothing) {
    start();
    const AuthResult result = awaitTask(service->deleteAccount());
    EXPECT_EQ(result.error, QStringLiteral("No authenticated user to delete"));
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account")), 0);
}

// Profile

struct ProfileCase {
    const char* name;
    std::optional<QString> photoUrl;
    // The exact keys to be sent, in sorted order. Without a photo `avatar_url` must be absent, not
    // sent empty.
    QStringList metadataKeys;
};

class UpdateProfile : public AuthFlowTest, public ::testing::WithParamInterface<ProfileCase> {};

// A profile change has to arrive in four places: the returned user, the stored session, the
// metadata sent to the auth endpoint and the `profiles` row.
TEST_P(UpdateProfile, WritesTheMetadataAndTheProfileRow) {
    const ProfileCase& row = GetParam();
    start();
    ASSERT_TRUE(signIn().success);
    // Leaves only the requests of the update for the check of the metadata keys.
    backend.clearRequests();

    const AuthResult result = awaitTask(service->updateProfile(QStringLiteral("Counts things"),
                                                               QStringLiteral("Countess Ada"), row.photoUrl));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(result.user->displayName, QStringLiteral("Countess Ada"));
    EXPECT_EQ(result.user->bio, QStringLiteral("Counts things"));
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(storedSession()->user.userMetadata.value(QStringLiteral("full_name")).toString(),
              QStringLiteral("Countess Ada"));

    for (const RecordedRequest& request : backend.requests()) {
        if (request.method == QLatin1String("PUT") && request.path == QLatin1String("/auth/v1/user")) {
            QStringList keys = request.bodyJson().value(QStringLiteral("data")).toObject().keys();
            keys.sort();
            EXPECT_EQ(keys, row.metadataKeys);
        }
    }
    const QJsonArray rows = backend.selectRows(
        QStringLiteral(
            "select full_name, coalesce(avatar_url, '') as avatar_url from public.profiles where id = $1"),
        {kAda});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("full_name")).toString(),
              QStringLiteral("Countess Ada"));
    // The query turns a null column into an empty text, so a row without a photo compares equal to
    // the default used here.
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("avatar_url")).toString(),
              row.photoUrl.value_or(QString()));
}

INSTANTIATE_TEST_SUITE_P(
    SupabaseAuthService, UpdateProfile,
    ::testing::Values(
        ProfileCase{"without_photo", std::nullopt, {QStringLiteral("bio"), QStringLiteral("full_name")}},
        ProfileCase{"with_photo",
                    QStringLiteral("https://pics.test/countess.png"),
                    {QStringLiteral("avatar_url"), QStringLiteral("bio"), QStringLiteral("full_name")}}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// An early failure must lower the loading flag too, or the app would go on showing that it is
// busy.
TEST_F(AuthFlowTest, UpdatingTheProfileWithoutASessionFailsAndClearsTheLoadingFlag) {
    start();
    const AuthResult result = awaitTask(service->updateProfile(QStringLiteral("b"), QStringLiteral("n"), {}));
    EXPECT_EQ(result.error, QStringLiteral("No authenticated user"));
    EXPECT_FALSE(service->isLoading());
}

}  // namespace
