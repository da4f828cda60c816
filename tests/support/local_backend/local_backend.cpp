/*
 * Plays a hosted backend (sign-in, REST tables, file storage, functions) over HTTP on top of a
 * real Postgres database created for each instance. Requests pass through the wrapper in route,
 * which applies injected faults and turns escaped exceptions into replies, then reach an answer
 * method. Auth, public reads and account deletion use the admin pool; REST and storage calls made
 * for a caller use the API pool, inside a transaction that beginAs opens with the caller's role
 * and claims. One signer makes both access tokens and signed object links, and m_mutex guards the
 * faults, scripted replies, clock and token lifetime that tests change while the server runs.
 */
#include "support/local_backend/local_backend.h"

#include "support/local_backend/hs256_jwt.h"
#include "support/local_backend/local_postgres.h"
#include "support/local_backend/pg_session.h"
#include "support/local_backend/rest_sql_builder.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <functional>

namespace {

// answerToken compares the encoded hash with the stored challenge as text, so alphabet and padding
// must match what the client sent.
constexpr auto kPkceBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
const QString kRestPrefix = QStringLiteral("/rest/v1/");
// This is also the beginning of the three longer object prefixes below, so each handler must strip
// the prefix of its own route to get the right bucket.
const QString kObjectPrefix = QStringLiteral("/storage/v1/object/");
const QString kPublicObjectPrefix = QStringLiteral("/storage/v1/object/public/");
const QString kAuthenticatedObjectPrefix = QStringLiteral("/storage/v1/object/authenticated/");
const QString kSignObjectPrefix = QStringLiteral("/storage/v1/object/sign/");
const QString kFunctionPrefix = QStringLiteral("/functions/v1/");

// A reply the REST transaction gives while its writes must be undone.
struct RestRollbackWithReply {
    ScriptedReply reply;
};

QJsonValue jsonTextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Auth errors carry the numeric HTTP status in "code" and the symbolic name in "error_code", while
// REST errors put a symbolic code or SQLSTATE in "code". Clients parse the two shapes differently,
// so the helpers are not interchangeable.
ScriptedReply authErrorReply(int status, const QString& errorCode, const QString& message) {
    return ScriptedReply::json(QJsonObject{{QStringLiteral("code"), status},
                                           {QStringLiteral("error_code"), errorCode},
                                           {QStringLiteral("msg"), message}},
                               status);
}

ScriptedReply restErrorReply(int status, const QString& code, const QString& message,
                             const QString& details = {}, const QString& hint = {}) {
    return ScriptedReply::json(QJsonObject{{QStringLiteral("code"), code},
                                           {QStringLiteral("message"), message},
                                           {QStringLiteral("details"), jsonTextOrNull(details)},
                                           {QStringLiteral("hint"), jsonTextOrNull(hint)}},
                               status);
}

// The hosted storage answers every refusal but a server fault with HTTP 400 and names its status in the
// body: "409" for a duplicate, "403" for a row rule, "404" for a missing bucket.
ScriptedReply storageErrorReply(int status, const QString& error, const QString& message) {
    return ScriptedReply::json(QJsonObject{{QStringLiteral("statusCode"), QString::number(status)},
                                           {QStringLiteral("error"), error},
                                           {QStringLiteral("message"), message}},
                               status >= 500 ? status : 400);
}

// PostgREST's status for a SQLSTATE.
int restStatusForSqlState(const QString& state, bool anonymous) {
    if (state == u"23505" || state == u"23503") {
        return 409;
    }
    if (state == u"42501") {
        return anonymous ? 401 : 403;
    }
    if (state == u"42P01" || state == u"42883") {
        return 404;
    }
    static const QStringList serverClasses{
        QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("25"), QStringLiteral("2D"),
        QStringLiteral("38"), QStringLiteral("39"), QStringLiteral("3B"), QStringLiteral("40"),
        QStringLiteral("53"), QStringLiteral("54"), QStringLiteral("55"), QStringLiteral("57"),
        QStringLiteral("58"), QStringLiteral("F0"), QStringLiteral("HV"), QStringLiteral("XX")};
    return serverClasses.contains(state.left(2)) ? 500 : 400;
}

// Takes Postgres's "extract(epoch from ...)" text, where the fraction holds the milliseconds:
// "12.5" becomes 12500 ms. A null column gives an empty string, which jsonTextOrNull can turn into
// a JSON null.
QString isoUtcFromEpochText(const std::optional<QByteArray>& epochSeconds) {
    if (!epochSeconds) {
        return {};
    }
    const auto milliseconds = static_cast<qint64>(epochSeconds->toDouble() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString bearerTokenOf(const RecordedRequest& request) {
    const QString header = request.headers.value(QStringLiteral("authorization"));
    // "bearer " is seven characters long, hence mid(7). Another scheme or a missing header gives
    // an empty string, which caller() treats as no bearer at all.
    return header.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive) ? header.mid(7).trimmed()
                                                                            : QString();
}

// The redirect targets the double sends codes to: the app's own scheme and this machine.
bool isAllowedRedirect(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    if (url.scheme() == u"com.halvora") {
        return true;
    }
    // The port is not compared, so a client may listen for its callback on whichever local port it
    // got.
    return (url.scheme() == u"http" || url.scheme() == u"https") &&
           (url.host() == u"127.0.0.1" || url.host() == u"localhost");
}

// Whether the storage service takes `name` as an object name: no segment empty, "." or "..". The HTTP server
// hands paths over percent-decoded, so an encoded "%2e%2e" is seen here as "..".
bool isObjectName(QStringView name) {
    // Empty parts are kept by the split, so "a//b", "/a" and "a/" each contain an empty segment
    // and are refused, as is an empty name. "a/b.png" passes.
    const QList<QStringView> segments = name.split(u'/');
    return std::none_of(segments.cbegin(), segments.cend(), [](QStringView segment) {
        return segment.isEmpty() || segment == u"." || segment == u"..";
    });
}

// The hosted storage's key rule: ASCII letters and digits, "/", blank and ! - _ . * ' ( ) & $ @ = ; : + , ?.
bool isSafeObjectKey(const QString& key) {
    // Compiled once and shared by later calls. The pattern accepts an empty key, so callers pair
    // it with isObjectName, which does not.
    static const QRegularExpression safeKey(QStringLiteral(R"(^[A-Za-z0-9_/!\-.*'()& $@=;:+,?]*$)"));
    return safeKey.match(key).hasMatch();
}

ScriptedReply invalidObjectNameReply(const QString& name) {
    return storageErrorReply(400, QStringLiteral("InvalidKey"), QStringLiteral("Invalid key: %1").arg(name));
}

ScriptedReply objectNotFoundReply() {
    return storageErrorReply(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
}

// The bucket and object name after `prefix` in a storage path; a reply instead when they are no valid pair.
struct ObjectTarget {
    QString bucket;
    QString name;
    std::optional<ScriptedReply> refusal;
};

// Splits at the first slash after the prefix: "/storage/v1/object/public/avatars/a/b.png" gives
// bucket "avatars" and name "a/b.png". Callers must test refusal before using the other two
// fields.
ObjectTarget objectTarget(const QString& requestPath, const QString& prefix) {
    const QString path = requestPath.mid(prefix.size());
    const qsizetype slash = path.indexOf(u'/');
    // Covers both a path without a slash (-1) and an empty bucket (0).
    if (slash <= 0) {
        return {{}, {}, objectNotFoundReply()};
    }
    ObjectTarget target{path.left(slash), path.mid(slash + 1), std::nullopt};
    if (!isObjectName(target.name) || !isSafeObjectKey(target.name)) {
        target.refusal = invalidObjectNameReply(target.name);
    }
    return target;
}

// Needs at least one row, with the content type in column 0 and the base64 of the bytes in column
// 1. Postgres breaks long base64 into lines; fromBase64 skips those line breaks in its default
// mode.
ScriptedReply objectReply(const PgRows& object) {
    ScriptedReply reply = ScriptedReply::raw(200, QByteArray::fromBase64(object.text(0, 1)));
    reply.contentType = object.text(0, 0);
    return reply;
}

QByteArray compactJsonObject(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

// Who a request speaks for, as the database should see it. The defaults describe an anonymous
// caller. A refused bearer also leaves anonymous true, so a handler that serves anonymous callers
// has to test refusal first, or an expired token would silently read as anon.
struct LocalBackend::Caller {
    bool anonymous = true;
    QString userId;
    QString email;
    QString sessionId;
    QByteArray claims = R"({"role":"anon"})";
    /// Why the bearer was refused ("JWT expired", "JWT invalid"); empty when it was accepted.
    QString refusal;
};

// The times count in fault is live state: takeFault lowers a positive count, skips the entry at
// zero, and leaves a negative count alone, which makes the fault permanent until it is replaced or
// cleared.
struct LocalBackend::FaultEntry {
    QString method;
    QString pathPrefix;
    BackendFault fault;
};

/// Idle connections of one role, handed out one per request.
class LocalBackend::SessionPool {
public:
    explicit SessionPool(QByteArray connectionString) : m_connectionString(std::move(connectionString)) {}

    // Lends one connection to work for the length of the call and passes its result through. The
    // connection belongs to that call alone, so concurrent requests do not share a transaction.
    template <typename Work>
    auto with(Work&& work) {
        std::unique_ptr<PgSession> session = take();
        // Hands the connection back from a destructor, so it happens on a normal return and on an
        // exception alike. It is declared after session and therefore runs while session still
        // exists.
        struct Return {
            SessionPool* pool;
            std::unique_ptr<PgSession>& session;
            ~Return() { pool->give(std::move(session)); }
        } giveBack{this, session};
        return work(*session);
    }

private:
    std::unique_ptr<PgSession> take() {
        {
            // The lock covers only the list. A new connection is opened after it is released, so a
            // slow connect does not hold up other requests. The pool has no upper limit: it grows
            // to the number of requests served at once.
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                std::unique_ptr<PgSession> session = std::move(m_idle.back());
                m_idle.pop_back();
                return session;
            }
        }
        return std::make_unique<PgSession>(m_connectionString);
    }

    void give(std::unique_ptr<PgSession> session) {
        // A connection still inside a transaction is destroyed here rather than pooled; otherwise
        // the next request would inherit its role, claims and unfinished work.
        if (!session || !session->isIdle()) {
            return;
        }
        const std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(session));
    }

    QByteArray m_connectionString;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PgSession>> m_idle;
};

// An empty anonKey draws a random one, so tests that do not care get a key of their own. The steps
// in the body depend on each other: database, then pools, then catalogue, then server.
LocalBackend::LocalBackend(int port, QString anonKey)
    : m_anonKey(anonKey.isEmpty() ? QString::fromLatin1(Hs256Jwt::randomToken(24)) : std::move(anonKey)),
      m_jwt(std::make_unique<Hs256Jwt>()),
      m_catalogue(std::make_unique<RestCatalogue>()) {
    LocalPostgres& postgres = LocalPostgres::shared();
    m_database = postgres.createDatabase();
    m_adminPool = std::make_unique<SessionPool>(postgres.connectionString(m_database));
    // This pool logs in as kApiRole; beginAs then switches to anon or authenticated for one
    // transaction at a time.
    m_apiPool = std::make_unique<SessionPool>(
        postgres.connectionString(m_database, QString::fromLatin1(LocalPostgres::kApiRole)));

    // Fills the catalogue once, before the server exists, so handlers can read it without a lock.
    // answerRest answers 404 for a table that is not in it, so a table created later through
    // executeSql stays out of reach over REST.
    m_adminPool->with([this](PgSession& session) {
        const PgRows columns = session.query(
            "select table_name, column_name from information_schema.columns where table_schema = 'public' "
            "order by table_name, ordinal_position");
        for (int row = 0; row < columns.count(); ++row) {
            m_catalogue->columns[QString::fromUtf8(columns.text(row, 0))].append(
                QString::fromUtf8(columns.text(row, 1)));
        }
        // Ordering by position keeps the columns of a composite key in their declared order.
        const PgRows keys = session.query(
            "select tc.table_name, kcu.column_name from information_schema.table_constraints tc "
            "join information_schema.key_column_usage kcu on kcu.constraint_name = tc.constraint_name "
            "and kcu.table_schema = tc.table_schema and kcu.table_name = tc.table_name "
            "where tc.table_schema = 'public' and tc.constraint_type = 'PRIMARY KEY' order by "
            "kcu.ordinal_position");
        for (int row = 0; row < keys.count(); ++row) {
            m_catalogue->primaryKeys[QString::fromUtf8(keys.text(row, 0))].append(
                QString::fromUtf8(keys.text(row, 1)));
        }
        // Takes in single-column foreign keys between public tables. Postgres arrays start at 1,
        // so conkey[1] and confkey[1] are the sole column on each side, and the cardinality test
        // keeps out composite keys, which one column pair could not describe.
        const PgRows references = session.query(
            "select cl.relname, a.attname, cf.relname, af.attname, c.conname from pg_constraint c "
            "join pg_class cl on cl.oid = c.conrelid join pg_class cf on cf.oid = c.confrelid "
            "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1] "
            "join pg_attribute af on af.attrelid = c.confrelid and af.attnum = c.confkey[1] "
            "where c.contype = 'f' and cardinality(c.conkey) = 1 and cl.relnamespace = "
            "'public'::regnamespace "
            "and cf.relnamespace = 'public'::regnamespace order by c.conname");
        for (int row = 0; row < references.count(); ++row) {
            m_catalogue->foreignKeys.append(
                {QString::fromUtf8(references.text(row, 0)), QString::fromUtf8(references.text(row, 1)),
                 QString::fromUtf8(references.text(row, 2)), QString::fromUtf8(references.text(row, 3)),
                 QString::fromUtf8(references.text(row, 4))});
        }
    });

    // Created last, since handlers use the pools and the catalogue as soon as a request arrives.
    m_server = std::make_unique<LocalHttpServer>(port);
    installRoutes();
}

LocalBackend::~LocalBackend() {
    // The server goes first, so no handler runs while the connections close.
    m_server.reset();
    // Both pools must close before the drop, because Postgres refuses to drop a database that
    // still has connections.
    m_apiPool.reset();
    m_adminPool.reset();
    try {
        LocalPostgres::shared().dropDatabase(m_database);
    } catch (const std::exception&) {
        // The cluster's folder goes when the process ends; a database left behind costs nothing more.
    }
}

// Wraps a handler with fault injection and error translation. A fault with a status or
// dropConnection answers in the handler's place, so nothing is written. Any other fault lets the
// handler run and then alters its reply.
void LocalBackend::route(const QString& method, const QString& path, LocalHttpServer::Handler handler) {
    m_server->onHandler(method, path, [this, handler = std::move(handler)](const RecordedRequest& request) {
        // Taken once per request, before the handler, so a counted fault is used up even if the
        // handler itself then fails.
        const std::optional<BackendFault> fault = takeFault(request);
        if (fault && (fault->status > 0 || fault->dropConnection)) {
            // A fault that only drops the connection has status 0; 500 fills the field so the
            // reply is well formed.
            ScriptedReply reply =
                authErrorReply(fault->status > 0 ? fault->status : 500, QStringLiteral("unexpected_failure"),
                               QStringLiteral("Injected failure"));
            reply.dropConnection = fault->dropConnection;
            reply.delay = fault->delay;
            return reply;
        }
        ScriptedReply reply;
        try {
            // Handlers that open a transaction roll back and translate their own database errors
            // where a specific status is needed. What reaches the catches below, such as a PgError
            // from an auth query or from readObjectAs, becomes a 500.
            reply = handler(request);
        } catch (const PgError& error) {
            reply = restErrorReply(500, error.sqlState, error.message, error.detail, error.hint);
        } catch (const std::exception& error) {
            reply =
                authErrorReply(500, QStringLiteral("unexpected_failure"), QString::fromUtf8(error.what()));
        }
        if (fault) {
            // storeThenDrop takes effect after the handler has run: the writes are kept but the
            // client loses the answer, which lets a test see how a retry copes with work already
            // done.
            reply.delay = fault->delay;
            reply.dropConnection = fault->storeThenDrop;
        }
        return reply;
    });
}

void LocalBackend::installRoutes() {
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    using Member = ScriptedReply (LocalBackend::*)(const RecordedRequest&);
    // Turns a member function pointer into a handler. The handler captures this, which holds
    // because the destructor stops the server before anything else goes.
    const auto bind = [this](Member member) {
        return [this, member](const RecordedRequest& request) { return (this->*member)(request); };
    };
    route(get, QStringLiteral("/auth/v1/authorize"), bind(&LocalBackend::answerAuthorize));
    route(post, QStringLiteral("/auth/v1/authorize/continue"), bind(&LocalBackend::answerAuthorizeContinue));
    route(post, QStringLiteral("/auth/v1/token"), bind(&LocalBackend::answerToken));
    route(get, QStringLiteral("/auth/v1/user"), bind(&LocalBackend::answerUser));
    route(QStringLiteral("PUT"), QStringLiteral("/auth/v1/user"), bind(&LocalBackend::answerUser));
    route(post, QStringLiteral("/auth/v1/logout"), bind(&LocalBackend::answerLogout));
    // The REST methods share one handler, which branches on request.method. HEAD is registered
    // separately from GET because it is answered with a count instead of rows.
    for (const char* method : {"GET", "HEAD", "POST", "PATCH", "DELETE"}) {
        route(QString::fromLatin1(method), kRestPrefix + u'*', bind(&LocalBackend::answerRest));
    }
    // A POST under object/sign/ fits this pattern as well as the signing one below, so the choice
    // between them rests on how LocalHttpServer ranks overlapping patterns.
    route(post, kObjectPrefix + u'*', bind(&LocalBackend::answerUpload));
    route(get, kPublicObjectPrefix + u'*', bind(&LocalBackend::answerPublicObject));
    route(get, kAuthenticatedObjectPrefix + u'*', bind(&LocalBackend::answerAuthenticatedObject));
    route(post, kSignObjectPrefix + u'*', bind(&LocalBackend::answerSignObject));
    route(get, kSignObjectPrefix + u'*', bind(&LocalBackend::answerSignedObject));
    route(QStringLiteral("DELETE"), kObjectPrefix + u'*', bind(&LocalBackend::answerDeleteObjects));
    route(post, kFunctionPrefix + u'*', bind(&LocalBackend::answerFunction));
}

// Returns the first entry, in the order they were set, whose method is equal, whose prefix fits
// and which is not used up. With times 2, two requests are hit (2 to 1, 1 to 0) and the third
// passes. A spent entry is skipped, so a later overlapping one can still match.
std::optional<BackendFault> LocalBackend::takeFault(const RecordedRequest& request) {
    const std::lock_guard lock(m_mutex);
    for (FaultEntry& entry : m_faults) {
        if (entry.method == request.method && request.path.startsWith(entry.pathPrefix) &&
            entry.fault.times != 0) {
            if (entry.fault.times > 0) {
                --entry.fault.times;
            }
            return entry.fault;
        }
    }
    return std::nullopt;
}

// One entry exists per method and prefix. Setting the pair again replaces the fault, including its
// remaining count, and keeps its place in the search order.
void LocalBackend::setFault(const QString& method, const QString& pathPrefix, BackendFault fault) {
    const std::lock_guard lock(m_mutex);
    // takeFault compares methods exactly, so "post" has to be stored as "POST" to match.
    const QString upper = method.toUpper();
    for (FaultEntry& entry : m_faults) {
        if (entry.method == upper && entry.pathPrefix == pathPrefix) {
            entry.fault = fault;
            return;
        }
    }
    m_faults.push_back({upper, pathPrefix, fault});
}

void LocalBackend::clearFaults() {
    const std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// With a reply set, answerFunction returns it and deletes nothing; nullopt brings the real
// deletion back.
void LocalBackend::setDeleteAccountReply(std::optional<ScriptedReply> reply) {
    const std::lock_guard lock(m_mutex);
    m_deleteAccountReply = std::move(reply);
}

// No conversion is built in: without a scripted reply, answerFunction answers 501.
void LocalBackend::setFileConverterReply(std::optional<ScriptedReply> reply) {
    const std::lock_guard lock(m_mutex);
    m_fileConverterReply = std::move(reply);
}

// The real time until setNow or advanceClock fixes one; from then on the clock stands still
// between calls.
QDateTime LocalBackend::now() const {
    const std::lock_guard lock(m_mutex);
    return m_fixedNowMs ? QDateTime::fromMSecsSinceEpoch(*m_fixedNowMs, Qt::UTC)
                        : QDateTime::currentDateTimeUtc();
}

// Governs what this class computes itself: the issue and expiry times of tokens, their checks, and
// last_sign_in_at. Columns that the statements set with SQL now() follow the database server's
// clock instead.
void LocalBackend::setNow(const QDateTime& now) {
    const std::lock_guard lock(m_mutex);
    m_fixedNowMs = now.toMSecsSinceEpoch();
}

void LocalBackend::advanceClock(std::chrono::seconds delta) {
    const std::lock_guard lock(m_mutex);
    // The first call on a running clock freezes it at the present moment and then adds delta. With
    // the clock fixed at 1000000 ms, 60 seconds moves it to 1060000 ms. A negative delta moves it
    // back.
    m_fixedNowMs = m_fixedNowMs.value_or(QDateTime::currentMSecsSinceEpoch()) +
                   std::chrono::duration_cast<std::chrono::milliseconds>(delta).count();
}

// Takes m_mutex through now(), so the methods here call it outside their own locked blocks.
qint64 LocalBackend::nowSeconds() const {
    return now().toSecsSinceEpoch();
}

// Applies to tokens signed from now on. Tokens already handed out keep the expiry written into
// them.
void LocalBackend::setAccessTokenLifetime(std::chrono::seconds lifetime) {
    const std::lock_guard lock(m_mutex);
    m_tokenLifetime = lifetime;
}

// Runs on the admin pool, without the role and claims that beginAs sets for API requests.
void LocalBackend::executeSql(const QString& sql) {
    m_adminPool->with([&sql](PgSession& session) { session.execute(sql.toUtf8()); });
}

// Each row comes back as one JSON object keyed by column name: "select 1 as n" gives [{"n":1}],
// and no rows give an empty array. The text is placed inside a subquery, so it must be a single
// query that can stand there, without a closing semicolon.
QJsonArray LocalBackend::selectRows(const QString& sql, const QStringList& parameters) {
    std::vector<std::optional<QByteArray>> values;
    for (const QString& parameter : parameters) {
        // Parameters travel as text, so the SQL casts them where another type is needed, as in
        // "$1::uuid".
        values.emplace_back(parameter.toUtf8());
    }
    return m_adminPool->with([&](PgSession& session) {
        const PgRows rows =
            session.query("select row_to_json(q)::text from (" + sql.toUtf8() + ") q", values);
        QJsonArray result;
        for (int row = 0; row < rows.count(); ++row) {
            result.append(QJsonDocument::fromJson(rows.text(row, 0)).object());
        }
        return result;
    });
}

// Auth ------------------------------------------------------------------------------------------------

QByteArray LocalBackend::signAccessToken(const QString& userId, const QString& email,
                                         const QString& sessionId) {
    // Read before the lock below is taken, because nowSeconds locks m_mutex itself.
    const qint64 issuedAt = nowSeconds();
    std::chrono::seconds lifetime;
    {
        const std::lock_guard lock(m_mutex);
        lifetime = m_tokenLifetime;
    }
    // The expiry is counted from the issue time: issued at 1000 with a lifetime of 3600, it is
    // 4600. A zero or negative lifetime gives a token that checkAccessToken already finds expired.
    return m_jwt->sign(QJsonObject{{QStringLiteral("sub"), userId},
                                   {QStringLiteral("role"), QStringLiteral("authenticated")},
                                   {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                   {QStringLiteral("email"), email},
                                   {QStringLiteral("iat"), issuedAt},
                                   {QStringLiteral("exp"), issuedAt + static_cast<qint64>(lifetime.count())},
                                   {QStringLiteral("session_id"), sessionId}});
}

// Gives a test a bearer without a sign-in. The session id is fresh and has no refresh token behind
// it. An unknown user still gets a signed token, with an empty email, which is how a token for a
// deleted account can be had. A userId that is no UUID fails the cast in the query.
QString LocalBackend::mintAccessToken(const QString& userId) {
    const QJsonArray users =
        selectRows(QStringLiteral("select email from auth.users where id = $1::uuid"), {userId});
    const QString email =
        users.isEmpty() ? QString() : users.first().toObject().value(QStringLiteral("email")).toString();
    return QString::fromLatin1(
        signAccessToken(userId, email, QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Writes in one step the row that answerAuthorize and answerAuthorizeContinue build in two:
// challenge, chosen user and code are all present, so answerToken can redeem the code straight
// away. codeChallenge must be the unpadded base64url SHA-256 of the verifier sent later.
QString LocalBackend::makeAuthCode(const QString& userId, const QString& codeChallenge,
                                   const QString& redirectTo) {
    const QByteArray code = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_adminPool->with([&](PgSession& session) {
        session.query(
            "insert into auth.flow_state (code_challenge, redirect_to, user_id, auth_code) values ($1, $2, "
            "$3, $4)",
            {codeChallenge.toUtf8(), redirectTo.toUtf8(), userId.toUtf8(), code});
    });
    return QString::fromLatin1(code);
}

// Checks signature, subject and expiry without asking the database, so a token outlives the logout
// or deletion of its user until it expires.
LocalBackend::TokenCheck LocalBackend::checkAccessToken(const QString& token) const {
    const std::optional<QJsonObject> claims = m_jwt->verify(token.toLatin1());
    // The subject test also separates token kinds. Signed object links use the same secret but
    // carry no "sub", so one of them presented as a bearer is invalid.
    if (!claims || QUuid::fromString(claims->value(QStringLiteral("sub")).toString()).isNull()) {
        return {std::nullopt, QStringLiteral("JWT invalid")};
    }
    // A token is expired in the very second of its "exp". A missing "exp" reads as 0 and so counts
    // as expired.
    if (claims->value(QStringLiteral("exp")).toInteger() <= nowSeconds()) {
        return {std::nullopt, QStringLiteral("JWT expired")};
    }
    return {claims, {}};
}

// Has three outcomes: no bearer, or the anonymous key as bearer, gives the anonymous caller; a bad
// token gives the anonymous caller with refusal set; a good token gives the user with the claims.
LocalBackend::Caller LocalBackend::caller(const RecordedRequest& request) const {
    Caller caller;
    const QString token = bearerTokenOf(request);
    if (token.isEmpty() || token == m_anonKey) {
        return caller;
    }
    const TokenCheck check = checkAccessToken(token);
    if (!check.claims) {
        caller.refusal = check.refusal;
        return caller;
    }
    const std::optional<QJsonObject>& claims = check.claims;
    caller.anonymous = false;
    caller.userId = claims->value(QStringLiteral("sub")).toString();
    caller.email = claims->value(QStringLiteral("email")).toString();
    caller.sessionId = claims->value(QStringLiteral("session_id")).toString();
    // The whole claim set is passed on, since beginAs hands this text to the database for the
    // transaction.
    caller.claims = compactJsonObject(*claims);
    return caller;
}

// Returns the reply to send when the key is missing or wrong, and none when the request may go on.
// The key identifies the app, not the user, so handlers still call caller() where the user
// matters.
std::optional<ScriptedReply> LocalBackend::checkApiKey(const RecordedRequest& request) const {
    const QString key = request.headers.value(QStringLiteral("apikey"));
    if (key.isEmpty()) {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")}}, 401);
    }
    if (key != m_anonKey) {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}}, 401);
    }
    return std::nullopt;
}

// An unknown user gives an empty object, which callers turn into a 404.
QJsonObject LocalBackend::userJson(PgSession& session, const QString& userId) {
    const PgRows rows = session.query(
        "select id, email, raw_user_meta_data::text, extract(epoch from created_at), extract(epoch from "
        "updated_at), "
        "extract(epoch from last_sign_in_at) from auth.users where id = $1::uuid",
        {userId.toUtf8()});
    if (rows.count() == 0) {
        return {};
    }
    // The provider is fixed, since the double's sign-in page offers no choice of one.
    const QJsonObject appMetadata{{QStringLiteral("provider"), QStringLiteral("google")},
                                  {QStringLiteral("providers"), QJsonArray{QStringLiteral("google")}}};
    return QJsonObject{
        {QStringLiteral("id"), QString::fromUtf8(rows.text(0, 0))},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), QString::fromUtf8(rows.text(0, 1))},
        {QStringLiteral("app_metadata"), appMetadata},
        {QStringLiteral("user_metadata"), QJsonDocument::fromJson(rows.text(0, 2)).object()},
        {QStringLiteral("created_at"), isoUtcFromEpochText(rows.value(0, 3))},
        {QStringLiteral("updated_at"), isoUtcFromEpochText(rows.value(0, 4))},
        {QStringLiteral("last_sign_in_at"), jsonTextOrNull(isoUtcFromEpochText(rows.value(0, 5)))}};
}

// Shared by both grants of answerToken. The session id comes from the caller: a code exchange
// passes a new one, a refresh passes the old one on, so a logout scoped to one session finds the
// tokens descended from that sign-in.
ScriptedReply LocalBackend::issueSession(PgSession& session, const QString& userId,
                                         const QString& sessionId) {
    const QJsonObject user = userJson(session, userId);
    if (user.isEmpty()) {
        return authErrorReply(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    }
    const QByteArray refreshToken = Hs256Jwt::randomToken();
    // Stored before the reply is built, so the client is not handed a refresh token the database
    // does not know.
    session.query(
        "insert into auth.refresh_tokens (token, user_id, session_id) values ($1, $2::uuid, $3::uuid)",
        {refreshToken, userId.toUtf8(), sessionId.toUtf8()});
    const QByteArray accessToken =
        signAccessToken(userId, user.value(QStringLiteral("email")).toString(), sessionId);
    // The times are read back from the signed token, not computed again, so they agree with it
    // even if a test moves the clock or the lifetime meanwhile. With iat 1000 and exp 4600,
    // expires_in is 3600.
    const QJsonObject claims = m_jwt->verify(accessToken).value_or(QJsonObject());
    const qint64 expiresAt = claims.value(QStringLiteral("exp")).toInteger();
    return ScriptedReply::json(QJsonObject{
        {QStringLiteral("access_token"), QString::fromLatin1(accessToken)},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), expiresAt - claims.value(QStringLiteral("iat")).toInteger()},
        {QStringLiteral("expires_at"), expiresAt},
        {QStringLiteral("refresh_token"), QString::fromLatin1(refreshToken)},
        {QStringLiteral("user"), user}});
}

// First step of the browser sign-in: records the challenge and redirect, then shows a page with
// one form per user. No API key is asked for, because a browser opening the address sends no such
// header.
ScriptedReply LocalBackend::answerAuthorize(const RecordedRequest& request) {
    const QUrl redirect(request.query.value(QStringLiteral("redirect_to")));
    const QString challenge = request.query.value(QStringLiteral("code_challenge"));
    // Checked before anything is stored, since answerAuthorizeContinue later redirects to the
    // stored address without looking at it again.
    if (!isAllowedRedirect(redirect)) {
        return authErrorReply(400, QStringLiteral("validation_failed"),
                              QStringLiteral("Unsupported redirect_to"));
    }
    if (challenge.isEmpty() ||
        request.query.value(QStringLiteral("code_challenge_method")).toLower() != u"s256" ||
        request.query.value(QStringLiteral("flow_type")) != u"pkce") {
        return authErrorReply(
            400, QStringLiteral("validation_failed"),
            QStringLiteral("PKCE flow requires code_challenge and code_challenge_method s256"));
    }
    return m_adminPool->with([&](PgSession& session) {
        // The row has neither user nor code yet, which marks it as pending. Its id goes into the
        // forms and ties the user's choice back to this challenge.
        const PgRows pending = session.query(
            "insert into auth.flow_state (code_challenge, redirect_to) values ($1, $2) returning id",
            {challenge.toUtf8(), redirect.toString(QUrl::FullyEncoded).toUtf8()});
        const QString requestId = QString::fromUtf8(pending.text(0, 0));
        const PgRows users = session.query(
            "select id, email, coalesce(raw_user_meta_data ->> 'full_name', email) from auth.users order by "
            "email");
        QString page = QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
            "<body style=\"font-family: sans-serif; max-width: 28em; margin: 3em auto\"><h1>Sign in</h1>"
            "<p>Choose the account to continue with.</p>");
        for (int row = 0; row < users.count(); ++row) {
            // The values go through one arg call with several arguments, which replaces the
            // markers in a single pass, so a name containing "%2" is not expanded again. Each
            // value is escaped first, since names and emails are free text.
            page +=
                QStringLiteral(
                    "<form method=\"post\" action=\"/auth/v1/authorize/continue\">"
                    "<input type=\"hidden\" name=\"request_id\" value=\"%1\">"
                    "<input type=\"hidden\" name=\"user_id\" value=\"%2\">"
                    "<p><strong>%3</strong> &lt;%4&gt; <button type=\"submit\">Continue</button></p></form>")
                    .arg(requestId.toHtmlEscaped(), QString::fromUtf8(users.text(row, 0)).toHtmlEscaped(),
                         QString::fromUtf8(users.text(row, 2)).toHtmlEscaped(),
                         QString::fromUtf8(users.text(row, 1)).toHtmlEscaped());
        }
        // The cancel form sends an action instead of a user, which answerAuthorizeContinue takes
        // as a denial.
        page += QStringLiteral(
                    "<form method=\"post\" action=\"/auth/v1/authorize/continue\">"
                    "<input type=\"hidden\" name=\"request_id\" value=\"%1\">"
                    "<input type=\"hidden\" name=\"action\" value=\"deny\">"
                    "<p><button type=\"submit\">Cancel</button></p></form></body></html>")
                    .arg(requestId.toHtmlEscaped());
        ScriptedReply reply = ScriptedReply::text(page);
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    });
}

