/*
 * Drives a LocalBackend over real HTTP and checks how it answers row requests under row-level
 * security, storage uploads and signed links, sign-in and token calls, and function calls. The
 * shared fixture owns the backend and one client. Path helpers encode a request, send() adds the
 * headers for a chosen bearer, and the reply comes back as a plain value holding status, body and
 * headers. Many tests then read the tables directly with backend.selectRows(), which takes no
 * bearer, to prove what a request did or did not change. Clock moves, faults and scripted replies
 * are set on the backend before the request they should affect.
 */
#include "support/local_backend/local_backend.h"
#include "support/local_backend/pg_session.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <thread>

namespace {

// One HTTP reply, copied out of the client's result. A status of 0 means that no reply arrived,
// which is how the fault tests recognise a dropped connection.
struct BackendAnswer {
    int status = 0;
    QByteArray body;
    httplib::Headers headers;

    QJsonValue json() const {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // A body that is not a JSON array, such as an error object, gives an empty list here. Zero
    // rows therefore does not tell "nothing visible" from "refused", so check the status too where
    // the two must be told apart.
    QJsonArray rows() const { return QJsonDocument::fromJson(body).array(); }
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    // A missing header comes back as an empty string, so comparing it with an expected value fails
    // normally and needs no separate presence check.
    QString header(const char* name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? QString() : QString::fromStdString(found->second);
    }
};

// Who a request goes out as: a user's access token, the anon key alone, or no key at all.
struct BackendBearer {
    // An empty token sends no Authorization header. The bearer {{}, false} used below is therefore
    // a request with neither a token nor an API key, as a browser opening a link would make it.
    QString token;
    bool withApiKey = true;
};

// Session ids are plain text chosen by the caller, so the tests can fix one. Message and
// attachment ids are drawn by the database and have to be read from the reply to the insert.
const QString kAdaSession = QStringLiteral("chat-of-ada");

// QJsonDocument holds only an array or an object, so the value is routed to the matching kind. A
// value that is neither, a bare string or number for instance, would become {}.
QByteArray compactBackendJson(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A path whose query values are percent-encoded the way the client sends them.
std::string restPath(const QString& table, const QList<QPair<QString, QString>>& query = {}) {
    QString path = QStringLiteral("/rest/v1/") + table;
    QStringList items;
    for (const auto& [key, value] : query) {
        // Only the value is encoded; the key goes out as given. For example {"select",
        // "id,secret"} becomes select=id%2Csecret, and the commas, quotes and brackets of a filter
        // reach the backend as part of one value.
        items.append(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    if (!items.isEmpty()) {
        path += u'?' + items.join(u'&');
    }
    return path.toStdString();
}

// The path of an object under an access form ("public", "authenticated", "sign"), or the plain one.
std::string objectPath(const QString& bucket, const QString& name, const char* access = nullptr) {
    QStringList segments;
    // Each segment is encoded by itself so that the slashes between them stay separators. "msg
    // 1/a?b.png" becomes "msg%201/a%3Fb.png"; with the question mark left raw, the rest of the
    // name would be taken for a query.
    for (const QString& segment : name.split(u'/')) {
        segments.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    // Without an access form the path is /storage/v1/object/<bucket>/<name>, used here for
    // uploads. With "sign" it is /storage/v1/object/sign/<bucket>/<name>, which serves both for
    // making a link (POST) and for following it (GET).
    const QString form = access ? QString::fromLatin1(access) + u'/' : QString();
    return (QStringLiteral("/storage/v1/object/") + form + bucket + u'/' + segments.join(u'/')).toStdString();
}

// The S256 form of a PKCE challenge: SHA-256 of the verifier, in the URL alphabet of base64 and
// without padding. The 32 hash bytes give 43 characters; with the padding sign kept, the text
// would not match a challenge computed by the standard.
QString pkceChallengeOf(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Googletest builds a new fixture, and with it a new LocalBackend, for each test. Tests count the
// rows of whole tables, so they rely on no chat, message or stored object being there when they
// start.
class LocalBackendTest : public ::testing::Test {
protected:
    // The client needs the backend's port, which is available here because members are initialised
    // in the order they are declared, and backend stands before m_client.
    LocalBackendTest() : m_client("127.0.0.1", backend.baseUrl().port()) {
        // Paths arrive here already in the form they should have on the wire. Some storage tests
        // send raw and encoded dot segments on purpose, and those must reach the backend
        // unchanged.
        m_client.set_url_encode(false);
        // Each request gets a connection of its own, so one that a fault cuts off leaves no broken
        // connection for the next request to reuse.
        m_client.set_keep_alive(false);
        // Both tokens are minted before the test body runs. A test that sets the backend's time or
        // the token lifetime has to mint another token afterwards for the new settings to count,
        // as the expiry test does.
        adaToken = backend.mintAccessToken(QString::fromLatin1(LocalBackend::kAdaId));
        benToken = backend.mintAccessToken(QString::fromLatin1(LocalBackend::kBenId));
    }

public:
    // Public, so a table of cases can name them.
    BackendBearer ada() const { return {adaToken}; }
    BackendBearer ben() const { return {benToken}; }
    // The anon key goes out twice, as the apikey header and as the bearer token. This is a client
    // with the app's key but no signed-in user, unlike {{}, false}, which has no key at all.
    BackendBearer anon() const { return {backend.anonKey()}; }

protected:
    // The one way the fixture's requests go out. It combines the caller's headers with those the
    // bearer stands for and returns the reply without judging it, so refusals and dropped
    // connections can be examined like successes.
    BackendAnswer send(const std::string& method, const std::string& path, const BackendBearer& bearer,
                       const QByteArray& body = {}, httplib::Headers headers = {},
                       const std::string& contentType = "application/json") {
        // Headers is a multimap, so emplace() adds an entry beside an existing one and does not
        // replace it. A caller who wants to pass an apikey of its own must set withApiKey to
        // false, as the function test with a wrong key does.
        if (bearer.withApiKey) {
            headers.emplace("apikey", backend.anonKey().toStdString());
        }
        if (!bearer.token.isEmpty()) {
            headers.emplace("Authorization", "Bearer " + bearer.token.toStdString());
        }
        httplib::Request request;
        request.method = method;
        request.path = path;
        request.headers = std::move(headers);
        // The writing methods carry a content type even when their body is empty. GET, HEAD and
        // DELETE get one only together with a body, which the storage removal uses for its list of
        // names.
        if (!body.isEmpty() || method == "POST" || method == "PATCH" || method == "PUT") {
            request.body = body.toStdString();
            request.set_header("Content-Type", contentType);
        }
        const httplib::Result result = m_client.send(request);
        // The client gives no result when the connection ends without a reply. The default answer
        // with status 0 stands for that, so the fields of a missing result are never read.
        if (!result) {
            return {};
        }
        return {result->status, QByteArray::fromStdString(result->body), result->headers};
    }

    // The default Prefer header asks for the written rows in the reply; insertMessage() and
    // insertAttachment() read the new id from them. Passing {} sends no Prefer header, and passing
    // other headers replaces the default completely.
    BackendAnswer post(const std::string& path, const BackendBearer& bearer, const QJsonValue& body,
                       httplib::Headers headers = {{"Prefer", "return=representation"}}) {
        return send("POST", path, bearer, compactBackendJson(body), std::move(headers));
    }

    // ASSERT_EQ returns from this helper only. After a failure the calling test is marked as
    // failed but runs on, so later failures in the same test may simply follow from the missing
    // session.
    void insertSession(const BackendBearer& bearer, const QString& id, const QString& userId,
                       const QString& title = {}) {
        const BackendAnswer answer = post(restPath(QStringLiteral("chat_sessions")), bearer,
                                          QJsonObject{{"id", id}, {"user_id", userId}, {"title", title}});
        ASSERT_EQ(answer.status, 201) << answer.body.toStdString();
    }

    // Adds a user message to an existing session and returns the id the database gave it. The
    // check is an EXPECT because googletest's ASSERT macros need a function that returns void.
    QString insertMessage(const BackendBearer& bearer, const QString& sessionId, const QString& userId,
                          const QString& content = QStringLiteral("hello")) {
        const BackendAnswer answer =
            post(restPath(QStringLiteral("chat_messages")), bearer,
                 QJsonObject{
                     {"session_id", sessionId}, {"user_id", userId}, {"role", "user"}, {"content", content}});
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        // When the insert was refused the body is an error object, rows() is empty, and the id
        // comes back as an empty string.
        return answer.rows().first().toObject().value("id").toString();
    }

    // Adds only the row that describes an attachment; no object is put into storage for it, and
    // storage_path is just text. The message must exist and be reachable by the bearer, otherwise
    // the insert is refused.
    QString insertAttachment(const BackendBearer& bearer, const QString& messageId, const QString& userId,
                             const QString& fileName) {
        const QJsonObject row{{"message_id", messageId},         {"user_id", userId},
                              {"file_name", fileName},           {"file_type", ".png"},
                              {"mime_type", "image/png"},        {"file_size", 3},
                              {"storage_path", "p/" + fileName}, {"attachment_type", "image"},
                              {"source", "user_upload"},         {"upload_status", "uploading"}};
        const BackendAnswer answer = post(restPath(QStringLiteral("chat_attachments")), bearer, row);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.rows().first().toObject().value("id").toString();
    }

    // Declared before the client, which takes its port from it, and so destroyed after it. Moving
    // this member below m_client would make the constructor read a backend that does not exist
    // yet.
    LocalBackend backend;
    QString adaToken;
    QString benToken;
    // Also the first folder of the object names in the storage tests. Storage lets a user write
    // only beneath the user's own id there, so a name that begins with adaId decides whose upload
    // is accepted.
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);

private:
    httplib::Client m_client;
};

// Rows and row-level security -------------------------------------------------------------------------

class LocalBackendPolicyTest : public LocalBackendTest {};

// One request and the answer it should get. The bearer is named by a member function and resolved
// on the running fixture, because the tokens differ from one backend to the next.
struct BackendPolicyCase {
    const char* name;
    std::string method;
    std::string path;
    BackendBearer (LocalBackendTest::*who)() const;
    QJsonValue body;
    int status;
    /// Rows the answer must hold, when it is an array; -1 skips the check.
    int rows;
    // The error code in the body, or null for no check. Codes that begin with PGRST are
    // PostgREST's own, while 42501 is PostgreSQL's code for insufficient privilege.
    const char* code;
    std::string prefer = "return=representation";
};

// Ada's three rows are set up first and the whole table of requests then runs against the same
// data. A case that changed something would therefore disturb the cases after it as well as the
// final check.
TEST_F(LocalBackendPolicyTest, AnotherUserAndAnonReachNoneOfAdasRows) {
    insertSession(ada(), kAdaSession, adaId, QStringLiteral("Ada's chat"));
    const QString messageId = insertMessage(ada(), kAdaSession, adaId);
    insertAttachment(ada(), messageId, adaId, QStringLiteral("a.png"));
    const std::string sessionFilter =
        restPath(QStringLiteral("chat_sessions"), {{"id", "eq." + kAdaSession}});
    const std::string messages = restPath(QStringLiteral("chat_messages"));

    // Refusals take different shapes. Reading, renaming or deleting hidden rows succeeds with 200
    // and no rows, because the policy filters them out. Writing a row the policy forbids gives
    // 403, or 401 for the anon key. A request with a bad column or bad syntax gives 400 even for
    // Ada, and pg_user, a real PostgreSQL catalogue view, gives 404 like a table that does not
    // exist.
    const QList<BackendPolicyCase> cases{
        {"ben_reads_session", "GET", sessionFilter, &LocalBackendTest::ben, {}, 200, 0, nullptr},
        {"ben_reads_messages",
         "GET",
         restPath("chat_messages", {{"select", "*"}}),
         &LocalBackendTest::ben,
         {},
         200,
         0,
         nullptr},
        {"ben_reads_attachments",
         "GET",
         restPath("chat_attachments"),
         &LocalBackendTest::ben,
         {},
         200,
         0,
         nullptr},
        {"ben_renames_session", "PATCH", sessionFilter, &LocalBackendTest::ben,
         QJsonObject{{"title", "mine now"}}, 200, 0, nullptr},
        {"ben_deletes_session", "DELETE", sessionFilter, &LocalBackendTest::ben, {}, 200, 0, nullptr},
        {"ben_writes_into_adas_session", "POST", messages, &LocalBackendTest::ben,
         QJsonObject{{"session_id", kAdaSession}, {"user_id", benId}, {"role", "user"}, {"content", "x"}},
         403, -1, "42501"},
        {"ben_writes_as_ada", "POST", messages, &LocalBackendTest::ben,
         QJsonObject{{"session_id", kAdaSession}, {"user_id", adaId}, {"role", "user"}, {"content", "x"}},
         403, -1, "42501"},
        {"ben_attaches_to_adas_message", "POST", restPath("chat_attachments"), &LocalBackendTest::ben,
         QJsonObject{{"message_id", messageId},
                     {"user_id", benId},
                     {"file_name", "b"},
                     {"file_type", ".png"},
                     {"mime_type", "image/png"},
                     {"file_size", 1},
                     {"storage_path", "b"},
                     {"attachment_type", "image"},
                     {"source", "user_upload"}},
         403, -1, "42501"},
        {"ben_upserts_over_adas_session", "POST", restPath("chat_sessions"), &LocalBackendTest::ben,
         QJsonObject{{"id", kAdaSession}, {"user_id", benId}, {"title", "taken"}}, 403, -1, "42501",
         "return=representation,resolution=merge-duplicates"},
        {"anon_reads_sessions",
         "GET",
         restPath("chat_sessions"),
         &LocalBackendTest::anon,
         {},
         401,
         -1,
         "42501"},
        {"anon_reads_messages",
         "GET",
         restPath("chat_messages"),
         &LocalBackendTest::anon,
         {},
         401,
         -1,
         "42501"},
        {"anon_creates_session", "POST", restPath("chat_sessions"), &LocalBackendTest::anon,
         QJsonObject{{"id", "anon-chat"}, {"user_id", adaId}}, 401, -1, "42501"},
        {"unknown_column_in_select",
         "GET",
         restPath("chat_sessions", {{"select", "id,secret"}}),
         &LocalBackendTest::ada,
         {},
         400,
         -1,
         "PGRST204"},
        {"unknown_column_in_filter",
         "GET",
         restPath("chat_sessions", {{"secret", "eq.1"}}),
         &LocalBackendTest::ada,
         {},
         400,
         -1,
         "PGRST204"},
        {"unknown_column_in_body", "POST", restPath("chat_sessions"), &LocalBackendTest::ada,
         QJsonObject{{"id", "x"}, {"user_id", adaId}, {"secret", 1}}, 400, -1, "PGRST204"},
        {"quote_in_select",
         "GET",
         restPath("chat_sessions", {{"select", "id,title\")--"}}),
         &LocalBackendTest::ada,
         {},
         400,
         -1,
         "PGRST100"},
        {"unknown_table", "GET", restPath("pg_user"), &LocalBackendTest::ada, {}, 404, -1, "PGRST205"},
    };
    for (const BackendPolicyCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A null body must stay empty: compactBackendJson() would turn it into "{}", and the GET
        // and DELETE cases would then carry a body.
        const QByteArray body =
            row.body.isUndefined() || row.body.isNull() ? QByteArray() : compactBackendJson(row.body);
        // The Prefer header matters for the PATCH and DELETE cases too: with return=representation
        // they answer 200 and list the rows they touched, so an expected count of 0 shows that
        // they touched none the caller may see.
        const BackendAnswer answer =
            send(row.method, row.path, (this->*row.who)(), body, {{"Prefer", row.prefer}});
        EXPECT_EQ(answer.status, row.status) << answer.body.toStdString();
        if (row.rows >= 0) {
            EXPECT_EQ(answer.rows().size(), row.rows) << answer.body.toStdString();
        }
        if (row.code != nullptr) {
            EXPECT_EQ(answer.object().value("code").toString(), QLatin1String(row.code))
                << answer.body.toStdString();
        }
    }

    // Status codes alone do not prove that nothing happened, so the tables are read directly. A
    // title still reading "Ada's chat" rules out the rename and the upsert, and one row in each
    // table rules out the delete and the inserts.
    const QJsonArray stored =
        backend.selectRows(QStringLiteral("select title, user_id::text from chat_sessions"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value("title").toString(), QStringLiteral("Ada's chat"));
    EXPECT_EQ(backend.selectRows(QStringLiteral("select id from chat_messages")).size(), 1);
    EXPECT_EQ(backend.selectRows(QStringLiteral("select id from chat_attachments")).size(), 1);
    EXPECT_EQ(send("GET", sessionFilter, ada()).rows().size(), 1);
}

TEST_F(LocalBackendPolicyTest, AnyoneReadsThePromptCatalogueButNobodyWritesIt) {
    // Seeded through SQL because no client can do it: the last check shows that even a signed-in
    // user gets 403. The row leaves for_devs out, and the eq.false filter still finds it, so the
    // column defaults to false.
    backend.executeSql(QStringLiteral("insert into prompts (act, prompt) values ('Poet', 'Write verse')"));
    const BackendAnswer anonymous =
        send("GET", restPath("prompts", {{"select", "*"}, {"for_devs", "eq.false"}}), anon());
    EXPECT_EQ(anonymous.status, 200);
    ASSERT_EQ(anonymous.rows().size(), 1);
    EXPECT_EQ(anonymous.rows().first().toObject().value("act").toString(), QStringLiteral("Poet"));
    EXPECT_EQ(post(restPath("prompts"), ada(), QJsonObject{{"act", "x"}, {"prompt", "y"}}).status, 403);
}

TEST_F(LocalBackendPolicyTest, OverlappingMessageInsertsEachCountTowardsTheSession) {
    insertSession(ada(), kAdaSession, adaId);
    std::vector<std::thread> writers;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. Growing the vector while they run would move the elements under them.
    std::vector<int> statuses(2, 0);
    for (int index = 0; index < 2; ++index) {
        writers.emplace_back([this, index, &statuses] {
            // Each thread has its own client, so that the two inserts can be under way at the same
            // moment and do not queue on the fixture's one connection.
            httplib::Client client("127.0.0.1", backend.baseUrl().port());
            const QByteArray body = compactBackendJson(QJsonObject{{"session_id", kAdaSession},
                                                                   {"user_id", adaId},
                                                                   {"role", "user"},
                                                                   {"content", QString::number(index)}});
            const httplib::Headers headers{{"apikey", backend.anonKey().toStdString()},
                                           {"Authorization", "Bearer " + adaToken.toStdString()}};
            const auto result =
                client.Post("/rest/v1/chat_messages", headers, body.toStdString(), "application/json");
            statuses[static_cast<std::size_t>(index)] = result ? result->status : -1;
        });
    }
    // Both threads have to finish before the statuses and the session row are read. Joining also
    // has to come before the vector is destroyed, since destroying a std::thread that is still
    // joinable ends the program.
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(statuses, (std::vector<int>{201, 201}));
    // Looks for a lost update. If both inserts read a count of 0 and each wrote back 1, the result
    // would be 1 instead of 2. The second column checks that last_message_at is not older than the
    // newest message, whichever insert finished last.
    const QJsonArray session = backend.selectRows(QStringLiteral(
        "select s.message_count, s.last_message_at >= (select max(created_at) from chat_messages) as bumped "
        "from chat_sessions s"));
    EXPECT_EQ(session.first().toObject().value("message_count").toInt(), 2);
    EXPECT_TRUE(session.first().toObject().value("bumped").toBool());
}

TEST_F(LocalBackendPolicyTest, DeletingASessionTakesItsMessagesAndAttachments) {
    insertSession(ada(), kAdaSession, adaId);
    insertAttachment(ada(), insertMessage(ada(), kAdaSession, adaId), adaId, QStringLiteral("a.png"));
    // Without a Prefer header a DELETE answers 204 and no body. Only the session is named in the
    // request, so the empty tables below show that the deletion passes on to its messages and from
    // them to their attachments.
    EXPECT_EQ(send("DELETE", restPath("chat_sessions", {{"id", "eq." + kAdaSession}}), ada()).status, 204);
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select id from chat_messages")).isEmpty());
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select id from chat_attachments")).isEmpty());
}

// The query vocabulary ----------------------------------------------------------------------------------

// The change feed of a hosted deployment follows the tables of the publication `supabase_realtime`; the app
// filters both tables' changes by `user_id`, which a DELETE carries only under a full replica identity.
TEST_F(LocalBackendPolicyTest, TheSchemaPublishesTheFollowedTablesAndAppliesTwiceUnchanged) {
    // Lists the ordinary tables of the public schema (relkind 'r') with their replica identity and
    // whether the publication holds them. Sorting by name lets two results be compared directly.
    const auto realtimeSetUp = [this] {
        return backend.selectRows(QStringLiteral(
            "select c.relname as name, c.relreplident::text as identity, exists (select 1 from "
            "pg_publication_tables p where p.pubname = 'supabase_realtime' and p.schemaname = 'public' and "
            "p.tablename = c.relname) as published from pg_class c where c.relnamespace = "
            "'public'::regnamespace and c.relkind = 'r' order by c.relname"));
    };
    const QJsonArray first = realtimeSetUp();
    QStringList published;
    for (const QJsonValue& table : first) {
        // Reduced to "name:identity" for the published tables only. PostgreSQL writes a full
        // replica identity as "f" and the default one as "d", so chat_messages:d would mean that a
        // DELETE event lacks user_id.
        if (table[u"published"].toBool()) {
            published.append(table[u"name"].toString() + u':' + table[u"identity"].toString());
        }
    }
    EXPECT_EQ(published, (QStringList{"chat_messages:f", "chat_sessions:f"}));

    // Runs the schema file on the database that already has these tables. Its statements must
    // tolerate that, and the second look must match the first for each table, the unpublished ones
    // included.
    QFile schema(QStringLiteral(QUILLOX_BACKEND_SCHEMA_SQL));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    backend.executeSql(QString::fromUtf8(schema.readAll()));
    EXPECT_EQ(realtimeSetUp(), first);
}

class LocalBackendRestTest : public LocalBackendTest {};

TEST_F(LocalBackendRestTest, SingleReadWantsExactlyOneRow) {
    // This Accept header asks for a single object in place of an array. The backend can honour it
    // only when exactly one row matches, and the loop tries zero, one and two.
    const httplib::Headers single{{"Accept", "application/vnd.pgrst.object+json"}};
    const std::string path = restPath("chat_sessions", {{"select", "*"}, {"user_id", "eq." + adaId}});
    for (int existing = 0; existing <= 2; ++existing) {
        SCOPED_TRACE(existing);
        // Sessions pile up over the passes: the first adds none, the second adds chat-1 and the
        // third adds chat-2, so existing is also the number of rows at that point.
        if (existing > 0) {
            insertSession(ada(), QStringLiteral("chat-%1").arg(existing), adaId);
        }
        const BackendAnswer answer = send("GET", path, ada(), {}, single);
        // The same query without the header, as a control. It returns 0, 1 and then 2 rows, which
        // shows that the 406 comes from the single-row demand and not from the filter.
        const BackendAnswer plain = send("GET", path + "&limit=2", ada());
        EXPECT_EQ(plain.rows().size(), existing);
        if (existing == 1) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.object().value("id").toString(), QStringLiteral("chat-1"));
            continue;
        }
        EXPECT_EQ(answer.status, 406);
        EXPECT_EQ(answer.object().value("code").toString(), QStringLiteral("PGRST116"));
        EXPECT_EQ(answer.object().value("details").toString(),
                  QStringLiteral("The result contains %1 rows").arg(existing));
    }
}

TEST_F(LocalBackendRestTest, UpsertMergesOrIgnoresDuplicates) {
    insertSession(ada(), kAdaSession, adaId, QStringLiteral("first"));
    const QJsonObject renamed{{"id", kAdaSession}, {"user_id", adaId}, {"title", "merged"}};
    // The id is already taken, so the row is updated in place. The status is 201 all the same; a
    // client cannot tell from it whether the upsert inserted or merged.
    const BackendAnswer merged = post(restPath("chat_sessions"), ada(), renamed,
                                      {{"Prefer", "return=representation,resolution=merge-duplicates"}});
    EXPECT_EQ(merged.status, 201);
    EXPECT_EQ(merged.rows().first().toObject().value("title").toString(), QStringLiteral("merged"));

    QJsonObject ignoredRow = renamed;
    ignoredRow["title"] = "ignored";
    // One duplicate and one new row in the same request. The duplicate is skipped without an error
    // and is absent from the reply, so the single returned row is the new one. The stored title
    // read below is still "merged".
    const BackendAnswer ignored =
        post(restPath("chat_sessions"), ada(),
             QJsonArray{ignoredRow, QJsonObject{{"id", "new"}, {"user_id", adaId}, {"title", "new"}}},
             {{"Prefer", "return=representation,resolution=ignore-duplicates"}});
    EXPECT_EQ(ignored.status, 201);
    ASSERT_EQ(ignored.rows().size(), 1);
    EXPECT_EQ(ignored.rows().first().toObject().value("id").toString(), QStringLiteral("new"));
    EXPECT_EQ(
        backend.selectRows(QStringLiteral("select title from chat_sessions where id = $1"), {kAdaSession})
            .first()
            .toObject()
            .value("title")
            .toString(),
        QStringLiteral("merged"));
    // The default Prefer header names no way to resolve duplicates, so the same row now runs into
    // the unique constraint and PostgreSQL's 23505 comes back.
    EXPECT_EQ(post(restPath("chat_sessions"), ada(), renamed).object().value("code").toString(),
              QStringLiteral("23505"));
}

TEST_F(LocalBackendRestTest, ExactCountGoesInContentRange) {
    for (int index = 0; index < 3; ++index) {
        insertSession(ada(), QStringLiteral("chat-%1").arg(index), adaId);
    }
    const httplib::Headers count{{"Prefer", "count=exact"}};
    // Offset 1 and limit 2 out of three sessions return the rows at positions 1 and 2, counted
    // from zero. Content-Range therefore reads 1-2/3, where the last number is the total without
    // the paging.
    const BackendAnswer page =
        send("GET", restPath("chat_sessions", {{"select", "id"}, {"offset", "1"}, {"limit", "2"}}), ada(), {},
             count);
    EXPECT_EQ(page.rows().size(), 2);
    EXPECT_EQ(page.header("Content-Range"), QStringLiteral("1-2/3"));
    const BackendAnswer none = send("GET", restPath("chat_sessions", {{"id", "eq.none"}}), ada(), {}, count);
    EXPECT_EQ(none.header("Content-Range"), QStringLiteral("*/0"));
    // The total is counted after row-level security. Three sessions exist, yet Ben's count is 0,
    // so the header does not give away how many rows are hidden from him.
    EXPECT_EQ(send("GET", restPath("chat_sessions"), ben(), {}, count).header("Content-Range"),
              QStringLiteral("*/0"));
}

TEST_F(LocalBackendRestTest, FiltersOrderAndEmbedding) {
    insertSession(ada(), kAdaSession, adaId);
    const QString withFiles = insertMessage(ada(), kAdaSession, adaId, QStringLiteral("with files"));
    const QString without = insertMessage(ada(), kAdaSession, adaId, QStringLiteral("plain, (odd) \"text\""));
    insertAttachment(ada(), withFiles, adaId, QStringLiteral("a.png"));
    insertAttachment(ada(), withFiles, adaId, QStringLiteral("b.png"));
    // Two inserts in quick succession leave little between their times, so one message is moved
    // back an hour to make the order certain. It also gets the only model_id, which leaves one row
    // each for is.null and not.is.null.
    backend.executeSql(
        QStringLiteral("update chat_messages set created_at = created_at - interval '1 hour', "
                       "model_id = 'm' where content = 'with files'"));

    // The select list carries blanks and the alias "attachments:", both of which the parser must
    // accept. Newest first puts the plain message at index 0 and the backdated one, with its two
    // files, at index 1.
    const BackendAnswer embedded =
        send("GET",
             restPath("chat_messages", {{"select", " *, attachments:chat_attachments(*) "},
                                        {"session_id", "eq." + kAdaSession},
                                        {"user_id", "eq." + adaId},
                                        {"order", "created_at.desc.nullslast"},
                                        {"offset", "0"},
                                        {"limit", "10"}}),
             ada());
    ASSERT_EQ(embedded.status, 200) << embedded.body.toStdString();
    ASSERT_EQ(embedded.rows().size(), 2);
    EXPECT_EQ(embedded.rows()[0].toObject().value("id").toString(), without);
    EXPECT_EQ(embedded.rows()[0].toObject().value("attachments").toArray().size(), 0);
    EXPECT_EQ(embedded.rows()[1].toObject().value("attachments").toArray().size(), 2);

    // Inside the double quotes, commas and brackets belong to the value and a quote is written
    // with a backslash. The list thus has two items, the odd text and null, and only the first
    // finds a row.
    const BackendAnswer listed = send(
        "GET",
        restPath("chat_messages", {{"select", "id"}, {"content", R"(in.("plain, (odd) \"text\"",null))"}}),
        ada());
    ASSERT_EQ(listed.rows().size(), 1) << listed.body.toStdString();
    EXPECT_EQ(listed.rows().first().toObject().value("id").toString(), without);
    EXPECT_EQ(send("GET", restPath("chat_messages", {{"model_id", "is.null"}}), ada()).rows().size(), 1);
    EXPECT_EQ(send("GET", restPath("chat_messages", {{"model_id", "not.is.null"}}), ada()).rows().size(), 1);
    EXPECT_EQ(
        send("GET", restPath("chat_messages", {{"id", "in.(" + withFiles + "," + without + ")"}}), ada())
            .rows()
            .size(),
        2);
    EXPECT_EQ(send("GET", restPath("chat_messages", {{"order", "created_at.sideways"}}), ada()).status, 400);
}

TEST_F(LocalBackendRestTest, EmbedsTheRowAForeignKeyPointsAt) {
    // The post's author is embedded from profiles, so Ada needs a row there. Merging duplicates
    // lets this step succeed whether or not she already has one.
    ASSERT_EQ(post(restPath("profiles"), ada(), QJsonObject{{"id", adaId}, {"full_name", "Ada Lovelace"}},
                   {{"Prefer", "resolution=merge-duplicates"}})
                  .status,
              201);
    ASSERT_EQ(
        post(restPath("community_posts"), ada(),
             QJsonObject{{"user_id", adaId}, {"published", true}, {"image", "https://example.test/i.png"}})
            .status,
        201);
    const BackendAnswer posts =
        send("GET",
             restPath("community_posts", {{"select", "*,author:profiles(id,full_name)"},
                                          {"user_id", "eq." + adaId},
                                          {"published", "eq.true"},
                                          {"image", "not.is.null"}}),
             ada());
    ASSERT_EQ(posts.rows().size(), 1) << posts.body.toStdString();
    // A foreign key on the post points at one profile, so the embed is an object, while
    // attachments, which point back at their message, come as an array. It holds only the columns
    // named in the brackets, hence no avatar_url.
    const QJsonObject author = posts.rows().first().toObject().value("author").toObject();
    EXPECT_EQ(author.value("full_name").toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(author.contains("avatar_url"));
}

TEST_F(LocalBackendRestTest, LogicTreesOverlapsEmbeddedCountsAndHeadCounts) {
    // Two posts that differ in each column the filters use, with one like and one comment on the
    // first post only. Column names such as userPrompt stand in double quotes because PostgreSQL
    // folds unquoted names to lower case.
    backend.executeSql(
        QStringLiteral(
            "insert into profiles (id) values ('%1') on conflict (id) do nothing;"
            "insert into community_posts (id, user_id, highlight, \"userPrompt\", topics, published, "
            "\"privacyLevel\") values "
            "('10000000-0000-4000-8000-000000000001', '%1', 'a,b (c) \"q\"', null, '{x,y}', true, 'world'), "
            "('10000000-0000-4000-8000-000000000002', '%1', 'plain', 'Q', '{z}', true, 'world');"
            "insert into community_likes (post_id, user_id) values "
            "('10000000-0000-4000-8000-000000000001', '%1');"
            "insert into community_comments (post_id, user_id, content) values "
            "('10000000-0000-4000-8000-000000000001', '%1', 'hi')")
            .arg(adaId));
    // Counts the posts that match the given filters. A refused query also counts as 0 because its
    // body is not an array; the expected counts above zero are what show that the syntax was
    // understood.
    const auto rowsFor = [this](const QList<QPair<QString, QString>>& query) {
        QList<QPair<QString, QString>> withSelect{{"select", "id"}, {"order", "highlight"}};
        withSelect.append(query);
        return send("GET", restPath("community_posts", withSelect), ada()).rows().size();
    };
    // The quoted value, with its comma, brackets and escaped quotes, matches the first post, and
    // userPrompt Q matches the second, so the OR finds both.
    EXPECT_EQ(rowsFor({{"or", R"x((highlight.eq."a,b (c) \"q\"",userPrompt.eq.Q))x"}}), 2);
    // The nested and() needs both parts: *LAIN* matches "plain" without regard to case, and that
    // post also has userPrompt Q. The other branch finds nothing, which leaves one row.
    EXPECT_EQ(rowsFor({{"or", R"x((and(highlight.ilike."*LAIN*",userPrompt.eq.Q),highlight.eq.none))x"}}), 1);
    // The negation covers the whole group: posts whose highlight is neither "plain" nor "none",
    // which is the first one only.
    EXPECT_EQ(rowsFor({{"not.or", "(highlight.eq.plain,highlight.eq.none)"}}), 1);
    // Separate parameters are joined with AND. The OR group holds for both posts, since neither id
    // is null, and the highlight filter then cuts them to one.
    EXPECT_EQ(rowsFor({{"or", R"x((highlight.eq."a",id.not.is.null))x"}, {"highlight", "eq.plain"}}), 1);
    // Overlap needs one shared element. {y,w} shares y with the first post's {x,y} and nothing
    // with {z}, so one row matches; the empty array in the next check overlaps nothing.
    EXPECT_EQ(rowsFor({{"topics", R"(ov.{"y","w"})"}}), 1);
    EXPECT_EQ(rowsFor({{"topics", "ov.{}"}}), 0);

    // Embeds counts in place of rows, once under the table's own name and once under the alias n.
    // The part after "!" names the foreign key to join by. Each count comes back as an array
    // holding one object.
    const BackendAnswer counted = send(
        "GET",
        restPath("community_posts",
                 {{"select",
                   "id,community_likes(count),n:community_comments!community_comments_post_id_fkey(count)"},
                  {"id", "eq.10000000-0000-4000-8000-000000000001"}}),
        ada());
    ASSERT_EQ(counted.status, 200) << counted.body.toStdString();
    const QJsonObject row = counted.rows().first().toObject();
    EXPECT_EQ(row.value("community_likes").toArray(), (QJsonArray{QJsonObject{{"count", 1}}}));
    EXPECT_EQ(row.value("n").toArray(), (QJsonArray{QJsonObject{{"count", 1}}}));

    // Each entry fails at a different step: a relationship that does not exist (PGRST200), then a
    // missing operand, a group without brackets and an array without braces, which the query
    // parser refuses (PGRST100). The last has its braces but an unclosed quote, and is answered
    // with PostgreSQL's code 22P02 for malformed input.
    const QList<std::pair<std::string, const char*>> refused{
        {restPath("community_posts", {{"select", "id,community_comments!no_such_key(count)"}}), "PGRST200"},
        {restPath("community_posts", {{"or", "(highlight.eq)"}}), "PGRST100"},
        {restPath("community_posts", {{"or", "highlight.eq.x"}}), "PGRST100"},
        {restPath("community_posts", {{"topics", "ov.x"}}), "PGRST100"},
        {restPath("community_posts", {{"topics", R"(ov.{"a})"}}), "22P02"},
    };
    for (const auto& [path, code] : refused) {
        SCOPED_TRACE(path);
        const BackendAnswer answer = send("GET", path, ada());
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.object().value("code").toString(), QLatin1String(code)) << answer.body.toStdString();
    }

    // A HEAD request gives the count without the rows. As none are sent, the range part is "*" and
    // only the total after the slash has meaning.
    const BackendAnswer head = send("HEAD", restPath("community_posts", {{"highlight", "eq.plain"}}), ada(),
                                    {}, {{"Prefer", "count=exact"}});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Range"), QStringLiteral("*/1"));
    EXPECT_TRUE(head.body.isEmpty());
    // Ben counts both of Ada's posts here, unlike her chats: they were seeded as published with
    // the privacy level "world".
    EXPECT_EQ(send("HEAD", restPath("community_posts"), ben(), {}, {{"Prefer", "count=exact"}})
                  .header("Content-Range"),
              QStringLiteral("*/2"));
}

TEST_F(LocalBackendRestTest, ValuesKeepTheirTypes) {
    const BackendAnswer stored = post(restPath("chat_sessions"), ada(),
                                      QJsonObject{{"id", kAdaSession},
                                                  {"user_id", adaId},
                                                  {"created_at", "2026-01-02T03:04:05"},
                                                  {"metadata", QJsonObject{{"message_count", 3}}}});
    ASSERT_EQ(stored.status, 201) << stored.body.toStdString();
    const QJsonObject row = stored.rows().first().toObject();
    // The time was sent without a zone and is read as UTC, which the reply spells out as +00:00.
    EXPECT_EQ(row.value("created_at").toString(), QStringLiteral("2026-01-02T03:04:05+00:00"));
    EXPECT_EQ(row.value("metadata").toObject().value("message_count").toInt(), 3);
    // The message_count inside metadata is only part of a JSON value and leaves the column of the
    // same name at 0.
    EXPECT_EQ(row.value("message_count").toInt(), 0);
    // The fallback is true on purpose: if the field were missing or not a boolean, toBool() would
    // return true and the check would fail.
    EXPECT_FALSE(row.value("is_favorite").toBool(true));

    // A fraction for an integer column is refused, not rounded to 2 or 3.
    const BackendAnswer fractional = send("PATCH", restPath("chat_sessions", {{"id", "eq." + kAdaSession}}),
                                          ada(), compactBackendJson(QJsonObject{{"message_count", 2.5}}));
    EXPECT_EQ(fractional.status, 400);
    EXPECT_EQ(fractional.object().value("code").toString(), QStringLiteral("22P02"));
    // The whole text after "eq." is handled as a value to compare with a uuid column. It is not a
    // valid uuid, so the answer is the same 22P02 as for other malformed input.
    const BackendAnswer badUuid =
        send("GET", restPath("chat_messages", {{"id", "eq.'; drop table x; --"}}), ada());
    EXPECT_EQ(badUuid.status, 400);
    EXPECT_EQ(badUuid.object().value("code").toString(), QStringLiteral("22P02"));
}

TEST_F(LocalBackendRestTest, FaultsFailThenWorkAndStoreThenDrop) {
    // A fault is used up by matching requests. With times = 2 the first two reads get 503, and the
    // third reaches the real handler without the fault being removed.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
                     {.status = 503, .times = 2});
    EXPECT_EQ(send("GET", restPath("chat_sessions"), ada()).status, 503);
    EXPECT_EQ(send("GET", restPath("chat_sessions"), ada()).status, 503);
    EXPECT_EQ(send("GET", restPath("chat_sessions"), ada()).status, 200);

    // The hard case for a client that retries: the row is saved, but the connection ends before
    // the reply. The client sees status 0, while the SQL check finds the session in the table.
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/chat_sessions"),
                     {.storeThenDrop = true, .times = 1});
    const BackendAnswer dropped =
        post(restPath("chat_sessions"), ada(), QJsonObject{{"id", kAdaSession}, {"user_id", adaId}});
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(backend.selectRows(QStringLiteral("select id from chat_sessions")).size(), 1);

    // The path is matched by its beginning, since "/rest/v1/" catches a request for prompts. The
    // fault works once, so the next identical request is answered.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/"),
                     {.dropConnection = true, .times = 1});
    EXPECT_EQ(send("GET", restPath("prompts"), anon()).status, 0);
    EXPECT_EQ(send("GET", restPath("prompts"), anon()).status, 200);
    // The log holds faulted and dropped requests too: three reads, one insert and two prompt reads
    // make six. The direct SQL query is not among them.
    EXPECT_EQ(backend.requests().size(), 6);
}

// Storage ------------------------------------------------------------------------------------------------

class LocalBackendStorageTest : public LocalBackendTest {};

TEST_F(LocalBackendStorageTest, ObjectRoundTripAndRefusals) {
    // Packs the blank and much of the permitted punctuation into one name, so that a mistake in
    // encoding or decoding shows up as a different Key in the reply.
    const QString name = adaId + QStringLiteral("/msg 1/1700000000000_(v2) a&b=c;d+e,f!g'h@i$j*k?l:m.png");
    // The length is passed because the data contains a zero byte; without it QByteArray would stop
    // there and hold 8 bytes, not 10. The round trip thus also proves that binary content is not
    // cut off.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\x01", 10);
    // With x-upsert false a second upload to the same name is a conflict. The duplicate check
    // below depends on it.
    const httplib::Headers upload{{"cache-control", "max-age=3600"}, {"x-upsert", "false"}};

    const BackendAnswer stored =
        send("POST", objectPath("chat-attachments", name), ada(), bytes, upload, "image/png");
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(stored.object().value("Key").toString(), QStringLiteral("chat-attachments/") + name);

    const BackendAnswer fetched = send("GET", objectPath("chat-attachments", name, "authenticated"), ada());
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, bytes);
    EXPECT_EQ(fetched.header("Content-Type"), QStringLiteral("image/png"));

    const BackendAnswer duplicate =
        send("POST", objectPath("chat-attachments", name), ada(), bytes, upload, "image/png");
    // As hosted: refusals come as HTTP 400 with the status they stand for in the body.
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(duplicate.object().value("statusCode").toString(), QStringLiteral("409"));
    EXPECT_EQ(duplicate.object().value("error").toString(), QStringLiteral("Duplicate"));
    const BackendAnswer foreign =
        send("POST", objectPath("chat-attachments", adaId + QStringLiteral("/x.png")), ben(), bytes, upload,
             "image/png");
    EXPECT_EQ(foreign.status, 400);
    EXPECT_EQ(foreign.object().value("statusCode").toString(), QStringLiteral("403"));
    EXPECT_EQ(foreign.object().value("message").toString(),
              QStringLiteral("new row violates row-level security policy"));
    const BackendAnswer anonymous =
        send("POST", objectPath("chat-attachments", adaId + QStringLiteral("/y.png")), anon(), bytes, upload,
             "image/png");
    EXPECT_EQ(anonymous.status, 400);
    EXPECT_EQ(anonymous.object().value("statusCode").toString(), QStringLiteral("403"));

    const QString thumbnail = adaId + QStringLiteral("/thumbnails/t.png");
    EXPECT_EQ(
        send("POST", objectPath("chat-thumbnails", thumbnail), ada(), bytes, upload, "image/png").status,
        200);
    // The object exists, but its bucket is not public. The answer is a 404 in the body, the same
    // as for a bucket that is not there, so it does not confirm that the thumbnail exists.
    const BackendAnswer notPublic =
        send("GET", objectPath("chat-thumbnails", thumbnail, "public"), {{}, false});
    EXPECT_EQ(notPublic.status, 400);
    EXPECT_EQ(notPublic.object().value("statusCode").toString(), QStringLiteral("404"));

    const QByteArray prefixes = compactBackendJson(QJsonObject{{"prefixes", QJsonArray{name}}});
    // Ben's removal raises no error; it reports an empty list because the object is hidden from
    // him. Ada's identical request then removes it, which proves that his left it in place.
    EXPECT_TRUE(send("DELETE", "/storage/v1/object/chat-attachments", ben(), prefixes).rows().isEmpty());
    const BackendAnswer removed = send("DELETE", "/storage/v1/object/chat-attachments", ada(), prefixes);
    ASSERT_EQ(removed.rows().size(), 1) << removed.body.toStdString();
    EXPECT_EQ(removed.rows().first().toObject().value("name").toString(), name);
    EXPECT_EQ(send("GET", objectPath("chat-attachments", name, "authenticated"), ada()).status, 400);
}

// Who reads a chat attachment of Ada's, and how. The hosted storage answers a public read of a private
// bucket as it answers one of a bucket that does not exist, and an object the row rules hide as a missing
// one.
struct PrivateReadCase {
    const char* name;
    const char* access;
    // Null stands for nobody signed in. Otherwise the function is called on the test's own
    // fixture, since tokens do not exist yet when the parameter table is built.
    BackendBearer (LocalBackendTest::*bearer)() const;
    // Overrides what the bearer function chose, so that one table can also describe a plain visit
    // with no key.
    bool withApiKey;
    int status;
    // The body's "statusCode", "error" and "message"; the stored bytes are expected when empty.
    const char* statusCode;
    const char* error;
    const char* message;
};

// Each case runs as a test of its own with a new backend, which is why the body uploads the object
// every time.
class PrivateBucketRead : public LocalBackendStorageTest,
                          public ::testing::WithParamInterface<PrivateReadCase> {};

TEST_P(PrivateBucketRead, ServesTheOwnerAloneAndRefusesThePublicAddress) {
    const PrivateReadCase& row = GetParam();
    const QString name = adaId + QStringLiteral("/msg-1/1700000000000_notes.pdf");
    ASSERT_EQ(send("POST", objectPath("chat-attachments", name), ada(), "%PDF-1.7", {{"x-upsert", "false"}},
                   "application/pdf")
                  .status,
              200);
    BackendBearer bearer = row.bearer ? (this->*row.bearer)() : BackendBearer{};
    // Set after the bearer is made, because both ada() and the default bearer start with the key
    // switched on.
    bearer.withApiKey = row.withApiKey;

    const BackendAnswer answer = send("GET", objectPath("chat-attachments", name, row.access), bearer);

    EXPECT_EQ(answer.status, row.status) << answer.body.toStdString();
    // No status code in the row marks the one case that may read the object. It checks the bytes
    // and the content type, and returns before the error comparison.
    if (row.statusCode == nullptr) {
        EXPECT_EQ(answer.body, "%PDF-1.7");
        EXPECT_EQ(answer.header("Content-Type"), QStringLiteral("application/pdf"));
        return;
    }
    // Compares the complete object, so an extra field in the refusal fails the case as well as a
    // wrong one.
    EXPECT_EQ(answer.object(),
              (QJsonObject{{"statusCode", row.statusCode}, {"error", row.error}, {"message", row.message}}))
        << answer.body.toStdString();
}

// The function at the end turns each row's name into part of the test name. Googletest wants these
// unique and made of letters, digits and underscores, so a new row must follow that form.
INSTANTIATE_TEST_SUITE_P(
    LocalBackendStorage, PrivateBucketRead,
    ::testing::Values(PrivateReadCase{"anonymous_at_the_public_address", "public", nullptr, false, 400, "404",
                                      "not_found", "Bucket not found"},
                      PrivateReadCase{"owner_at_the_public_address", "public", &LocalBackendTest::ada, true,
                                      400, "404", "not_found", "Bucket not found"},
                      PrivateReadCase{"owner_with_the_session", "authenticated", &LocalBackendTest::ada, true,
                                      200, nullptr, nullptr, nullptr},
                      PrivateReadCase{"another_user_with_the_session", "authenticated",
                                      &LocalBackendTest::ben, true, 400, "404", "not_found",
                                      "Object not found"},
                      PrivateReadCase{"anon_key_with_the_session_address", "authenticated",
                                      &LocalBackendTest::anon, true, 400, "404", "not_found",
                                      "Object not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalBackendStorageTest, ASignedLinkServesItsOneObjectUntilItExpires) {
    const QString name = adaId + QStringLiteral("/msg-1/1700000000000_photo.png");
    const QString other = adaId + QStringLiteral("/msg-1/1700000000001_other.png");
    // Two objects with different contents, so that a token made for the first can be tried on the
    // second and a mix-up would show in the bytes.
    for (const QString& stored : {name, other}) {
        ASSERT_EQ(send("POST", objectPath("chat-attachments", stored), ada(), "PNG " + stored.toUtf8(),
                       {{"x-upsert", "false"}}, "image/png")
                      .status,
                  200);
    }
    const QByteArray expiresIn = compactBackendJson(QJsonObject{{"expiresIn", 60}});

    // Only someone who may read the object can have a link made for it. Ben is told it is missing,
    // not that he lacks the right.
    const BackendAnswer refused =
        send("POST", objectPath("chat-attachments", name, "sign"), ben(), expiresIn);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.object().value("statusCode").toString(), QStringLiteral("404"));
    const BackendAnswer made = send("POST", objectPath("chat-attachments", name, "sign"), ada(), expiresIn);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const QString link = made.object().value("signedURL").toString();
    ASSERT_TRUE(link.startsWith(QStringLiteral("/object/sign/chat-attachments/") + adaId))
        << link.toStdString();
    // Only the token is taken from the link, and the address is built anew below. That lets the
    // same token be sent with the path of the other object, where it must be refused.
    const QString token = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("token"));

    // Sent with neither key nor bearer: the token in the query is enough by itself.
    const BackendAnswer served = send(
        "GET", objectPath("chat-attachments", name, "sign") + "?token=" + token.toStdString(), {{}, false});
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "PNG " + name.toUtf8());
    const BackendAnswer elsewhere = send(
        "GET", objectPath("chat-attachments", other, "sign") + "?token=" + token.toStdString(), {{}, false});
    EXPECT_EQ(elsewhere.status, 400);
    EXPECT_EQ(elsewhere.object().value("error").toString(), QStringLiteral("InvalidSignature"));

    // The link was made for 60 seconds, so moving the backend's clock by 61 puts it just past its
    // end without the test having to wait.
    backend.advanceClock(std::chrono::seconds(61));
    const BackendAnswer expired = send(
        "GET", objectPath("chat-attachments", name, "sign") + "?token=" + token.toStdString(), {{}, false});
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(expired.object().value("message").toString(), QStringLiteral("jwt expired"));
}

TEST_F(LocalBackendStorageTest, PublicPicturesAreServedToAnyoneAndWrittenByTheirOwnerOnly) {
    const QString name = adaId + QStringLiteral("/profile_photos/profile_photo_1700000000000.jpg");
    EXPECT_EQ(send("POST", objectPath("public-pictures", name), ben(), "JPEG", {{"x-upsert", "false"}},
                   "image/jpeg")
                  .object()
                  .value("statusCode")
                  .toString(),
              QStringLiteral("403"));
    ASSERT_EQ(send("POST", objectPath("public-pictures", name), ada(), "JPEG", {{"x-upsert", "false"}},
                   "image/jpeg")
                  .status,
              200);

    // The same kind of request that the private buckets refuse: no key, no token and the public
    // address. Only the bucket differs.
    const BackendAnswer served = send("GET", objectPath("public-pictures", name, "public"), {{}, false});
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, "JPEG");
}

// The hosted storage takes in a key only ASCII letters and digits, "/", blank and ! - _ . * ' ( ) & $ @ = ;
// : + , ?; anything else is refused with HTTP 400 InvalidKey before a row is written.
TEST_F(LocalBackendStorageTest, RefusesObjectNamesOutsideTheHostedKeyCharacters) {
    const httplib::Headers upload{{"x-upsert", "false"}};
    for (const QString& tail :
         {QStringLiteral("résumé.png"), QStringLiteral("报告.docx"), QStringLiteral("#1.png"),
          QStringLiteral("[draft].png"), QStringLiteral("50%.png"), QStringLiteral("~x.png"),
          QStringLiteral("a\tb.png"), QStringLiteral("\"x\".png")}) {
        SCOPED_TRACE(tail.toStdString());
        const QString name = adaId + u'/' + tail;
        // objectPath() encodes the name, so characters such as "#" and "%" arrive as part of it
        // and are not taken for URL syntax. The refusal repeats the decoded name, which shows that
        // the backend judged the intended text.
        const BackendAnswer refused =
            send("POST", objectPath("chat-attachments", name), ada(), "bytes", upload, "image/png");
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.object().value("statusCode").toString(), QStringLiteral("400"));
        EXPECT_EQ(refused.object().value("error").toString(), QStringLiteral("InvalidKey"));
        EXPECT_EQ(refused.object().value("message").toString(), QStringLiteral("Invalid key: ") + name);
    }
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select name from storage.objects")).isEmpty());
}

// Object names with an empty, "." or ".." segment, as sent raw or percent-encoded; none may reach a row.
TEST_F(LocalBackendStorageTest, RefusesObjectNamesThatStepOutOfTheirFolder) {
    // Built by hand because objectPath() would encode the percent signs again, turning %2e into
    // %252e, and the backend would see a harmless literal name.
    const std::string own = "/storage/v1/object/chat-attachments/" + adaId.toStdString();
    const std::string publicOwn = "/storage/v1/object/public/chat-attachments/" + adaId.toStdString();
    // Overwriting is allowed here, so a refusal cannot be a mere conflict with an object stored by
    // an earlier pass.
    const httplib::Headers upload{{"x-upsert", "true"}};
    for (const std::string tail : {"/../x.png", "/%2e%2e/x.png", "/%2E%2E/x.png", "/./x.png", "/%2e/x.png",
                                   "//x.png", "/a%2f%2fx.png", "/x.png/", "/a/..", "/a/%2e%2e"}) {
        SCOPED_TRACE(tail);
        EXPECT_EQ(send("POST", own + tail, ada(), "bytes", upload, "image/png").status, 400);
        EXPECT_EQ(send("GET", publicOwn + tail, {{}, false}).status, 400);
    }
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select name from storage.objects")).isEmpty());

    // Names to delete travel in the JSON body and not in the path, so this checks that they are
    // held to the same rule there.
    const QByteArray prefixes =
        compactBackendJson(QJsonObject{{"prefixes", QJsonArray{adaId + QStringLiteral("/../x.png")}}});
    EXPECT_EQ(send("DELETE", "/storage/v1/object/chat-attachments", ada(), prefixes).status, 400);
    // A dot inside a segment is an ordinary name.
    EXPECT_EQ(send("POST", own + "/..x.png", ada(), "bytes", upload, "image/png").status, 200);
}

// Auth ---------------------------------------------------------------------------------------------------

class LocalBackendAuthTest : public LocalBackendTest {
protected:
    // Trades an authorisation code for a session. The anon key is enough, as no user is signed in
    // yet, and the verifier proves that the caller is the one who started the sign-in.
    BackendAnswer exchange(const QString& code, const QString& verifier) {
        return post("/auth/v1/token?grant_type=pkce", {backend.anonKey()},
                    QJsonObject{{"auth_code", code}, {"code_verifier", verifier}}, {});
    }
    BackendAnswer refresh(const QString& token) {
        return post("/auth/v1/token?grant_type=refresh_token", {backend.anonKey()},
                    QJsonObject{{"refresh_token", token}}, {});
    }
    // PKCE asks for a verifier of 43 to 128 characters; this one has 50.
    const QString verifier = QStringLiteral("a-verifier-of-enough-length-0123456789-abcdefghijk");
};

TEST_F(LocalBackendAuthTest, BrowserPageSignInRedirectsWithACodeThatExchangesOnce) {
    const QString redirect = QStringLiteral("com.halvora://login-callback?state=s-42");
    // The redirect address has a query of its own, so it must be encoded; otherwise its "?state="
    // would mix with the parameters of this request.
    const std::string authorize =
        "/auth/v1/authorize?provider=google&redirect_to=" + QUrl::toPercentEncoding(redirect).toStdString() +
        "&flow_type=pkce&code_challenge=" + pkceChallengeOf(verifier).toStdString() +
        "&code_challenge_method=s256";
    const BackendAnswer page = send("GET", authorize, {{}, false});
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Ada Lovelace") && page.body.contains("ben@example.test"));
    EXPECT_TRUE(page.body.contains("Continue"));
    // The page carries the id of the pending sign-in in a form field. The value is cut out from
    // the end of this marker to the next quote, so the test depends on the order and quoting of
    // these attributes.
    const QByteArray marker = "name=\"request_id\" value=\"";
    const qsizetype start = page.body.indexOf(marker) + marker.size();
    const QByteArray requestId = page.body.mid(start, page.body.indexOf('"', start) - start);

    // Does what the page's form would do when a user is picked: a form-encoded POST, without a
    // key, that names the pending request and the chosen account.
    const BackendAnswer chosen = send("POST", "/auth/v1/authorize/continue", {{}, false},
                                      "request_id=" + requestId + "&user_id=" + adaId.toLatin1(), {},
                                      "application/x-www-form-urlencoded");
    // The client does not follow redirects by itself, so the 302 can be examined. It must not try
    // to: the target has the app's own URL scheme.
    ASSERT_EQ(chosen.status, 302) << chosen.body.toStdString();
    const QUrl location(chosen.header("Location"));
    EXPECT_EQ(location.scheme() + "://" + location.host(), QStringLiteral("com.halvora://login-callback"));
    const QUrlQuery query(location);
    // The state given in the redirect address must survive next to the added code, since the app
    // uses it to match the reply to its own request.
    EXPECT_EQ(query.queryItemValue("state"), QStringLiteral("s-42"));
    const QString code = query.queryItemValue("code");
    ASSERT_FALSE(code.isEmpty());

    const BackendAnswer session = exchange(code, verifier);
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    EXPECT_EQ(session.object().value("token_type").toString(), QStringLiteral("bearer"));
    EXPECT_EQ(session.object().value("user").toObject().value("email").toString(),
              QStringLiteral("ada@example.test"));
    EXPECT_TRUE(session.object().value("user").toObject().value("last_sign_in_at").toString().endsWith(u'Z'));
    // The code was used up by the first exchange. The same code and verifier are now unknown, the
    // answer a code that never existed gets.
    EXPECT_EQ(exchange(code, verifier).object().value("error_code").toString(),
              QStringLiteral("flow_state_not_found"));

    const BackendAnswer signedIn =
        send("GET", restPath("chat_sessions"), {session.object().value("access_token").toString()});
    EXPECT_EQ(signedIn.status, 200);
}

TEST_F(LocalBackendAuthTest, ExchangeChecksTheVerifierAndRefusesUnknownCodes) {
    // Makes a code directly, bound to the challenge, so the exchange can be tested without going
    // through the browser page.
    const QString code = backend.makeAuthCode(adaId, pkceChallengeOf(verifier));
    const BackendAnswer wrong = exchange(code, verifier + "x");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.object().value("error_code").toString(), QStringLiteral("bad_code_verifier"));
    EXPECT_EQ(exchange(QStringLiteral("no-such-code"), verifier).object().value("error_code").toString(),
              QStringLiteral("flow_state_not_found"));
    EXPECT_EQ(send("POST", "/auth/v1/token?grant_type=pkce", {{}, false}, "{}").status, 401);
}

TEST_F(LocalBackendAuthTest, RefreshRotatesAndLogoutRevokes) {
    const QJsonObject first =
        exchange(backend.makeAuthCode(benId, pkceChallengeOf(verifier)), verifier).object();
    const QString firstRefresh = first.value("refresh_token").toString();
    const BackendAnswer rotated = refresh(firstRefresh);
    ASSERT_EQ(rotated.status, 200);
    const QString secondRefresh = rotated.object().value("refresh_token").toString();
    EXPECT_NE(secondRefresh, firstRefresh);
    // Refreshing hands out a new refresh token and retires the one used. A client that fails to
    // store the new one cannot go on with the old.
    const BackendAnswer old = refresh(firstRefresh);
    EXPECT_EQ(old.status, 400);
    EXPECT_EQ(old.object().value("error_code").toString(), QStringLiteral("refresh_token_not_found"));

    const QString access = rotated.object().value("access_token").toString();
    // Signing out uses the access token as bearer, yet it is the refresh token that must stop
    // working, or the session could be renewed after the logout.
    EXPECT_EQ(send("POST", "/auth/v1/logout?scope=global", {access}).status, 204);
    EXPECT_EQ(refresh(secondRefresh).status, 400);
}

TEST_F(LocalBackendAuthTest, ExpiredOrForgedTokensAreRefused) {
    // The clock and the lifetime are set before the token is minted, because its expiry is worked
    // out from both. At 60 seconds' lifetime, the 61-second step below is enough to expire it.
    backend.setNow(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    backend.setAccessTokenLifetime(std::chrono::seconds(60));
    const QString token = backend.mintAccessToken(adaId);
    EXPECT_EQ(send("GET", restPath("chat_sessions"), {token}).status, 200);
    backend.advanceClock(std::chrono::seconds(61));

    const BackendAnswer expired = send("GET", restPath("chat_sessions"), {token});
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.object().value("code").toString(), QStringLiteral("PGRST301"));
    EXPECT_EQ(expired.object().value("message").toString(), QStringLiteral("JWT expired"));
    EXPECT_EQ(send("GET", "/auth/v1/user", {token}).object().value("error_code").toString(),
              QStringLiteral("bad_jwt"));

    // Starts from a newly minted token so that expiry cannot be the reason for the refusal. The
    // last but one character is changed because the final base64 character may carry bits that
    // decoding drops, and changing it could leave the signature the same.
    QString forged = backend.mintAccessToken(adaId);
    forged[forged.size() - 2] = forged.at(forged.size() - 2) == u'A' ? u'B' : u'A';
    EXPECT_EQ(send("GET", restPath("chat_sessions"), {forged}).object().value("message").toString(),
              QStringLiteral("JWT invalid"));
    // A token alone is not enough: the request also needs the apikey header.
    EXPECT_EQ(send("GET", restPath("chat_sessions"), {adaToken, false}).status, 401);
}

TEST_F(LocalBackendAuthTest, UserMetadataMerges) {
    // Sends only bio. The full_name from before must still be there, so the update adds to the
    // stored metadata and does not replace it; the second read shows that the change was kept and
    // not just echoed.
    const BackendAnswer updated =
        send("PUT", "/auth/v1/user", ada(),
             compactBackendJson(QJsonObject{{"data", QJsonObject{{"bio", "Maths"}}}}));
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    const QJsonObject metadata = updated.object().value("user_metadata").toObject();
    EXPECT_EQ(metadata.value("bio").toString(), QStringLiteral("Maths"));
    EXPECT_EQ(metadata.value("full_name").toString(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(send("GET", "/auth/v1/user", ada())
                  .object()
                  .value("user_metadata")
                  .toObject()
                  .value("bio")
                  .toString(),
              QStringLiteral("Maths"));
}

TEST_F(LocalBackendAuthTest, DeleteAccountRemovesTheCallerOnly) {
    insertSession(ada(), kAdaSession, adaId);
    insertSession(ben(), QStringLiteral("chat-of-ben"), benId);
    EXPECT_EQ(send("POST", "/functions/v1/delete-account", anon()).status, 401);

    // A scripted reply takes the place of the real work. The caller gets the 500 and both accounts
    // are still in the table.
    backend.setDeleteAccountReply(ScriptedReply::json(QJsonObject{{"error", "try later"}}, 500));
    const BackendAnswer scripted = send("POST", "/functions/v1/delete-account", ada());
    EXPECT_EQ(scripted.status, 500);
    EXPECT_EQ(scripted.object().value("error").toString(), QStringLiteral("try later"));
    EXPECT_EQ(backend.selectRows(QStringLiteral("select id from auth.users")).size(), 2);

    // Clearing the script brings the built-in behaviour back, and the next call really deletes.
    // Ada's session goes with her account, while Ben and his chat remain.
    backend.setDeleteAccountReply(std::nullopt);
    EXPECT_EQ(send("POST", "/functions/v1/delete-account", ada()).status, 200);
    const QJsonArray users = backend.selectRows(QStringLiteral("select id::text from auth.users"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().toObject().value("id").toString(), benId);
    const QJsonArray sessions = backend.selectRows(QStringLiteral("select id from chat_sessions"));
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().toObject().value("id").toString(), QStringLiteral("chat-of-ben"));
}

TEST_F(LocalBackendAuthTest, FileConverterAnswersWhatTheTestScripted) {
    EXPECT_EQ(send("POST", "/functions/v1/file-converter", anon()).status, 401);
    // Has a valid user token but sends no apikey header, so the refusal can only be due to the
    // missing key.
    const BackendBearer adaWithoutKey{adaToken, false};
    EXPECT_EQ(send("POST", "/functions/v1/file-converter", adaWithoutKey).status, 401);
    // Passed as an ordinary header together with a bearer that adds no key, so that the wrong
    // value is the only apikey in the request.
    httplib::Headers wrongKey{{"apikey", "not-the-anon-key"}};
    EXPECT_EQ(send("POST", "/functions/v1/delete-account", adaWithoutKey, {}, wrongKey).status, 401);

    // With nothing scripted the converter answers 501, so a test that forgot to set a reply gets a
    // clear message and not an invented conversion.
    const BackendAnswer unscripted = send("POST", "/functions/v1/file-converter", ada());
    EXPECT_EQ(unscripted.status, 501);
    EXPECT_EQ(unscripted.object().value("error").toString(), QStringLiteral("No conversion is scripted"));

    backend.setFileConverterReply(ScriptedReply::json(QJsonObject{{"content", "# Title"}}));
    const BackendAnswer scripted = send("POST", "/functions/v1/file-converter", ada());
    EXPECT_EQ(scripted.status, 200);
    EXPECT_EQ(scripted.object().value("content").toString(), QStringLiteral("# Title"));
    // Both accounts are still there, which shows that the delete-account call with the wrong key
    // was turned away before it removed anything.
    EXPECT_EQ(backend.selectRows(QStringLiteral("select id from auth.users")).size(), 2);
}

}  // namespace
