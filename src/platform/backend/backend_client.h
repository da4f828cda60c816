#pragma once

#include "platform/backend/backend_auth_types.h"
#include "platform/backend/backend_config.h"
#include "platform/backend/backend_query.h"
#include "platform/backend/backend_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class HttpClient;
class RealtimeClient;
struct HttpRequest;
struct HttpResponse;

/// One object of the backend's storage.
struct StorageObject {
    QString bucket;
    QString path;

    bool operator==(const StorageObject&) const = default;
};

/// A function's answer with a status of 200–299: the status and the body, decoded when it is JSON
/// (null when empty, a text when it is no JSON).
struct FunctionResponse {
    int status = 0;
    QJsonValue body;

    bool operator==(const FunctionResponse&) const = default;
};

/// The client of the hosted backend: auth with PKCE, the REST tables, object storage, functions and the
/// realtime change feed, all below the configured address. Every request carries `apikey` and a bearer (the
/// access token of the current session, else the anonymous key), sent to the backend's own origin only.
/// Without a configuration every call answers notConfigured and sends nothing. Keeps its session in memory
/// only. UI thread only.
class BackendClient final : public QObject {
    Q_OBJECT

public:
    using AuthListener = std::function<void(const AuthEvent&)>;

    explicit BackendClient(BackendConfig config, QObject* parent = nullptr, Clock* clock = nullptr);
    ~BackendClient() override;

    const BackendConfig& config() const { return m_config; }
    bool isConfigured() const { return m_config.isConfigured(); }
    /// The HTTP client underneath, for interceptors such as logging.
    HttpClient& httpClient() { return *m_http; }

    // Auth

    /// The address that starts an OAuth sign-in with `provider` in the browser, asking for a PKCE code
    /// sent back to `redirectTo`; invalid when not configured.
    QUrl authorizeUrl(const QString& provider, const QString& redirectTo, const QString& codeChallenge) const;
    /// Trades the code of a sign-in callback and its verifier for a session, which becomes current;
    /// raises signedIn.
    QCoro::Task<BackendResult<BackendSession>> exchangeCodeForSession(const QString& authCode,
                                                                      const QString& codeVerifier);
    /// A new session for the current one's refresh token, which becomes current (the old refresh token is
    /// then spent); raises tokenRefreshed. An auth error when there is no session.
    QCoro::Task<BackendResult<BackendSession>> refreshSession();
    /// The current session's user as the backend knows it now.
    QCoro::Task<BackendResult<BackendUser>> getUser();
    /// Merges `userMetadata` into the user's metadata; the current session takes the updated user and
    /// userUpdated is raised.
    QCoro::Task<BackendResult<BackendUser>> updateUser(QJsonObject userMetadata);
    /// Ends the session at the backend (all of the user's refresh tokens) and here; the local session
    /// ends and signedOut is raised even when the backend call fails, whose error is returned.
    QCoro::Task<std::optional<BackendError>> signOut();

    const std::optional<BackendSession>& currentSession() const { return m_session; }
    /// Makes `session` current, as restored from storage, and raises initialSession with it.
    void setSession(std::optional<BackendSession> session);

    /// Calls `listener` with every later auth event, and at once (queued) with the latest one, until
    /// `context` is destroyed or removeAuthListener is called. Events arrive queued, never inside the
    /// call that raised them, and in the order raised. Returns the listener's id.
    int addAuthListener(QObject* context, AuthListener listener);
    void removeAuthListener(int id);

    // Tables, storage, functions

    /// A query of `table` of the REST service.
    BackendQuery from(const QString& table);

    /// Stores `bytes` at `path` in `bucket` with `contentType`, refusing an existing object; returns the
    /// stored object's key ("<bucket>/<path>").
    QCoro::Task<BackendResult<QString>> uploadObject(QString bucket, QString path, QByteArray bytes,
                                                     QString contentType);
    /// The public address of the object at `path` in `bucket`, which only a public bucket serves; empty
    /// when not configured.
    QString publicObjectUrl(const QString& bucket, const QString& path) const;
    /// The address of the object at `path` in `bucket` that the storage serves to the signed-in owner,
    /// the form chat attachments are stored under; empty when not configured.
    QString authenticatedObjectUrl(const QString& bucket, const QString& path) const;
    /// The bucket and path that `url` names when it is a public, authenticated or signed object address
    /// of this backend; nothing for any other address.
    std::optional<StorageObject> storageObjectAt(const QUrl& url) const;
    /// The bytes of the object at `path` in `bucket`, read with the current session (the storage's
    /// row rules decide); a storage error when it is missing or not the caller's.
    QCoro::Task<BackendResult<QByteArray>> downloadObject(QString bucket, QString path);
    /// An address that serves the object at `path` in `bucket` without credentials for `expiresIn`, made
    /// with the current session (the storage's row rules decide who may).
    QCoro::Task<BackendResult<QUrl>> createSignedUrl(QString bucket, QString path,
                                                     std::chrono::seconds expiresIn);
    /// Removes the objects at `paths` in `bucket`; returns the removed objects' records.
    QCoro::Task<BackendResult<QJsonArray>> removeObjects(const QString& bucket, const QStringList& paths);

    /// The realtime change feed, made on first use; its joins carry the current session's access token,
    /// and a refreshed token is pushed to its joined channels.
    RealtimeClient& realtime();

    /// Calls the function `name` with `body` (none when null) and waits at most `timeout` (only the
    /// client's connect and receive limits when not given). A status outside 200–299 is a function error.
    QCoro::Task<BackendResult<FunctionResponse>> invokeFunction(
        const QString& name, const QJsonValue& body,
        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    friend class BackendQuery;

    struct AuthListenerEntry {
        int id = 0;
        QPointer<QObject> context;
        AuthListener listener;
    };

    /// The answer to `request`, or the error of `serviceKind` for a failed exchange; nothing is sent
    /// when not configured.
    QCoro::Task<BackendResult<HttpResponse>> send(HttpRequest request, BackendErrorKind serviceKind);
    /// The user a request to the auth service answers; an auth error without a session.
    QCoro::Task<BackendResult<BackendUser>> requestUser(HttpRequest request);
    QCoro::Task<BackendResult<BackendSession>> requestSession(QString grantType, QJsonObject body,
                                                              AuthChangeEvent raised);
    QByteArray bearer() const;
    void raise(AuthChangeEvent kind);
    void deliver(int listenerId, const AuthEvent& event);

    BackendConfig m_config;
    Clock* m_clock = nullptr;
    HttpClient* m_http = nullptr;
    RealtimeClient* m_realtime = nullptr;
    std::optional<BackendSession> m_session;
    AuthEvent m_latestEvent;
    QList<AuthListenerEntry> m_listeners;
    int m_nextListenerId = 1;
};