// Second step of the browser sign-in: binds the chosen user and a fresh code to the pending row,
// or deletes the row on cancel, then sends the browser back to the app.
ScriptedReply LocalBackend::answerAuthorizeContinue(const RecordedRequest& request) {
    QByteArray form = request.body;
    // Form encoding writes a blank as "+", which QUrlQuery leaves alone. The replacement must come
    // before percent-decoding, so that a real plus, sent as "%2B", survives.
    form.replace('+', ' ');
    const QUrlQuery fields(QString::fromUtf8(form));
    const QString requestId = fields.queryItemValue(QStringLiteral("request_id"), QUrl::FullyDecoded);
    const QString userId = fields.queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded);
    const bool denied = fields.queryItemValue(QStringLiteral("action")) == u"deny";
    // Tested here because a malformed id would fail the uuid cast in SQL and come out as a 500
    // instead of a 400. A denial needs no user id.
    if (QUuid::fromString(requestId).isNull() || (!denied && QUuid::fromString(userId).isNull())) {
        return authErrorReply(400, QStringLiteral("validation_failed"),
                              QStringLiteral("Unknown sign-in request"));
    }
    return m_adminPool->with([&](PgSession& session) {
        const QByteArray code = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // The condition "user_id is null" lets a request be answered once: a second click finds no
        // pending row and gets the 404 below. An unknown user changes nothing, so the request
        // stays open.
        const PgRows flow =
            denied ? session.query(
                         "delete from auth.flow_state where id = $1::uuid and user_id is null returning "
                         "redirect_to",
                         {requestId.toUtf8()})
                   : session.query(
                         "update auth.flow_state set user_id = $2::uuid, auth_code = $3 "
                         "where id = $1::uuid and user_id is null "
                         "and exists (select 1 from auth.users where id = $2::uuid) returning redirect_to",
                         {requestId.toUtf8(), userId.toUtf8(), code});
        if (flow.count() == 0) {
            return authErrorReply(404, QStringLiteral("flow_state_not_found"),
                                  QStringLiteral("Unknown sign-in request"));
        }
        QUrl redirect(QString::fromUtf8(flow.text(0, 0)));
        // Starts from the query the redirect already has, so an address ending in "?a=1" becomes
        // "?a=1&code=..." and keeps the client's own parameters.
        QUrlQuery query(redirect);
        if (denied) {
            query.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            query.addQueryItem(QStringLiteral("error_description"),
                               QStringLiteral("The sign-in was cancelled"));
        } else {
            query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(code));
        }
        redirect.setQuery(query);
        return ScriptedReply::redirect(redirect.toString(QUrl::FullyEncoded));
    });
}

