/*
 * Talks to one backend for sign-in, tables, file storage, functions and realtime, and holds the
 * session they share. The auth, storage and function requests here pass through send(), which
 * refuses an unconfigured client and turns HTTP failures into errors of the calling service. An
 * interceptor adds the credentials at sending time, so a changed session takes effect without
 * rebuilding anything. Changes of session end in raise(), which updates realtime and queues the
 * event for the listeners. Coroutines that use the client after a wait first check through a
 * QPointer that it still exists.
 */
#include "platform/backend/backend_client.h"

#include "platform/backend/backend_json.h"
#include "platform/backend/realtime_client.h"
#include "platform/http/answer_limits.h"
#include "platform/http/http_client.h"
#include "platform/http/http_interceptor.h"
#include "platform/http/http_origin.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"
#include "platform/time/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>

#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr char kCacheControlOneHour[] = "max-age=3600";

// Puts the anonymous key and the bearer on requests to the backend's origin and on nothing else.
class BackendCredentialsInterceptor final : public HttpInterceptor {
public:
    BackendCredentialsInterceptor(QUrl origin, QByteArray anonKey, std::function<QByteArray()> bearer)
        : m_origin(std::move(origin)), m_anonKey(std::move(anonKey)), m_bearer(std::move(bearer)) {}

    std::optional<HttpError> intercept(HttpRequest& request, const QUrl& url) override {
        // The origin test keeps the key and the user's token away from other hosts. The bearer is
        // fetched anew for each request, so a refreshed token is used from the next request on.
        if (isSameOrigin(url, m_origin)) {
            request.headers.set("apikey", m_anonKey);
            request.headers.set("Authorization", "Bearer " + m_bearer());
        }
        return std::nullopt;
    }

private:
    QUrl m_origin;
    QByteArray m_anonKey;
    std::function<QByteArray()> m_bearer;
};

