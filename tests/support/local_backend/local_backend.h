#pragma once

#include "support/local_http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Hs256Jwt;
class PgRows;
class PgSession;
struct RestCatalogue;

/// What a route does instead of, or besides, its normal answer. `times` counts the requests it
/// still hits (-1: every one); after that the route works again.
struct BackendFault {
    /// Answer this status with an error body instead of running the request (0: run it).
    int status = 0;
    std::chrono::milliseconds delay{0};
    /// Close the connection without an answer, before running the request.
    bool dropConnection = false;
    /// Run the request (the write is stored), then close the connection without the answer.
    bool storeThenDrop = false;
    int times = -1;
};

/// A stand-in for the hosted backend on 127.0.0.1 speaking its wire format: auth under /auth/v1
/// (authorize page, PKCE code exchange, rotating refresh tokens, HS256 access tokens, user, logout),
/// REST rows under /rest/v1, objects under /storage/v1 and the `delete-account` and `file-converter`
/// functions under /functions/v1. Rows, users, tokens and objects live in a fresh database of LocalPostgres;
/// every REST and storage request runs in its own transaction as role `anon` or `authenticated` with the
/// token's claims, so the schema's row-level security decides what a caller reaches.
class LocalBackend {
public:
    // The two users every database starts with (local_backend_prelude.sql seeds them).
    static constexpr char kAdaId[] = "a0a0a0a0-0000-4000-8000-00000000000a";
    static constexpr char kAdaEmail[] = "ada@example.test";
    static constexpr char kBenId[] = "b0b0b0b0-0000-4000-8000-00000000000b";
    static constexpr char kBenEmail[] = "ben@example.test";
    static constexpr char kDefaultRedirect[] = "com.halvora://login-callback";

    /// A fresh database of LocalPostgres::shared(), a random anon key, and an ephemeral port unless
    /// `port` is given. Throws std::runtime_error when the database or the port cannot be had.
    explicit LocalBackend(int port = 0, QString anonKey = {});
    ~LocalBackend();
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    /// "http://127.0.0.1:<port>", the backend URL a client is configured with.
    QUrl baseUrl() const { return m_server->baseUrl(); }
    const QString& anonKey() const { return m_anonKey; }
    const QString& databaseName() const { return m_database; }
    LocalHttpServer& server() { return *m_server; }

    /// Every request received so far, in arrival order.
    QList<RecordedRequest> requests() const { return m_server->requests(); }
    void clearRequests() { m_server->clearRequests(); }

    // Auth helpers for tests that skip the browser page.
    /// A single-use code for `userId` as if they had signed in on the authorize page.
    QString makeAuthCode(const QString& userId, const QString& codeChallenge,
                         const QString& redirectTo = QString::fromLatin1(kDefaultRedirect));
    /// An access token for `userId` valid for the token lifetime from the double's now.
    QString mintAccessToken(const QString& userId);
    /// Lifetime of the access tokens issued from now on (default one hour).
    void setAccessTokenLifetime(std::chrono::seconds lifetime);

    /// The verdict on an access token: its claims when this double signed it for a user and it has not
    /// expired, else why it is refused ("JWT invalid", "JWT expired").
    struct TokenCheck {
        std::optional<QJsonObject> claims;
        QString refusal;
    };
    TokenCheck checkAccessToken(const QString& token) const;

    // The clock the tokens are issued and checked by; the system time until set.
    QDateTime now() const;
    void setNow(const QDateTime& now);
    void advanceClock(std::chrono::seconds delta);

    /// Faults for requests whose method matches and whose path starts with `pathPrefix`; a later
    /// fault for the same method and prefix replaces the earlier one.
    void setFault(const QString& method, const QString& pathPrefix, BackendFault fault);
    void clearFaults();

    /// What `delete-account` answers; when set, it answers this (after its `delay`) and deletes
    /// nothing. Unset (the default) it deletes the caller's user with their rows and objects and
    /// answers 200 {"success": true}; a fault with a delay on its path makes that slow.
    void setDeleteAccountReply(std::optional<ScriptedReply> reply);
    /// What `file-converter` answers a signed-in caller. Unset (the default) it answers 501 with an
    /// `error` saying that no conversion is scripted.
    void setFileConverterReply(std::optional<ScriptedReply> reply);

    /// Runs statements as the superuser (seeding, inspection); throws PgError on failure.
    void executeSql(const QString& sql);
    /// The rows of a query run as the superuser, each as a JSON object; `parameters` are $1, $2, ….
    QJsonArray selectRows(const QString& sql, const QStringList& parameters = {});

private:
    struct Caller;
    struct FaultEntry;
    class SessionPool;

    void installRoutes();
    void route(const QString& method, const QString& path, LocalHttpServer::Handler handler);
    /// The fault that hits `request`, its count taken; none when no fault matches.
    std::optional<BackendFault> takeFault(const RecordedRequest& request);

    ScriptedReply answerAuthorize(const RecordedRequest& request);
    ScriptedReply answerAuthorizeContinue(const RecordedRequest& request);
    ScriptedReply answerToken(const RecordedRequest& request);
    ScriptedReply answerUser(const RecordedRequest& request);
    ScriptedReply answerLogout(const RecordedRequest& request);
    ScriptedReply answerRest(const RecordedRequest& request);
    ScriptedReply answerUpload(const RecordedRequest& request);
    ScriptedReply answerPublicObject(const RecordedRequest& request);
    ScriptedReply answerAuthenticatedObject(const RecordedRequest& request);
    /// The content type and base64 bytes of an object, read as `who` under the storage's row rules.
    PgRows readObjectAs(const Caller& who, const QString& bucket, const QString& name);
    ScriptedReply answerSignObject(const RecordedRequest& request);
    ScriptedReply answerSignedObject(const RecordedRequest& request);
    ScriptedReply answerDeleteObjects(const RecordedRequest& request);
    ScriptedReply answerFunction(const RecordedRequest& request);

    std::optional<ScriptedReply> checkApiKey(const RecordedRequest& request) const;
    /// The caller behind the bearer: anon for the anon key or none, the token's user for a valid
    /// token; an expired or broken token gives a caller with a refusal.
    Caller caller(const RecordedRequest& request) const;
    /// Opens the request's transaction as the caller's role with the caller's claims.
    static void beginAs(PgSession& session, const Caller& who);
    ScriptedReply issueSession(PgSession& session, const QString& userId, const QString& sessionId);
    QJsonObject userJson(PgSession& session, const QString& userId);
    QByteArray signAccessToken(const QString& userId, const QString& email, const QString& sessionId);

    qint64 nowSeconds() const;

    std::unique_ptr<LocalHttpServer> m_server;
    QString m_anonKey;
    QString m_database;
    std::unique_ptr<Hs256Jwt> m_jwt;
    std::unique_ptr<RestCatalogue> m_catalogue;
    std::unique_ptr<SessionPool> m_adminPool;
    std::unique_ptr<SessionPool> m_apiPool;

    mutable std::mutex m_mutex;
    std::optional<qint64> m_fixedNowMs;
    std::chrono::seconds m_tokenLifetime{3600};
    std::vector<FaultEntry> m_faults;
    std::optional<ScriptedReply> m_deleteAccountReply;
    std::optional<ScriptedReply> m_fileConverterReply;
};