// Trades a sign-in code or a refresh token for a new session. The statements run without an
// explicit transaction, so what an attempt has spent stays spent even when an error is returned
// afterwards.
ScriptedReply LocalBackend::answerToken(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const QString grant = request.query.value(QStringLiteral("grant_type"));
    const QJsonObject body = request.bodyJson();
    return m_adminPool->with([&](PgSession& session) {
        if (grant == u"pkce") {
            const QString code = body.value(QStringLiteral("auth_code")).toString();
            const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
            // Spent by the first attempt, right or wrong, so a code can never be tried twice.
            const PgRows flow = session.query(
                "update auth.flow_state set used_at = now() where auth_code = $1 and used_at is null "
                "and user_id is not null returning code_challenge, user_id",
                {code.toUtf8()});
            if (code.isEmpty() || flow.count() == 0) {
                return authErrorReply(400, QStringLiteral("flow_state_not_found"),
                                      QStringLiteral("invalid flow state, no valid flow state found"));
            }
            // The PKCE proof: the client sent the hash at the start and reveals the verifier now,
            // so a code alone, without its verifier, is worth nothing. The comparison is between
            // encoded texts.
            const QByteArray challenge =
                QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                    .toBase64(kPkceBase64);
            if (verifier.isEmpty() || challenge != flow.text(0, 0)) {
                return authErrorReply(
                    400, QStringLiteral("bad_code_verifier"),
                    QStringLiteral("code challenge does not match previously saved code verifier"));
            }
            const QString userId = QString::fromUtf8(flow.text(0, 1));
            // Uses the double's clock, passed as seconds, so the value follows setNow and
            // advanceClock.
            session.query(
                "update auth.users set last_sign_in_at = to_timestamp($2::double precision) where id = "
                "$1::uuid",
                {userId.toUtf8(), QByteArray::number(nowSeconds())});
            // A new session id for each code exchange keeps two sign-ins of one user apart for the
            // logout scopes.
            return issueSession(session, userId, QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        if (grant == u"refresh_token") {
            // Refresh tokens are rotated: this one is revoked and issueSession makes its
            // successor. Test and change are one statement, so of two requests with the same token
            // at most one gets a row back. An unknown token and a revoked one are answered alike.
            const PgRows spent = session.query(
                "update auth.refresh_tokens set revoked = true where token = $1 and not revoked "
                "returning user_id, session_id",
                {body.value(QStringLiteral("refresh_token")).toString().toUtf8()});
            if (spent.count() == 0) {
                return authErrorReply(400, QStringLiteral("refresh_token_not_found"),
                                      QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
            }
            return issueSession(session, QString::fromUtf8(spent.text(0, 0)),
                                QString::fromUtf8(spent.text(0, 1)));
        }
        return authErrorReply(400, QStringLiteral("unsupported_grant_type"),
                              QStringLiteral("Unsupported grant type"));
    });
}

// Serves both GET and PUT; the PUT applies its change first and then replies with the user as
// stored.
ScriptedReply LocalBackend::answerUser(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const Caller who = caller(request);
    // Also catches the anonymous key sent as bearer, which caller() accepts without a refusal,
    // hence the two messages.
    if (who.anonymous) {
        return authErrorReply(401, QStringLiteral("bad_jwt"),
                              who.refusal.isEmpty()
                                  ? QStringLiteral("This endpoint requires a valid Bearer token")
                                  : QStringLiteral("invalid JWT: %1").arg(who.refusal));
    }
    return m_adminPool->with([&](PgSession& session) {
        if (request.method == u"PUT") {
            const QJsonValue data = request.bodyJson().value(QStringLiteral("data"));
            // A body without "data" is accepted and changes nothing; "data" of another type is an
            // error, null included.
            if (!data.isUndefined() && !data.isObject()) {
                return authErrorReply(400, QStringLiteral("validation_failed"),
                                      QStringLiteral("data must be an object"));
            }
            if (data.isObject()) {
                // The jsonb operator || merges top-level keys only: {"a":1,"b":2} with {"b":3}
                // gives {"a":1,"b":3}, while a nested object is replaced whole.
                session.query(
                    "update auth.users set raw_user_meta_data = raw_user_meta_data || $2::jsonb, "
                    "updated_at = now() where id = $1::uuid",
                    {who.userId.toUtf8(), compactJsonObject(data.toObject())});
            }
        }
        // Read after the update on the same connection, so the reply shows the merged metadata. No
        // row means the account was deleted while its token was still valid.
        const QJsonObject user = userJson(session, who.userId);
        return user.isEmpty()
                   ? authErrorReply(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"))
                   : ScriptedReply::json(user);
    });
}

// Revokes refresh tokens only. Access tokens are not looked up in the database, so those already
// issued go on working until they expire.
ScriptedReply LocalBackend::answerLogout(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const Caller who = caller(request);
    if (who.anonymous) {
        return authErrorReply(401, QStringLiteral("bad_jwt"),
                              QStringLiteral("This endpoint requires a valid Bearer token"));
    }
    const QString scope = request.query.value(QStringLiteral("scope"), QStringLiteral("global"));
    m_adminPool->with([&](PgSession& session) {
        QByteArray sql = "update auth.refresh_tokens set revoked = true where user_id = $1::uuid";
        std::vector<std::optional<QByteArray>> parameters{who.userId.toUtf8()};
        // "local" ends the caller's own session and "others" ends the remaining ones. Any other
        // value, like the default "global", leaves the filter at the user alone and ends them all.
        if (scope == u"local" || scope == u"others") {
            sql += scope == u"local" ? " and session_id::text = $2" : " and session_id::text <> $2";
            parameters.emplace_back(who.sessionId.toUtf8());
        }
        session.query(sql, parameters);
    });
    return ScriptedReply::raw(204, {});
}

// Opens a transaction in the caller's role. Role and claims are both local to it, so they vanish
// at commit or rollback and the connection can serve someone else next. Callers must end the
// transaction on each path, or the pool discards the connection.
void LocalBackend::beginAs(PgSession& session, const Caller& who) {
    session.execute(who.anonymous ? "begin; set local role anon" : "begin; set local role authenticated");
    // The third argument limits the setting to the transaction. The claims go in as a parameter
    // because they contain text from the token.
    session.query("select set_config('request.jwt.claims', $1, true)", {who.claims});
}

// REST ------------------------------------------------------------------------------------------------

ScriptedReply LocalBackend::answerRest(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    // The rest of the path is taken whole as the table name, so a deeper path such as "a/b" is not
    // in the catalogue and gets a 404.
    const QString table = request.path.mid(kRestPrefix.size());
    if (!m_catalogue->columns.contains(table)) {
        return restErrorReply(
            404, QStringLiteral("PGRST205"),
            QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    }
    const Caller who = caller(request);
    // A bad token is refused outright; falling back to anon would return fewer rows without
    // telling the client why.
    if (!who.refusal.isEmpty()) {
        return restErrorReply(401, QStringLiteral("PGRST301"), who.refusal);
    }
    const QStringList prefer =
        request.headers.value(QStringLiteral("prefer")).split(u',', Qt::SkipEmptyParts);
    // Items are trimmed because the header may have blanks after its commas:
    // "return=representation, count=exact" contains both preferences.
    const auto prefers = [&prefer](const char* value) {
        return std::any_of(prefer.cbegin(), prefer.cend(),
                           [value](const QString& item) { return item.trimmed() == QLatin1String(value); });
    };
    // The client asks through its Accept header for one bare object instead of an array.
    const bool single =
        request.headers.value(QStringLiteral("accept")).contains(u"application/vnd.pgrst.object+json");
    // HEAD answers only the count, in Content-Range.
    const bool countOnly = request.method == u"HEAD";
    const bool isRead = request.method == u"GET" || countOnly;
    // Reads return rows without being asked. Writes do so only on request, and the builder is
    // told, so it can shape the statement accordingly.
    const bool representation = isRead || prefers("return=representation");

    RestStatement statement;
    std::optional<RestStatement> countStatement;
    try {
        const RestSqlBuilder builder(*m_catalogue, table, request.query);
        if (countOnly) {
            statement = builder.count();
        } else if (isRead) {
            statement = builder.read();
            // A separate statement for the total, since the read itself may be limited to a page.
            if (prefers("count=exact")) {
                countStatement = builder.count();
            }
        } else if (request.method == u"POST") {
            // If both resolutions are given, merging wins. With neither, a duplicate key is left
            // to fail and comes back as a 409.
            const RestConflictResolution resolution =
                prefers("resolution=merge-duplicates")    ? RestConflictResolution::MergeDuplicates
                : prefers("resolution=ignore-duplicates") ? RestConflictResolution::IgnoreDuplicates
                                                          : RestConflictResolution::None;
            statement = builder.insert(request.body, resolution, representation);
        } else if (request.method == u"PATCH") {
            statement = builder.update(request.body, representation);
        } else {
            statement = builder.remove(representation);
        }
    } catch (const RestRequestError& error) {
        return restErrorReply(error.status, error.code, error.message, error.details);
    }

    return m_apiPool->with([&](PgSession& session) {
        try {
            // From here row-level rules apply to the caller's role, to the count as well as to the
            // rows, so a total does not include rows the caller cannot see.
            beginAs(session, who);
            const PgRows rows = session.query(statement.sql, statement.parameters);
            QByteArrayList items;
            for (int row = 0; row < rows.count(); ++row) {
                items.append(rows.text(row, 0));
            }
            // The asterisk in Content-Range means that the total is not known; it stays when no
            // count was asked for.
            QByteArray total = "*";
            if (countOnly) {
                // The count statement's single row holds the total, not data, so it moves there
                // and the list is emptied.
                total = items.first();
                items.clear();
            } else if (countStatement) {
                total = session.query(countStatement->sql, countStatement->parameters).text(0, 0);
            }
            // Thrown before the commit, so a write that touched the wrong number of rows is
            // undone. An update matching two rows while one object was asked for answers 406 and
            // changes neither.
            if (single && items.size() != 1) {
                throw RestRollbackWithReply{
                    restErrorReply(406, QStringLiteral("PGRST116"),
                                   QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                                   QStringLiteral("The result contains %1 rows").arg(items.size()))};
            }
            session.execute("commit");

            ScriptedReply reply = ScriptedReply::raw(isRead                      ? 200
                                                     : request.method == u"POST" ? 201
                                                                                 : 200,
                                                     {});
            // A write that returns no rows has an empty body: 201 for an insert, 204 for an update
            // or delete.
            if (!representation) {
                reply.status = request.method == u"POST" ? 201 : 204;
                return reply;
            }
            if (!countOnly) {
                // The rows already are JSON texts, so they are joined without parsing: {"a":1} and
                // {"a":2} become [{"a":1},{"a":2}].
                reply.body = single ? items.first() : '[' + items.join(',') + ']';
            }
            if (single) {
                reply.contentType = "application/vnd.pgrst.object+json; charset=utf-8";
            }
            if (isRead) {
                const qint64 offset = request.query.value(QStringLiteral("offset")).toLongLong();
                const QByteArray range = items.isEmpty() ? QByteArray("*")
                                                         : QByteArray::number(offset) + '-' +
                                                               QByteArray::number(offset + items.size() - 1);
                reply.headers.insert("Content-Range", range + '/' + total);
            }
            return reply;
        } catch (const RestRollbackWithReply& rollback) {
            // Both catches roll back before replying, which also leaves the connection idle so
            // that the pool takes it back.
            session.execute("rollback");
            return rollback.reply;
        } catch (const PgError& error) {
            session.execute("rollback");
            // The anonymous flag decides whether a denied privilege asks the client to sign in
            // (401) or turns it down (403).
            return restErrorReply(restStatusForSqlState(error.sqlState, who.anonymous), error.sqlState,
                                  error.message, error.detail, error.hint);
        }
    });
}

// Storage ---------------------------------------------------------------------------------------------

ScriptedReply LocalBackend::answerUpload(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const QString path = request.path.mid(kObjectPrefix.size());
    const qsizetype slash = path.indexOf(u'/');
    // Without a slash, left(-1) returns the whole path as bucket and the name stays empty, which
    // isObjectName refuses in the next test.
    const QString bucket = path.left(slash);
    const QString name = slash < 0 ? QString() : path.mid(slash + 1);
    if (bucket.isEmpty() || !isObjectName(name) || !isSafeObjectKey(name)) {
        return invalidObjectNameReply(name);
    }
    const Caller who = caller(request);
    if (!who.refusal.isEmpty()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), who.refusal);
    }
    const QString contentType =
        request.headers.value(QStringLiteral("content-type"), QStringLiteral("application/octet-stream"));
    const bool upsert = request.headers.value(QStringLiteral("x-upsert")) == u"true";
    return m_apiPool->with([&](PgSession& session) {
        try {
            beginAs(session, who);
            // The owner comes from the transaction's claims, not from the request. answerFunction
            // later finds a deleted account's objects by this column.
            QByteArray sql =
                "insert into storage.objects (bucket_id, name, owner, content_type, bytes) "
                "values ($1, $2, auth.uid(), $3, $4)";
            // Without x-upsert an existing name violates the unique key and becomes the duplicate
            // error below. With it, bytes and type are replaced, while the owner stays as first
            // stored.
            if (upsert) {
                sql +=
                    " on conflict (bucket_id, name) do update set bytes = excluded.bytes, "
                    "content_type = excluded.content_type, updated_at = now()";
            }
            const PgRows stored =
                session.query(sql + " returning id",
                              {bucket.toUtf8(), name.toUtf8(), contentType.toUtf8(), request.body}, 3);
            session.execute("commit");
            return ScriptedReply::json(
                QJsonObject{{QStringLiteral("Key"), bucket + u'/' + name},
                            {QStringLiteral("Id"), QString::fromUtf8(stored.text(0, 0))}});
        } catch (const PgError& error) {
            session.execute("rollback");
            // The three states are told apart for the body's statusCode; storageErrorReply sends
            // each of them as HTTP 400, so a client has to read the body to know which it got.
            if (error.sqlState == u"23505") {
                return storageErrorReply(409, QStringLiteral("Duplicate"),
                                         QStringLiteral("The resource already exists"));
            }
            if (error.sqlState == u"23503") {
                return storageErrorReply(404, QStringLiteral("Bucket not found"),
                                         QStringLiteral("Bucket not found"));
            }
            if (error.sqlState == u"42501") {
                return storageErrorReply(403, QStringLiteral("Unauthorized"),
                                         QStringLiteral("new row violates row-level security policy"));
            }
            return storageErrorReply(400, QStringLiteral("Invalid Request"), error.message);
        }
    });
}

// A private bucket, like a missing one, serves nothing over its public address; the hosted storage answers
// both alike.
ScriptedReply LocalBackend::answerPublicObject(const RecordedRequest& request) {
    // Neither key nor bearer is checked, since a public address must work as a plain link.
    const ObjectTarget target = objectTarget(request.path, kPublicObjectPrefix);
    if (target.refusal) {
        return *target.refusal;
    }
    // Uses the admin pool because there is no caller; the bucket's public flag is the whole
    // permission, and it is tested before the object is looked up.
    return m_adminPool->with([&](PgSession& session) {
        const PgRows bucket =
            session.query("select 1 from storage.buckets where id = $1 and public", {target.bucket.toUtf8()});
        if (bucket.count() == 0) {
            return storageErrorReply(404, QStringLiteral("not_found"), QStringLiteral("Bucket not found"));
        }
        const PgRows object = session.query(
            "select content_type, encode(bytes, 'base64') from storage.objects where bucket_id = $1 and "
            "name = $2",
            {target.bucket.toUtf8(), target.name.toUtf8()});
        return object.count() == 0 ? objectNotFoundReply() : objectReply(object);
    });
}

// Read as the bearer's role under the row rules of storage.objects: an object the caller may not read is
// one that is not there.
PgRows LocalBackend::readObjectAs(const Caller& who, const QString& bucket, const QString& name) {
    return m_apiPool->with([&](PgSession& session) {
        beginAs(session, who);
        try {
            // The bytes are fetched as base64 so they arrive as text, which objectReply decodes.
            PgRows object = session.query(
                "select content_type, encode(bytes, 'base64') from storage.objects where bucket_id = $1 "
                "and name = $2",
                {bucket.toUtf8(), name.toUtf8()});
            session.execute("commit");
            return object;
        } catch (const PgError&) {
            // Ends the failed transaction before passing the error on, so the connection can be
            // pooled again. The wrapper in route makes the reply.
            session.execute("rollback");
            throw;
        }
    });
}

// Reads with the caller's own rights. Without a bearer it still tries as anon, so the row rules
// decide, and an object they hide is reported as not found.
ScriptedReply LocalBackend::answerAuthenticatedObject(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const ObjectTarget target = objectTarget(request.path, kAuthenticatedObjectPrefix);
    if (target.refusal) {
        return *target.refusal;
    }
    const Caller who = caller(request);
    if (!who.refusal.isEmpty()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), who.refusal);
    }
    const PgRows object = readObjectAs(who, target.bucket, target.name);
    return object.count() == 0 ? objectNotFoundReply() : objectReply(object);
}

// Makes a link that lets its holder read one object for a limited time without signing in.
ScriptedReply LocalBackend::answerSignObject(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const ObjectTarget target = objectTarget(request.path, kSignObjectPrefix);
    if (target.refusal) {
        return *target.refusal;
    }
    const QJsonValue expiresIn = request.bodyJson().value(QStringLiteral("expiresIn"));
    // A missing or non-numeric value is no double and fails here too. At least one second is
    // required; a fraction such as 0.5 is refused.
    if (!expiresIn.isDouble() || expiresIn.toDouble() < 1) {
        return storageErrorReply(400, QStringLiteral("Invalid Request"),
                                 QStringLiteral("body must have required property 'expiresIn'"));
    }
    const Caller who = caller(request);
    if (!who.refusal.isEmpty()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), who.refusal);
    }
    // The right to read is tested now, in the caller's role, because answerSignedObject does not
    // test it again.
    if (readObjectAs(who, target.bucket, target.name).count() == 0) {
        return objectNotFoundReply();
    }
    const QString url = target.bucket + u'/' + target.name;
    const qint64 issuedAt = nowSeconds();
    // The token names the exact object and its own expiry, so nothing about the link needs
    // storing.
    const QByteArray token =
        m_jwt->sign(QJsonObject{{QStringLiteral("url"), url},
                                {QStringLiteral("iat"), issuedAt},
                                {QStringLiteral("exp"), issuedAt + expiresIn.toInteger()}});
    // The address is relative to the storage root: it lacks "/storage/v1", which the client has to
    // put in front.
    return ScriptedReply::json(
        QJsonObject{{QStringLiteral("signedURL"),
                     QStringLiteral("/object/sign/%1?token=%2").arg(url, QString::fromLatin1(token))}});
}