// Each segment encoded on its own, so blanks, "#" and non-ASCII letters stay inside their segment.
QString encodedObjectPath(const QString& bucket, const QString& path) {
    QStringList segments{QString::fromLatin1(QUrl::toPercentEncoding(bucket))};
    for (const QString& segment : path.split(u'/')) {
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    return segments.join(u'/');
}

// Status 0 marks an error found locally, without an answer from the server.
BackendError missingSessionError() {
    return {BackendErrorKind::auth,
            0,
            QStringLiteral("session_missing"),
            QStringLiteral("Auth session missing"),
            {}};
}

std::optional<QJsonValue> decodedJson(const QByteArray& body) {
    // An empty body is a valid answer and gives JSON null; no value at all is kept for text that
    // cannot be parsed, so that callers can tell the two apart.
    if (body.trimmed().isEmpty()) {
        return QJsonValue(QJsonValue::Null);
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

HttpRequest jsonRequest(const QByteArray& method, const QString& target, const QJsonValue& body) {
    HttpRequest request;
    request.method = method;
    request.target = target;
    request.headers.set("Content-Type", "application/json");
    request.body = compactJsonBody(body);
    return request;
}

}  // namespace

BackendClient::BackendClient(BackendConfig config, QObject* parent, Clock* clock)
    : QObject(parent), m_config(std::move(config)), m_clock(clock ? clock : &Clock::system()) {
    HttpClientOptions options;
    options.baseUrl = m_config.url;
    options.timeouts.connect = 15s;
    options.timeouts.receive = 60s;
    options.timeouts.total = AnswerLimits::kBackendDeadline;
    options.maxBodyBytes = AnswerLimits::kBackendAnswerBytes;
    m_http = new HttpClient(options, this);
    // The interceptor is held by shared pointer and calls back into this client, so it gets a
    // guarded pointer and yields an empty bearer once the client is gone.
    QPointer<BackendClient> self(this);
    m_http->addInterceptor(std::make_shared<BackendCredentialsInterceptor>(
        m_config.url, m_config.anonKey.toUtf8(), [self] { return self ? self->bearer() : QByteArray(); }));
}

BackendClient::~BackendClient() = default;

QByteArray BackendClient::bearer() const {
    // Signed out, the anonymous key doubles as the bearer, so requests to the backend still carry
    // an Authorization header.
    return (m_session ? m_session->accessToken : m_config.anonKey).toUtf8();
}

QCoro::Task<BackendResult<HttpResponse>> BackendClient::send(HttpRequest request,
                                                             BackendErrorKind serviceKind) {
    // Checked before the request is handed to the HTTP client, so an unconfigured client fails
    // without using the network. After the wait only the local response is touched, which is why
    // no guard is needed here.
    if (!isConfigured()) {
        co_return BackendError::notConfigured();
    }
    HttpResponse response = co_await m_http->send(std::move(request));
    if (response.error) {
        co_return BackendError::fromHttp(serviceKind, *response.error);
    }
    co_return response;
}

// Auth

QUrl BackendClient::authorizeUrl(const QString& provider, const QString& redirectTo,
                                 const QString& codeChallenge) const {
    if (!isConfigured()) {
        return {};
    }
    // Nothing is sent: the address is for opening elsewhere. The challenge must come from the same
    // verifier that is later given to exchangeCodeForSession(), or the PKCE exchange fails.
    HttpRequest request = HttpRequest::get(QStringLiteral("/auth/v1/authorize"));
    request.query = {{QStringLiteral("provider"), provider},
                     {QStringLiteral("redirect_to"), redirectTo},
                     {QStringLiteral("flow_type"), QStringLiteral("pkce")},
                     {QStringLiteral("code_challenge"), codeChallenge},
                     {QStringLiteral("code_challenge_method"), QStringLiteral("s256")}};
    return m_http->resolve(request);
}

QCoro::Task<BackendResult<BackendSession>> BackendClient::requestSession(QString grantType, QJsonObject body,
                                                                         AuthChangeEvent raised) {
    // The common path of the code exchange and the token refresh. The current session stays in
    // place unless a complete new one was read, so a failed refresh does not sign the user out.
    QPointer<BackendClient> self(this);
    HttpRequest request = jsonRequest("POST", QStringLiteral("/auth/v1/token"), body);
    request.query = {{QStringLiteral("grant_type"), grantType}};
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::auth);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    // Must come before the clock, the session and the listeners are used, as the client may have
    // been deleted during the wait.
    if (!self) {
        co_return BackendError{
            BackendErrorKind::auth, 0, {}, QStringLiteral("The backend client was closed"), {}};
    }
    // Whole seconds, rounded down: 5'900'000 microseconds give 5. The time is read after the
    // answer arrived, so a lifetime given only as expires_in counts from then.
    const qint64 now = m_clock->now().microsecondsSinceEpoch() / 1'000'000;
    const std::optional<BackendSession> session =
        BackendSession::fromJson(QJsonDocument::fromJson(answer.value().body).object(), now);
    if (!session) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::auth, answer.value().status);
    }
    // Stored before raise(), which copies the current session into the event and passes its token
    // to realtime.
    m_session = session;
    raise(raised);
    co_return *session;
}

QCoro::Task<BackendResult<BackendSession>> BackendClient::exchangeCodeForSession(
    const QString& authCode, const QString& codeVerifier) {
    // Both references are copied into the body before the task is returned, so the caller's
    // strings need not outlive this call.
    QJsonObject body{{QStringLiteral("auth_code"), authCode},
                     {QStringLiteral("code_verifier"), codeVerifier}};
    return requestSession(QStringLiteral("pkce"), std::move(body), AuthChangeEvent::signedIn);
}

QCoro::Task<BackendResult<BackendSession>> BackendClient::refreshSession() {
    // Tested ahead of the session, so an unconfigured client reports that as the cause and not a
    // missing session.
    if (!isConfigured()) {
        co_return BackendError::notConfigured();
    }
    if (!m_session) {
        co_return missingSessionError();
    }
    QJsonObject body{{QStringLiteral("refresh_token"), m_session->refreshToken}};
    QString grantType = QStringLiteral("refresh_token");
    BackendResult<BackendSession> refreshed =
        co_await requestSession(std::move(grantType), std::move(body), AuthChangeEvent::tokenRefreshed);
    co_return refreshed;
}