// The token stands in for key and bearer. Signature, expiry and object are checked in turn, each
// with its own message.
ScriptedReply LocalBackend::answerSignedObject(const RecordedRequest& request) {
    const ObjectTarget target = objectTarget(request.path, kSignObjectPrefix);
    if (target.refusal) {
        return *target.refusal;
    }
    const QString token = request.query.value(QStringLiteral("token"));
    if (token.isEmpty()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), QStringLiteral("Missing token"));
    }
    const std::optional<QJsonObject> claims = m_jwt->verify(token.toLatin1());
    if (!claims) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), QStringLiteral("invalid signature"));
    }
    if (claims->value(QStringLiteral("exp")).toInteger() <= nowSeconds()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), QStringLiteral("jwt expired"));
    }
    // Ties the token to one object: a link made for "docs/a.txt" does not open "docs/b.txt". An
    // access token carries no "url" claim and fails here as well.
    if (claims->value(QStringLiteral("url")).toString() != target.bucket + u'/' + target.name) {
        return storageErrorReply(400, QStringLiteral("InvalidSignature"),
                                 QStringLiteral("The url do not match the signature"));
    }
    // Read through the admin pool, since the permission was settled at signing. An object deleted
    // since then is reported as not found.
    return m_adminPool->with([&](PgSession& session) {
        const PgRows object = session.query(
            "select content_type, encode(bytes, 'base64') from storage.objects where bucket_id = $1 and "
            "name = $2",
            {target.bucket.toUtf8(), target.name.toUtf8()});
        return object.count() == 0 ? objectNotFoundReply() : objectReply(object);
    });
}

ScriptedReply LocalBackend::answerDeleteObjects(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    // Here the path holds the bucket alone and the names come in the body, so one request can
    // delete several objects.
    const QString bucket = request.path.mid(kObjectPrefix.size());
    const QJsonValue prefixes = request.bodyJson().value(QStringLiteral("prefixes"));
    if (bucket.isEmpty() || bucket.contains(u'/') || !prefixes.isArray()) {
        return storageErrorReply(400, QStringLiteral("Invalid Request"),
                                 QStringLiteral("prefixes must be an array"));
    }
    for (const QJsonValue& prefix : prefixes.toArray()) {
        // An entry that is not a string converts to an empty one and is refused. One bad name
        // stops the whole request before anything is deleted.
        if (!isObjectName(prefix.toString())) {
            return invalidObjectNameReply(bucket + u'/' + prefix.toString());
        }
    }
    const Caller who = caller(request);
    if (!who.refusal.isEmpty()) {
        return storageErrorReply(400, QStringLiteral("InvalidJWT"), who.refusal);
    }
    return m_apiPool->with([&](PgSession& session) {
        try {
            beginAs(session, who);
            // The names travel as one JSON array parameter, which the statement unpacks. Names
            // that do not exist, or that the row rules hide, are simply missing from the returned
            // list; they are not errors.
            const PgRows removed = session.query(
                "delete from storage.objects o where o.bucket_id = $1 "
                "and o.name in (select json_array_elements_text($2::json)) "
                "returning json_build_object('name', o.name, 'id', o.id, 'bucket_id', o.bucket_id, 'owner', "
                "o.owner, "
                "'created_at', o.created_at, 'updated_at', o.updated_at, "
                "'metadata', json_build_object('mimetype', o.content_type, 'size', length(o.bytes)))::text",
                {bucket.toUtf8(), QJsonDocument(prefixes.toArray()).toJson(QJsonDocument::Compact)});
            session.execute("commit");
            QByteArrayList items;
            for (int row = 0; row < removed.count(); ++row) {
                items.append(removed.text(row, 0));
            }
            return ScriptedReply::raw(200, '[' + items.join(',') + ']');
        } catch (const PgError& error) {
            session.execute("rollback");
            return error.sqlState == u"42501"
                       ? storageErrorReply(403, QStringLiteral("Unauthorized"),
                                           QStringLiteral("permission denied"))
                       : storageErrorReply(400, QStringLiteral("Invalid Request"), error.message);
        }
    });
}