QCoro::Task<BackendResult<BackendUser>> BackendClient::requestUser(HttpRequest request) {
    if (!isConfigured()) {
        co_return BackendError::notConfigured();
    }
    // Without this test the request would go out with the anonymous key as bearer, which stands
    // for no user.
    if (!m_session) {
        co_return missingSessionError();
    }
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::auth);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    const std::optional<BackendUser> user =
        BackendUser::fromJson(QJsonDocument::fromJson(answer.value().body).object());
    if (!user) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::auth, answer.value().status);
    }
    co_return *user;
}

QCoro::Task<BackendResult<BackendUser>> BackendClient::getUser() {
    return requestUser(HttpRequest::get(QStringLiteral("/auth/v1/user")));
}

QCoro::Task<BackendResult<BackendUser>> BackendClient::updateUser(QJsonObject userMetadata) {
    QPointer<BackendClient> self(this);
    const QJsonObject body{{QStringLiteral("data"), userMetadata}};
    HttpRequest request = jsonRequest("PUT", QStringLiteral("/auth/v1/user"), body);
    BackendResult<BackendUser> user = co_await requestUser(std::move(request));
    // The session may have ended while the request ran, so it is looked up again. Only its user is
    // replaced, the tokens stay, and the caller gets the updated user even when there is no
    // session left to change.
    if (user.isOk() && self && m_session) {
        m_session->user = user.value();
        raise(AuthChangeEvent::userUpdated);
    }
    co_return user;
}

QCoro::Task<std::optional<BackendError>> BackendClient::signOut() {
    if (!isConfigured()) {
        co_return BackendError::notConfigured();
    }
    std::optional<BackendError> failure;
    // The server is told only when there is a session to end, and the session must still be set at
    // this point because its token is the bearer of the logout request.
    if (m_session) {
        QPointer<BackendClient> self(this);
        HttpRequest request;
        request.method = "POST";
        request.target = QStringLiteral("/auth/v1/logout");
        request.query = {{QStringLiteral("scope"), QStringLiteral("global")}};
        const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::auth);
        if (!answer.isOk()) {
            failure = answer.error();
        }
        if (!self) {
            co_return failure;
        }
    }
    // Done even when the logout request failed: the user ends up signed out locally, and the
    // failure is still returned to the caller.
    m_session.reset();
    raise(AuthChangeEvent::signedOut);
    co_return failure;
}

void BackendClient::setSession(std::optional<BackendSession> session) {
    m_session = std::move(session);
    // Listeners get initialSession whether a session was set or cleared, so they must look at the
    // session in the event.
    raise(AuthChangeEvent::initialSession);
}

int BackendClient::addAuthListener(QObject* context, AuthListener listener) {
    const int id = m_nextListenerId++;
    m_listeners.append({id, QPointer<QObject>(context), std::move(listener)});
    // The latest event is copied now and delivered later from the event loop, so the listener does
    // not run inside this call. Events raised in between are queued behind it and arrive in order.
    const AuthEvent latest = m_latestEvent;
    QMetaObject::invokeMethod(
        this, [this, id, latest] { deliver(id, latest); }, Qt::QueuedConnection);
    return id;
}

void BackendClient::removeAuthListener(int id) {
    // Also stops deliveries already queued, because deliver() looks the id up when it runs and
    // finds nothing.
    m_listeners.removeIf([id](const AuthListenerEntry& entry) { return entry.id == id; });
}

void BackendClient::raise(AuthChangeEvent kind) {
    // Realtime gets the token, or none after sign-out, before any listener runs. A realtime client
    // not created yet is skipped, as realtime() gives it the token on creation.
    if (m_realtime) {
        m_realtime->setAccessToken(m_session ? std::optional(m_session->accessToken) : std::nullopt);
    }
    m_latestEvent = AuthEvent{kind, m_session};
    // Only the listeners present now get this event; a later one is handed it as the latest instead.
    for (const AuthListenerEntry& entry : m_listeners) {
        const int id = entry.id;
        // Each queued call carries its own copy, so two quick changes reach a listener as two
        // events with their own sessions, not as the last one twice.
        const AuthEvent event = m_latestEvent;
        QMetaObject::invokeMethod(
            this, [this, id, event] { deliver(id, event); }, Qt::QueuedConnection);
    }
}

void BackendClient::deliver(int listenerId, const AuthEvent& event) {
    for (const AuthListenerEntry& entry : m_listeners) {
        if (entry.id == listenerId) {
            // A listener whose context was deleted, or was null from the start, is passed over
            // without a call.
            if (entry.context) {
                // A copy: the listener may remove itself or add others while it runs.
                const AuthListener listener = entry.listener;
                listener(event);
            }
            // The loop must end here, since the call above may have changed the list and left the
            // iterator and the entry invalid.
            return;
        }
    }
}

// Tables, storage, functions

BackendQuery BackendClient::from(const QString& table) {
    return BackendQuery(QPointer<BackendClient>(this), table);
}

QCoro::Task<BackendResult<QString>> BackendClient::uploadObject(QString bucket, QString path,
                                                                QByteArray bytes, QString contentType) {
    HttpRequest request;
    request.method = "POST";
    request.target = QStringLiteral("/storage/v1/object/") + encodedObjectPath(bucket, path);
    request.headers.set("Content-Type", contentType.toUtf8());
    request.headers.set("cache-control", kCacheControlOneHour);
    request.headers.set("x-upsert", "false");
    request.body = bytes;
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::storage);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    const QJsonObject stored = QJsonDocument::fromJson(answer.value().body).object();
    // When the answer names no key, the unencoded name is returned, such as "docs/a b.png".
    co_return stored.value(u"Key").toString(bucket + u'/' + path);
}

QString BackendClient::publicObjectUrl(const QString& bucket, const QString& path) const {
    if (!isConfigured()) {
        return {};
    }
    HttpRequest request =
        HttpRequest::get(QStringLiteral("/storage/v1/object/public/") + encodedObjectPath(bucket, path));
    // The fully encoded form keeps escapes such as "%23", so a "#" in a file name is not taken for
    // the start of a fragment.
    return m_http->resolve(request).toString(QUrl::FullyEncoded);
}

QString BackendClient::authenticatedObjectUrl(const QString& bucket, const QString& path) const {
    if (!isConfigured()) {
        return {};
    }
    // The address itself carries no credentials; whoever fetches it has to supply them.
    HttpRequest request = HttpRequest::get(QStringLiteral("/storage/v1/object/authenticated/") +
                                           encodedObjectPath(bucket, path));
    return m_http->resolve(request).toString(QUrl::FullyEncoded);
}

// Reverses the address builders above and also accepts signed addresses. The path
// "/storage/v1/object/sign/docs/a%20b/c.png" gives bucket "docs" and path "a b/c.png"; a query
// such as the token plays no part.
std::optional<StorageObject> BackendClient::storageObjectAt(const QUrl& url) const {
    if (!isConfigured() || !isSameOrigin(url, m_config.url)) {
        return std::nullopt;
    }
    QString base = m_config.url.path();
    // A configured path of "/api/" becomes "/api" and "/" becomes empty, so that joining below
    // does not produce a double slash.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    const QString objects = base + QStringLiteral("/storage/v1/object/");
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(objects)) {
        return std::nullopt;
    }
    QStringList segments = encoded.mid(objects.size()).split(u'/');
    static const QStringList kAccessForms{QStringLiteral("public"), QStringLiteral("authenticated"),
                                          QStringLiteral("sign")};
    // At least three segments are needed: the access form, the bucket and one piece of path.
    if (segments.size() < 3 || !kAccessForms.contains(segments.first())) {
        return std::nullopt;
    }
    segments.removeFirst();
    // Decoded only after the split, so an escaped slash does not change which segment is taken as
    // the bucket.
    for (QString& segment : segments) {
        segment = QUrl::fromPercentEncoding(segment.toLatin1());
    }
    // The order counts: braces evaluate from left to right, so the bucket is removed from the list
    // before the rest is joined into the path.
    StorageObject object{segments.takeFirst(), segments.join(u'/')};
    // The list now holds only path segments. An empty one, from a double or trailing slash, makes
    // the address no object, as does a "." or "..".
    if (object.bucket.isEmpty() || segments.contains(QString()) || segments.contains(QStringLiteral("..")) ||
        segments.contains(QStringLiteral("."))) {
        return std::nullopt;
    }
    return object;
}