// Functions -------------------------------------------------------------------------------------------

ScriptedReply LocalBackend::answerFunction(const RecordedRequest& request) {
    if (auto refused = checkApiKey(request)) {
        return *refused;
    }
    const bool deletesAccount = request.path == kFunctionPrefix + QStringLiteral("delete-account");
    const bool convertsFile = request.path == kFunctionPrefix + QStringLiteral("file-converter");
    if (!deletesAccount && !convertsFile) {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("code"), QStringLiteral("NOT_FOUND")},
                        {QStringLiteral("message"), QStringLiteral("Requested function was not found")}},
            404);
    }
    const Caller who = caller(request);
    if (who.anonymous) {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("code"), 401},
                        {QStringLiteral("message"), who.refusal.isEmpty()
                                                        ? QStringLiteral("Missing authorization header")
                                                        : QStringLiteral("Invalid JWT")}},
            401);
    }
    {
        // Held while a scripted reply is copied out, so a test may replace it at any time. The
        // block ends before the deletion, which keeps the lock from being held during SQL.
        const std::lock_guard lock(m_mutex);
        if (convertsFile) {
            return m_fileConverterReply
                       ? *m_fileConverterReply
                       : ScriptedReply::json(QJsonObject{{QStringLiteral("error"),
                                                          QStringLiteral("No conversion is scripted")}},
                                             501);
        }
        if (m_deleteAccountReply) {
            return *m_deleteAccountReply;
        }
    }
    // Uses the admin pool so that row rules cannot hold back part of the deletion. The caller's
    // access token still verifies afterwards, but answerUser then finds no user and answers 404.
    m_adminPool->with([&](PgSession& session) {
        session.query("delete from storage.objects where owner = $1::uuid", {who.userId.toUtf8()});
        session.query("delete from auth.users where id = $1::uuid", {who.userId.toUtf8()});
    });
    return ScriptedReply::json(QJsonObject{{QStringLiteral("success"), true}});
}