QCoro::Task<BackendResult<QByteArray>> BackendClient::downloadObject(QString bucket, QString path) {
    HttpRequest request = HttpRequest::get(QStringLiteral("/storage/v1/object/authenticated/") +
                                           encodedObjectPath(bucket, path));
    // Objects get a size limit of their own, apart from the general answer limit set in the
    // constructor.
    request.maxBodyBytes = AnswerLimits::kStorageObjectBytes;
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::storage);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    co_return answer.value().body;
}

QCoro::Task<BackendResult<QUrl>> BackendClient::createSignedUrl(QString bucket, QString path,
                                                                std::chrono::seconds expiresIn) {
    const QJsonObject body{{QStringLiteral("expiresIn"), qint64(expiresIn.count())}};
    HttpRequest request = jsonRequest(
        "POST", QStringLiteral("/storage/v1/object/sign/") + encodedObjectPath(bucket, path), body);
    QPointer<BackendClient> self(this);
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::storage);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    // The storage answers the address below its own root, "/object/sign/<bucket>/<path>?token=…".
    const QString signedPath =
        QJsonDocument::fromJson(answer.value().body).object().value(u"signedURL").toString();
    // The client is needed again to resolve the address. A missing signedURL reads as empty text
    // and fails the prefix test.
    if (!self || !signedPath.startsWith(QStringLiteral("/object/sign/"))) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::storage, answer.value().status);
    }
    // Adds the storage root back: "/object/sign/docs/a.png?token=x" becomes
    // "/storage/v1/object/sign/docs/a.png?token=x".
    co_return m_http->resolve(HttpRequest::get(QStringLiteral("/storage/v1") + signedPath));
}

QCoro::Task<BackendResult<QJsonArray>> BackendClient::removeObjects(const QString& bucket,
                                                                    const QStringList& paths) {
    // The paths travel in the JSON body and so are not percent-encoded; only the bucket is part of
    // the address. Both reference parameters are read before the wait and must not be used after
    // it.
    const QJsonObject body{{QStringLiteral("prefixes"), QJsonArray::fromStringList(paths)}};
    HttpRequest request = jsonRequest(
        "DELETE",
        QStringLiteral("/storage/v1/object/") + QString::fromLatin1(QUrl::toPercentEncoding(bucket)), body);
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::storage);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    // An answer that is not a JSON array counts as success with an empty list.
    co_return QJsonDocument::fromJson(answer.value().body).array();
}

RealtimeClient& BackendClient::realtime() {
    if (!m_realtime) {
        // Created on first use and owned by this client. It needs the current token at once,
        // because raise() only informs a realtime client that already exists.
        m_realtime = new RealtimeClient(m_config.realtimeSocketUrl(), m_config.anonKey, *m_clock, this);
        m_realtime->setAccessToken(m_session ? std::optional(m_session->accessToken) : std::nullopt);
    }
    return *m_realtime;
}

QCoro::Task<BackendResult<FunctionResponse>> BackendClient::invokeFunction(
    const QString& name, const QJsonValue& body, std::optional<std::chrono::milliseconds> timeout) {
    const QString target =
        QStringLiteral("/functions/v1/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    // A null or undefined body sends a bare POST without a JSON content type, so method and target
    // are set again below for both forms.
    HttpRequest request =
        body.isNull() || body.isUndefined() ? HttpRequest{} : jsonRequest("POST", target, body);
    request.method = "POST";
    request.target = target;
    request.timeouts.total = timeout;
    request.maxBodyBytes = AnswerLimits::kFunctionAnswerBytes;
    const BackendResult<HttpResponse> answer = co_await send(std::move(request), BackendErrorKind::function);
    if (!answer.isOk()) {
        co_return answer.error();
    }
    const QByteArray& answerBody = answer.value().body;
    const std::optional<QJsonValue> decoded = decodedJson(answerBody);
    // An answer that is not a JSON object or array is passed on as text: a body of 42 arrives as
    // the string "42", while an empty body arrives as null.
    co_return FunctionResponse{answer.value().status,
                               decoded ? *decoded : QJsonValue(QString::fromUtf8(answerBody))};
}
