/*
 * Runs BackendClient against a local HTTP server that plays the REST, auth, storage and function
 * services, and checks both the requests it sends and how it reads the answers. A test scripts a
 * route, waits for a call with awaitTask() and compares its result with server.lastRequest(). The
 * client holds the session: sign-in, refresh and sign-out change it, later requests take their
 * bearer token from it, and listeners learn of changes through queued events, so settleEvents()
 * must run before those are counted. Failures come back as a BackendError, whose kind tells which
 * service or condition caused them.
 */
#include "platform/backend/backend_client.h"

#include "platform/backend/pkce.h"
#include "platform/http/http_client.h"
#include "platform/http/http_test_support.h"
#include "platform/http/logging_interceptor.h"
#include "support/await_task.h"
#include "support/local_http_server.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The same value is expected as the apikey header, as the bearer token while there is no session,
// and nowhere in the log lines.
const QString kTestAnonKey = QStringLiteral("anon-key-for-tests");

QJsonObject userJson(const QString& id) {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), id + QStringLiteral("@example.test")},
        {QStringLiteral("app_metadata"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")}}},
        {QStringLiteral("user_metadata"), QJsonObject{{QStringLiteral("full_name"), QStringLiteral("Ada")}}},
        {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05Z")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-01-02T03:04:05Z")},
        {QStringLiteral("last_sign_in_at"), QStringLiteral("2026-01-02T03:04:05Z")}};
}

// The tokens are parameters so that a test can tell from a later request which session the client
// was using. The user is "user-a" in each of them.
QJsonObject sessionJson(const QString& accessToken, const QString& refreshToken) {
    return {{QStringLiteral("access_token"), accessToken},
            {QStringLiteral("token_type"), QStringLiteral("bearer")},
            {QStringLiteral("expires_in"), 3600},
            {QStringLiteral("expires_at"), 1'900'000'000},
            {QStringLiteral("refresh_token"), refreshToken},
            {QStringLiteral("user"), userJson(QStringLiteral("user-a"))}};
}

// The result of fromJson is dereferenced without a check, so sessionJson() must keep whatever
// fromJson needs to build a session. The refresh token is "refresh-1" whichever access token is
// given.
BackendSession sessionWithToken(const QString& accessToken) {
    return *BackendSession::fromJson(sessionJson(accessToken, QStringLiteral("refresh-1")), 0);
}

class BackendClientTest : public ::testing::Test {
protected:
    BackendConfig configAt(const LocalHttpServer& at) const { return {at.baseUrl(), kTestAnonKey}; }

    // The server must be declared before the client, whose initializer reads the server's address.
    // In this order the server also outlives the client.
    LocalHttpServer server;
    BackendClient client{configAt(server)};
};

// The query string each builder call sends, as the server decoded it.
struct QueryCase {
    const char* name;
    std::function<void(BackendQuery&)> build;
    // The whole map is compared, so a parameter the builder adds without being asked fails the
    // case as much as a missing one.
    QMap<QString, QString> expected;
};

class BackendQueryStringTest : public BackendClientTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(BackendQueryStringTest, SendsTheFiltersAsTheRestServiceReadsThem) {
    // The empty array is a valid answer to a read, so execute() succeeds and the test can look at
    // the request alone.
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_messages"),
              ScriptedReply::json(QJsonArray{}));
    BackendQuery query = client.from(QStringLiteral("chat_messages"));
    GetParam().build(query);

    const BackendResult<QJsonArray> rows = awaitTask(query.execute());

    ASSERT_TRUE(rows.isOk()) << rows.error().toString().toStdString();
    EXPECT_EQ(server.lastRequest().query, GetParam().expected);
}

// The rows pin the text form of each filter. range() counts both ends, so range(20, 29) becomes
// offset 20 and limit 29 - 20 + 1 = 10. An ilike pattern goes out as given, with its % and _ still
// working as wildcards.
INSTANTIATE_TEST_SUITE_P(
    Queries, BackendQueryStringTest,
    ::testing::Values(
        QueryCase{"select_without_whitespace_with_embedding",
                  [](BackendQuery& q) {
                      // Blanks and line breaks are dropped outside quotes, while the next case
                      // keeps the blank in "my col", where it is part of the column's name. The
                      // part after the colon embeds rows of chat_attachments under the name
                      // attachments.
                      q.select(QStringLiteral(" id, content ,\n attachments : chat_attachments ( * ) "));
                  },
                  {{QStringLiteral("select"), QStringLiteral("id,content,attachments:chat_attachments(*)")}}},
        QueryCase{"select_keeps_blanks_inside_quotes",
                  [](BackendQuery& q) { q.select(QStringLiteral("\"my col\", id")); },
                  {{QStringLiteral("select"), QStringLiteral("\"my col\",id")}}},
        QueryCase{"eq_text_with_reserved_and_non_ascii_letters",
                  [](BackendQuery& q) {
                      // The characters &, =, # and + have a meaning of their own in a query
                      // string. The value comes back whole only if they are percent-encoded; a
                      // bare & would start a new parameter and a bare # would end the query. A
                      // plain eq value takes no quotes, even with a comma or parentheses in it.
                      q.eq(QStringLiteral("content"), QStringLiteral("Grüße, (a&b=c) #1 + 2 日本"));
                  },
                  {{QStringLiteral("content"), QStringLiteral("eq.Grüße, (a&b=c) #1 + 2 日本")}}},
        QueryCase{"eq_boolean_and_number",
                  [](BackendQuery& q) {
                      // The builder calls return the query, so filters can be chained, and each
                      // one becomes a parameter of its own.
                      q.eq(QStringLiteral("for_devs"), false).eq(QStringLiteral("message_count"), 3);
                  },
                  {{QStringLiteral("for_devs"), QStringLiteral("eq.false")},
                   {QStringLiteral("message_count"), QStringLiteral("eq.3")}}},
        QueryCase{"in_plain_items",
                  [](BackendQuery& q) {
                      q.in(QStringLiteral("message_id"), {QStringLiteral("m-1"), QStringLiteral("m-2")});
                  },
                  {{QStringLiteral("message_id"), QStringLiteral("in.(m-1,m-2)")}}},
        QueryCase{
            "in_items_quoted_where_they_hold_syntax",
            [](BackendQuery& q) {
                // In a list, commas and parentheses are syntax, so an item holding them is quoted,
                // as are items with quotes, backslashes or blanks and the word null. Inside the
                // quotes a backslash goes before each quote and backslash: say "hi" becomes "say
                // \"hi\"". A letter outside ASCII is no reason to quote, so ü stays bare.
                q.in(QStringLiteral("id"),
                     {QStringLiteral("a,b"), QStringLiteral("(x)"), QStringLiteral("say \"hi\""),
                      QStringLiteral("back\\slash"), QStringLiteral("null"), QStringLiteral("two words"),
                      QStringLiteral("ü")});
            },
            {{QStringLiteral("id"),
              QStringLiteral(R"x(in.("a,b","(x)","say \"hi\"","back\\slash","null","two words",ü))x")}}},
        QueryCase{
            "is_null_and_not_null",
            [](BackendQuery& q) { q.isNull(QStringLiteral("model_id")).notNull(QStringLiteral("content")); },
            {{QStringLiteral("model_id"), QStringLiteral("is.null")},
             {QStringLiteral("content"), QStringLiteral("not.is.null")}}},
        QueryCase{
            "order_descending_nulls_last_and_range",
            [](BackendQuery& q) { q.orderDescendingNullsLast(QStringLiteral("created_at")).range(20, 29); },
            {{QStringLiteral("order"), QStringLiteral("created_at.desc.nullslast")},
             {QStringLiteral("offset"), QStringLiteral("20")},
             {QStringLiteral("limit"), QStringLiteral("10")}}},
        QueryCase{
            "limit", [](BackendQuery& q) { q.limit(5); }, {{QStringLiteral("limit"), QStringLiteral("5")}}},
        QueryCase{"ilike_pattern_as_given",
                  [](BackendQuery& q) { q.ilike(QStringLiteral("content"), QStringLiteral("%a_b%")); },
                  {{QStringLiteral("content"), QStringLiteral("ilike.%a_b%")}}},
        QueryCase{"either_or_values_always_quoted",
                  [](BackendQuery& q) {
                      // Inside "or", commas, dots and parentheses separate the conditions and
                      // their parts, so values are quoted even when they are as plain as x. The
                      // backslash before the last % is doubled, so that one backslash is left once
                      // the service has removed the quoting. The second condition is built
                      // directly from column, operator and value.
                      q.anyOf({BackendCondition::ilike(QStringLiteral("highlight"),
                                                       QStringLiteral(R"(%a,b.(c) "d"\%)")),
                               {QStringLiteral("userPrompt"), QStringLiteral("eq"), QStringLiteral("x")}});
                  },
                  {{QStringLiteral("or"),
                    QStringLiteral(R"x((highlight.ilike."%a,b.(c) \"d\"\\%",userPrompt.eq."x"))x")}}},
        QueryCase{"overlaps_as_a_quoted_array_literal",
                  [](BackendQuery& q) {
                      // The elements stand in braces, the form of a PostgreSQL array literal.
                      // Quotes keep the comma and the brace of a,b} inside one element, where they
                      // would otherwise split it or end the array.
                      q.overlaps(QStringLiteral("topics"), {QStringLiteral("Sci-Fi"), QStringLiteral("a,b}"),
                                                            QStringLiteral("say \"hi\"")});
                  },
                  {{QStringLiteral("topics"), QStringLiteral(R"x(ov.{"Sci-Fi","a,b}","say \"hi\""})x")}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One query object is run before and after setSession(). The second run carries the new token, so
// credentials are read when the query runs and not when from() builds it. The apikey header keeps
// the anon key in both runs; only the bearer token changes.
TEST_F(BackendClientTest, SendsTheAnonKeyAsBearerUntilASessionIsSet) {
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/prompts"), ScriptedReply::json(QJsonArray{}));
    BackendQuery query = client.from(QStringLiteral("prompts"));

    ASSERT_TRUE(awaitTask(query.execute()).isOk());
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("apikey")), kTestAnonKey);
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + kTestAnonKey);

    client.setSession(sessionWithToken(QStringLiteral("access-1")));
    ASSERT_TRUE(awaitTask(query.execute()).isOk());
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("apikey")), kTestAnonKey);
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer access-1"));
}

TEST_F(BackendClientTest, SendsNoCredentialToAnotherOrigin) {
    // A second server has a port of its own, and a different port already makes a different
    // origin.
    LocalHttpServer elsewhere;
    elsewhere.on(QStringLiteral("GET"), QStringLiteral("/landing"), ScriptedReply::json(QJsonArray{}));
    // Status 307 keeps the method, so the redirected request is again a GET and reaches the
    // landing route. The query succeeds, which shows that the redirect is followed and that only
    // the two credential headers are left behind.
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/prompts"),
              ScriptedReply::redirect(elsewhere.baseUrl().toString() + QStringLiteral("/landing"), 307));
    client.setSession(sessionWithToken(QStringLiteral("access-1")));
    BackendQuery query = client.from(QStringLiteral("prompts"));

    ASSERT_TRUE(awaitTask(query.execute()).isOk());

    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_FALSE(elsewhere.lastRequest().headers.contains(QStringLiteral("apikey")));
    EXPECT_FALSE(elsewhere.lastRequest().headers.contains(QStringLiteral("authorization")));
}

// A failed call as each service answers it, and the BackendError it becomes.
struct ErrorCase {
    const char* name;
    QString method;
    QString path;
    ScriptedReply reply;
    // The call takes the client as a parameter because the table is built before a fixture, and
    // with it a client, exists.
    std::function<BackendError(BackendClient&)> call;
    BackendError expected;
};

class BackendErrorMappingTest : public BackendClientTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BackendErrorMappingTest, ReadsTheRefusalOfEachService) {
    // Method and path must be those the call really uses, or the scripted refusal is not what
    // comes back. The cases thereby check the address of each service too.
    server.on(GetParam().method, GetParam().path, GetParam().reply);
    client.setSession(sessionWithToken(QStringLiteral("access-1")));

    const BackendError error = GetParam().call(client);

    EXPECT_EQ(error.kind, GetParam().expected.kind) << error.toString().toStdString();
    EXPECT_EQ(error.httpStatus, GetParam().expected.httpStatus);
    EXPECT_EQ(error.code, GetParam().expected.code);
    // An empty expected message means that the wording is left open, as in the time-out case,
    // where the text does not come from a service.
    if (!GetParam().expected.message.isEmpty()) {
        EXPECT_EQ(error.message, GetParam().expected.message);
    }
    EXPECT_EQ(error.details, GetParam().expected.details);
}

// These helpers read error() without asking isOk(), so they suit only calls whose scripted answer
// is a failure.
BackendError exchangeError(BackendClient& client) {
    return awaitTask(client.exchangeCodeForSession(QStringLiteral("code-1"), QStringLiteral("verifier-1")))
        .error();
}

BackendError singleError(BackendClient& client) {
    BackendQuery query = client.from(QStringLiteral("chat_sessions"));
    query.select().eq(QStringLiteral("id"), QStringLiteral("s-1"));
    return awaitTask(query.single()).error();
}

BackendError insertError(BackendClient& client) {
    BackendQuery query = client.from(QStringLiteral("chat_sessions"));
    query.insert(QJsonObject{{QStringLiteral("id"), QStringLiteral("s-1")}});
    return awaitTask(query.execute()).error();
}

// The eq filter limits the update to one row. PATCH is the verb the matching case scripts for
// update().
BackendError updateError(BackendClient& client) {
    BackendQuery query = client.from(QStringLiteral("chat_sessions"));
    query.update(QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}})
        .eq(QStringLiteral("id"), QStringLiteral("s-1"));
    return awaitTask(query.execute()).error();
}

BackendError uploadError(BackendClient& client) {
    return awaitTask(client.uploadObject(QStringLiteral("chat-attachments"), QStringLiteral("user-a/a.txt"),
                                         "hello", QStringLiteral("text/plain")))
        .error();
}

BackendError functionError(BackendClient& client) {
    return awaitTask(client.invokeFunction(QStringLiteral("delete-account"), QJsonValue(), 5s)).error();
}

// The limit of 100 ms is far below the 1500 ms the scripted reply is held back, so the client
// gives up first. functionError() waits up to five seconds and so sees the answer itself.
BackendError slowFunctionError(BackendClient& client) {
    return awaitTask(client.invokeFunction(QStringLiteral("delete-account"), QJsonValue(), 100ms)).error();
}

// Each service puts the same facts under different names. Auth gives the code as error_code and
// the text as msg; REST uses code, message and details, where a null details reads as empty;
// storage gives its code as error; a function gives only a text, as error. The storage cases keep
// 400 as httpStatus, the status really received, although the body names 409 or 403. A time-out
// has no answer, so its status is 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, BackendErrorMappingTest,
    ::testing::Values(
        ErrorCase{
            "auth_400_bad_code_verifier",
            QStringLiteral("POST"),
            QStringLiteral("/auth/v1/token"),
            ScriptedReply::raw(
                400,
                R"({"code":400,"error_code":"bad_code_verifier","msg":"code challenge does not match previously saved code verifier"})"),
            exchangeError,
            {BackendErrorKind::auth,
             400,
             QStringLiteral("bad_code_verifier"),
             QStringLiteral("code challenge does not match previously saved code verifier"),
             {}}},
        ErrorCase{
            "rest_406_single_row",
            QStringLiteral("GET"),
            QStringLiteral("/rest/v1/chat_sessions"),
            ScriptedReply::raw(
                406,
                R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains 0 rows","hint":null})"),
            singleError,
            {BackendErrorKind::database, 406, QStringLiteral("PGRST116"),
             QStringLiteral("JSON object requested, multiple (or no) rows returned"),
             QStringLiteral("The result contains 0 rows")}},
        ErrorCase{
            "rest_409_duplicate_key",
            QStringLiteral("POST"),
            QStringLiteral("/rest/v1/chat_sessions"),
            ScriptedReply::raw(
                409,
                R"({"code":"23505","message":"duplicate key value violates unique constraint \"chat_sessions_pkey\"","details":"Key (id)=(s-1) already exists.","hint":null})"),
            insertError,
            {BackendErrorKind::database, 409, QStringLiteral("23505"),
             QStringLiteral("duplicate key value violates unique constraint \"chat_sessions_pkey\""),
             QStringLiteral("Key (id)=(s-1) already exists.")}},
        ErrorCase{
            "rest_403_row_rules",
            QStringLiteral("PATCH"),
            QStringLiteral("/rest/v1/chat_sessions"),
            ScriptedReply::raw(
                403,
                R"({"code":"42501","message":"new row violates row-level security policy for table \"chat_sessions\"","details":null,"hint":null})"),
            updateError,
            {BackendErrorKind::database,
             403,
             QStringLiteral("42501"),
             QStringLiteral("new row violates row-level security policy for table \"chat_sessions\""),
             {}}},
        // The hosted storage answers its refusals with HTTP 400 and names their status in the body.
        ErrorCase{
            "storage_duplicate",
            QStringLiteral("POST"),
            QStringLiteral("/storage/v1/object/chat-attachments/user-a/a.txt"),
            ScriptedReply::raw(
                400, R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})"),
            uploadError,
            {BackendErrorKind::storage,
             400,
             QStringLiteral("Duplicate"),
             QStringLiteral("The resource already exists"),
             {},
             409}},
        ErrorCase{
            "storage_row_rule",
            QStringLiteral("POST"),
            QStringLiteral("/storage/v1/object/chat-attachments/user-a/a.txt"),
            ScriptedReply::raw(
                400,
                R"({"statusCode":"403","error":"Unauthorized","message":"new row violates row-level security policy"})"),
            uploadError,
            {BackendErrorKind::storage,
             400,
             QStringLiteral("Unauthorized"),
             QStringLiteral("new row violates row-level security policy"),
             {},
             403}},
        ErrorCase{"function_500",
                  QStringLiteral("POST"),
                  QStringLiteral("/functions/v1/delete-account"),
                  ScriptedReply::raw(500, R"({"error":"Failed to delete user"})"),
                  functionError,
                  {BackendErrorKind::function, 500, {}, QStringLiteral("Failed to delete user"), {}}},
        ErrorCase{"function_time_out",
                  QStringLiteral("POST"),
                  QStringLiteral("/functions/v1/delete-account"),
                  ScriptedReply::raw(200, "{}", 1500ms),
                  slowFunctionError,
                  {BackendErrorKind::timeout, 0, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClientTest, AnUnreachableBackendIsANetworkError) {
    // The port comes from closedPort(), so the request fails before there is an HTTP answer. That
    // is why httpStatus must be 0 and the kind is network, not one of the service kinds.
    BackendClient unreachable({QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())), kTestAnonKey});
    BackendQuery query = unreachable.from(QStringLiteral("prompts"));

    const BackendResult<QJsonArray> rows = awaitTask(query.execute());

    ASSERT_FALSE(rows.isOk());
    EXPECT_EQ(rows.error().kind, BackendErrorKind::network);
    EXPECT_EQ(rows.error().httpStatus, 0);
}

TEST_F(BackendClientTest, WithoutConfigurationEveryCallAnswersNotConfiguredAndSendsNothing) {
    // The three configurations lack everything, lack the key, or have an address that is neither
    // http nor https. The second one points at the running server, so a request sent in spite of
    // the missing key would be recorded and fail the last check.
    for (const BackendConfig& config : {BackendConfig{}, BackendConfig{server.baseUrl(), QString()},
                                        BackendConfig{QUrl(QStringLiteral("ftp://host")), kTestAnonKey}}) {
        BackendClient unconfigured(config);
        // With a session in place, the calls that need one cannot fail for want of it. The error
        // seen must come from the configuration, which is therefore checked first.
        unconfigured.setSession(sessionWithToken(QStringLiteral("access-1")));
        BackendQuery query = unconfigured.from(QStringLiteral("prompts"));
        // signOut() answers with an optional error and not a result, hence the arrow. Since it is
        // dereferenced directly, signOut() must report an error here even though it has no value
        // to return.
        const QList<BackendErrorKind> kinds{
            awaitTask(query.execute()).error().kind,
            awaitTask(query.count()).error().kind,
            awaitTask(unconfigured.exchangeCodeForSession(QStringLiteral("c"), QStringLiteral("v")))
                .error()
                .kind,
            awaitTask(unconfigured.refreshSession()).error().kind,
            awaitTask(unconfigured.getUser()).error().kind,
            awaitTask(unconfigured.updateUser({})).error().kind,
            awaitTask(unconfigured.signOut())->kind,
            awaitTask(unconfigured.uploadObject(QStringLiteral("b"), QStringLiteral("p"), "x",
                                                QStringLiteral("text/plain")))
                .error()
                .kind,
            awaitTask(unconfigured.removeObjects(QStringLiteral("b"), {QStringLiteral("p")})).error().kind,
            awaitTask(unconfigured.invokeFunction(QStringLiteral("f"), QJsonValue(), 1s)).error().kind,
        };
        for (const BackendErrorKind kind : kinds) {
            EXPECT_EQ(kind, BackendErrorKind::notConfigured);
        }
        // These two build an address without a request and have no error to return, so an invalid
        // QUrl and an empty string stand for the missing configuration.
        EXPECT_FALSE(
            unconfigured.authorizeUrl(QStringLiteral("google"), QStringLiteral("x:/"), QStringLiteral("c"))
                .isValid());
        EXPECT_TRUE(unconfigured.publicObjectUrl(QStringLiteral("b"), QStringLiteral("p")).isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BackendClientTest, CountsFromTheContentRange) {
    for (const auto& [range, total] :
         {std::pair{QByteArray("0-24/3573"), qint64(3573)}, std::pair{QByteArray("*/0"), qint64(0)}}) {
        ScriptedReply reply = ScriptedReply::json(QJsonArray{});
        reply.headers.insert("Content-Range", range);
        server.on(QStringLiteral("HEAD"), QStringLiteral("/rest/v1/community_likes"), reply);
        BackendQuery query = client.from(QStringLiteral("community_likes"));
        query.eq(QStringLiteral("user_id"), QStringLiteral("user-a"));

        const BackendResult<qint64> count = awaitTask(query.count());

        ASSERT_TRUE(count.isOk()) << count.error().toString().toStdString();
        EXPECT_EQ(count.value(), total);
        EXPECT_EQ(server.lastRequest().method, QStringLiteral("HEAD")) << "no row is sent";
        // This preference asks the service for the exact total, which it then puts into
        // Content-Range.
        EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("prefer")),
                  QStringLiteral("count=exact"));
    }
}

// The text is wrapped in % so that it matches anywhere, and a backslash goes before its own %, _
// and backslash. The star cannot be kept, because the REST service reads * as another way to write
// %. It becomes _, which matches one character of whatever kind, the star included.
TEST(BackendQueryPattern, LikePatternContainingMatchesTheTextAsItStands) {
    EXPECT_EQ(BackendQuery::likePatternContaining(QStringLiteral(R"(50% off_now\ *)")),
              QStringLiteral(R"(%50\% off\_now\\ _%)"));
}

// Single reads as the REST service answers 0, 1 or 2 matching rows.
struct RowCountCase {
    const char* name;
    int rows;
};

class BackendSingleReadTest : public BackendClientTest, public ::testing::WithParamInterface<RowCountCase> {
protected:
    // The ids count from 0, so with one row it is "s-0", the id the query asks for.
    QJsonArray matchingRows() const {
        QJsonArray rows;
        for (int i = 0; i < GetParam().rows; ++i) {
            rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s-%1").arg(i)}});
        }
        return rows;
    }
};

TEST_P(BackendSingleReadTest, SingleAsksForOneObject) {
    const QJsonArray rows = matchingRows();
    // The handler acts like the REST service. A request that accepts the object form gets one bare
    // object, or a 406 if the number of rows is not 1; other requests get the rows as an array.
    // The same route can thus answer single() and maybeSingle(), whichever form they ask for.
    server.onHandler(
        QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
        [rows](const RecordedRequest& request) {
            if (request.headers.value(QStringLiteral("accept")) !=
                QStringLiteral("application/vnd.pgrst.object+json")) {
                return ScriptedReply::json(rows);
            }
            if (rows.size() == 1) {
                return ScriptedReply::json(rows.first().toObject());
            }
            return ScriptedReply::raw(
                406,
                QStringLiteral(
                    R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned","details":"The result contains %1 rows","hint":null})")
                    .arg(rows.size())
                    .toUtf8());
        });
    BackendQuery query = client.from(QStringLiteral("chat_sessions"));
    query.select(QStringLiteral("message_count")).eq(QStringLiteral("id"), QStringLiteral("s-0"));

    const BackendResult<QJsonObject> single = awaitTask(query.single());
    const BackendResult<std::optional<QJsonObject>> maybe = awaitTask(query.maybeSingle());

    // single() needs exactly one row, so none and two are both errors, told apart by the number in
    // details.
    if (GetParam().rows == 1) {
        ASSERT_TRUE(single.isOk());
        EXPECT_EQ(single.value().value(u"id").toString(), QStringLiteral("s-0"));
    } else {
        ASSERT_FALSE(single.isOk());
        EXPECT_EQ(single.error().code, QStringLiteral("PGRST116"));
        EXPECT_EQ(single.error().details, QStringLiteral("The result contains %1 rows").arg(GetParam().rows));
    }
    // maybeSingle() takes no row as a normal answer: a success holding nullopt. Two rows remain an
    // error with the same code as in single(), so a caller can treat both alike.
    if (GetParam().rows == 2) {
        ASSERT_FALSE(maybe.isOk());
        EXPECT_EQ(maybe.error().kind, BackendErrorKind::database);
        EXPECT_EQ(maybe.error().code, QStringLiteral("PGRST116"));
    } else {
        ASSERT_TRUE(maybe.isOk());
        EXPECT_EQ(maybe.value().has_value(), GetParam().rows == 1);
    }
    // The last request is that of maybeSingle(). Two is the smallest limit that still tells one
    // row from several, so no more rows than needed are sent.
    EXPECT_EQ(server.lastRequest().query.value(QStringLiteral("limit")), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(Rows, BackendSingleReadTest,
                         ::testing::Values(RowCountCase{"no_row", 0}, RowCountCase{"one_row", 1},
                                           RowCountCase{"two_rows", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClientTest, ChangesGoOutWithTheirVerbBodyAndPreferences) {
    const QJsonObject stored{{QStringLiteral("id"), QStringLiteral("m-1")},
                             {QStringLiteral("content"), QStringLiteral("hi")}};
    server.on(QStringLiteral("POST"), QStringLiteral("/rest/v1/chat_messages"),
              ScriptedReply::json(QJsonArray{stored}, 201));
    // A 204 has no body. The update and the removal below must still succeed with it, so an empty
    // body may not be read as broken JSON.
    server.on(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/chat_messages"), ScriptedReply::raw(204, {}));
    server.on(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/chat_messages"),
              ScriptedReply::raw(204, {}));
    const QJsonObject row{{QStringLiteral("content"), QStringLiteral("hi")}};

    BackendQuery insert = client.from(QStringLiteral("chat_messages"));
    // select() after a change asks for the changed rows back, which is what return=representation
    // says. The stored row has an id that the sent one lacks, so the result must come from the
    // answer and not from the request.
    insert.insert(row).select();
    const BackendResult<QJsonArray> inserted = awaitTask(insert.execute());
    ASSERT_TRUE(inserted.isOk());
    EXPECT_EQ(inserted.value(), QJsonArray{stored});
    RecordedRequest sent = server.lastRequest();
    EXPECT_EQ(sent.bodyJson(), row);
    EXPECT_EQ(sent.headers.value(QStringLiteral("prefer")), QStringLiteral("return=representation"));
    EXPECT_EQ(sent.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));

    // Takes the place of the earlier POST reply. From here on the form follows the accept header,
    // so single() on an insert succeeds only if it asks for one object, while the upserts below
    // still get an array.
    server.onHandler(QStringLiteral("POST"), QStringLiteral("/rest/v1/chat_messages"),
                     [stored](const RecordedRequest& request) {
                         return request.headers.value(QStringLiteral("accept")) ==
                                        u"application/vnd.pgrst.object+json"
                                    ? ScriptedReply::json(stored, 201)
                                    : ScriptedReply::json(QJsonArray{stored}, 201);
                     });
    BackendQuery insertReturning = client.from(QStringLiteral("chat_messages"));
    insertReturning.insert(row).select();
    const BackendResult<QJsonObject> storedRow = awaitTask(insertReturning.single());
    ASSERT_TRUE(storedRow.isOk()) << storedRow.error().toString().toStdString();
    EXPECT_EQ(storedRow.value(), stored);

    BackendQuery upsert = client.from(QStringLiteral("chat_messages"));
    // An array sends several rows in one request. Ignoring duplicates leaves rows that already
    // exist as they are, and on_conflict names the column that decides what counts as a duplicate.
    // Without select() the header holds the resolution alone.
    upsert.upsert(QJsonArray{row, row}, UpsertResolution::ignoreDuplicates, QStringLiteral("id"));
    ASSERT_TRUE(awaitTask(upsert.execute()).isOk());
    sent = server.lastRequest();
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).array(), (QJsonArray{row, row}));
    EXPECT_EQ(sent.headers.value(QStringLiteral("prefer")), QStringLiteral("resolution=ignore-duplicates"));
    EXPECT_EQ(sent.query.value(QStringLiteral("on_conflict")), QStringLiteral("id"));

    BackendQuery merge = client.from(QStringLiteral("chat_messages"));
    // With no further arguments an upsert merges into the existing row. The two preferences share
    // one header, joined by a comma, and on_conflict is left out, not sent empty.
    merge.upsert(row).select();
    ASSERT_TRUE(awaitTask(merge.execute()).isOk());
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("prefer")),
              QStringLiteral("resolution=merge-duplicates,return=representation"));
    EXPECT_FALSE(server.lastRequest().query.contains(QStringLiteral("on_conflict")));

    BackendQuery update = client.from(QStringLiteral("chat_messages"));
    update.update(QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}})
        .eq(QStringLiteral("id"), QStringLiteral("m-1"));
    const BackendResult<QJsonArray> updated = awaitTask(update.execute());
    ASSERT_TRUE(updated.isOk());
    // The empty 204 answer reads as an empty array, so a caller that did not ask for rows still
    // gets a success.
    EXPECT_TRUE(updated.value().isEmpty());
    EXPECT_EQ(server.lastRequest().query.value(QStringLiteral("id")), QStringLiteral("eq.m-1"));

    BackendQuery remove = client.from(QStringLiteral("chat_messages"));
    // The filter follows remove() just as it follows update(). It travels in the query string, so
    // the body of the DELETE stays empty.
    remove.remove().eq(QStringLiteral("id"), QStringLiteral("m-1"));
    ASSERT_TRUE(awaitTask(remove.execute()).isOk());
    EXPECT_EQ(server.lastRequest().method, QStringLiteral("DELETE"));
    EXPECT_TRUE(server.lastRequest().body.isEmpty());
}

TEST_F(BackendClientTest, StoresObjectsUnderEncodedSegmentsWithoutOverwriting) {
    // The path has a blank, a # and a letter outside ASCII. They have to be encoded within each
    // segment while the slashes stay as separators; a bare # would cut the address off at that
    // point.
    const QString path = QStringLiteral("user-a/m 1/17_a b#c ü.png");
    server.on(QStringLiteral("POST"), QStringLiteral("/storage/v1/object/chat-attachments/") + path,
              ScriptedReply::json(
                  QJsonObject{{QStringLiteral("Key"), QStringLiteral("chat-attachments/") + path}}));
    server.on(QStringLiteral("DELETE"), QStringLiteral("/storage/v1/object/chat-attachments"),
              ScriptedReply::json(QJsonArray{QJsonObject{{QStringLiteral("name"), path}}}));

    const BackendResult<QString> key = awaitTask(client.uploadObject(
        QStringLiteral("chat-attachments"), path, "PNG bytes", QStringLiteral("image/png")));

    ASSERT_TRUE(key.isOk()) << key.error().toString().toStdString();
    EXPECT_EQ(key.value(), QStringLiteral("chat-attachments/") + path);
    const RecordedRequest upload = server.lastRequest();
    EXPECT_EQ(upload.body, "PNG bytes");
    EXPECT_EQ(upload.headers.value(QStringLiteral("content-type")), QStringLiteral("image/png"));
    EXPECT_EQ(upload.headers.value(QStringLiteral("cache-control")), QStringLiteral("max-age=3600"));
    // With x-upsert false the service refuses to replace an object that already exists. This is
    // the refusal that the storage_duplicate case above reads.
    EXPECT_EQ(upload.headers.value(QStringLiteral("x-upsert")), QStringLiteral("false"));

    // The address is put together without a request. The blank becomes %20, the # becomes %23 and
    // ü becomes the two UTF-8 bytes %C3%BC, while the slashes stay.
    EXPECT_EQ(client.publicObjectUrl(QStringLiteral("chat-attachments"), path),
              server.baseUrl().toString() + QStringLiteral("/storage/v1/object/public/chat-attachments/"
                                                           "user-a/m%201/17_a%20b%23c%20%C3%BC.png"));

    const BackendResult<QJsonArray> removed =
        awaitTask(client.removeObjects(QStringLiteral("chat-attachments"), {path}));
    ASSERT_TRUE(removed.isOk());
    EXPECT_EQ(removed.value().size(), 1);
    // A removal names its objects in the JSON body, so the path is sent there as it is, without
    // percent-encoding, and the address ends at the bucket.
    EXPECT_EQ(server.lastRequest().bodyJson(), (QJsonObject{{QStringLiteral("prefixes"), QJsonArray{path}}}));
}

// Which addresses name an object of the backend's storage: the stored attachments of older messages
// hold the public form, newer ones the authenticated form, and a signed link the sign form.
struct StoredAddressCase {
    const char* name;
    // Below the backend's address; a full address when it has a scheme.
    const char* address;
    // nullopt means that the address names no object of this backend.
    std::optional<StorageObject> object;
};

class StoredAddress : public ::testing::TestWithParam<StoredAddressCase> {};

TEST_P(StoredAddress, NamesTheObjectOnlyForTheBackendsOwnStorage) {
    // No server is needed, because storageObjectAt() judges the address alone.
    const BackendClient client(
        BackendConfig{QUrl(QStringLiteral("https://project.example.test")), kTestAnonKey});
    const QString address = QString::fromUtf8(GetParam().address);
    // A value holding "://" is a full address and is taken as it stands. The others are put below
    // the client's own host, which keeps the table short.
    const QUrl url(address.contains(QLatin1String("://"))
                       ? address
                       : QStringLiteral("https://project.example.test") + address);

    EXPECT_EQ(client.storageObjectAt(url), GetParam().object);
}

// The bucket and the decoded path that the first three rows share: %20 has become a blank and %23
// a #. It is the form uploadObject() and removeObjects() take.
const StorageObject kEncodedObject{QStringLiteral("chat-attachments"),
                                   QStringLiteral("user-a/m 1/17_a b#c.png")};

// An address counts only when scheme and host are both the backend's own, so plain http to the
// same host is refused. The token of a signed link plays no part in the name. A form other than
// public, authenticated or sign gives nothing, and neither does a bucket without an object. A ".."
// is refused written plainly or as %2e%2e, since user-a/../user-b would name an object in another
// user's folder.
INSTANTIATE_TEST_SUITE_P(
    BackendClient, StoredAddress,
    ::testing::Values(
        StoredAddressCase{"public_form",
                          "/storage/v1/object/public/chat-attachments/user-a/m%201/17_a%20b%23c.png",
                          kEncodedObject},
        StoredAddressCase{"authenticated_form",
                          "/storage/v1/object/authenticated/chat-attachments/user-a/m%201/17_a%20b%23c.png",
                          kEncodedObject},
        StoredAddressCase{"signed_link",
                          "/storage/v1/object/sign/chat-attachments/user-a/m%201/17_a%20b%23c.png?token=t",
                          kEncodedObject},
        StoredAddressCase{
            "another_host",
            "https://elsewhere.example.test/storage/v1/object/public/chat-attachments/user-a/a.png",
            std::nullopt},
        StoredAddressCase{
            "plain_http_of_the_host",
            "http://project.example.test/storage/v1/object/public/chat-attachments/user-a/a.png",
            std::nullopt},
        StoredAddressCase{"outside_the_storage", "/rest/v1/chat-attachments/user-a/a.png", std::nullopt},
        StoredAddressCase{"unknown_form", "/storage/v1/object/list/chat-attachments/user-a/a.png",
                          std::nullopt},
        StoredAddressCase{"bucket_without_object", "/storage/v1/object/public/chat-attachments",
                          std::nullopt},
        StoredAddressCase{"step_out_of_the_folder",
                          "/storage/v1/object/public/chat-attachments/user-a/../user-b/a.png", std::nullopt},
        StoredAddressCase{"encoded_step_out",
                          "/storage/v1/object/public/chat-attachments/user-a/%2e%2e/user-b/a.png",
                          std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackendClientTest, FunctionsAnswerTheirStatusAndDecodedBody) {
    // The replies are used up in order, one for each call below, so the calls and the list must
    // stay in step.
    server.onSequence(QStringLiteral("POST"), QStringLiteral("/functions/v1/delete-account"),
                      {ScriptedReply::json(QJsonObject{{QStringLiteral("deleted"), true}}),
                       ScriptedReply::raw(204, {}), ScriptedReply::text(QStringLiteral("done"), 202)});
    client.setSession(sessionWithToken(QStringLiteral("access-1")));

    const BackendResult<FunctionResponse> first =
        awaitTask(client.invokeFunction(QStringLiteral("delete-account"), QJsonValue(), 5s));
    ASSERT_TRUE(first.isOk());
    EXPECT_EQ(first.value(), (FunctionResponse{200, QJsonObject{{QStringLiteral("deleted"), true}}}));
    // A null QJsonValue as payload means no body at all, not the text "null".
    EXPECT_TRUE(server.lastRequest().body.isEmpty());
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer access-1"));

    const BackendResult<FunctionResponse> second =
        awaitTask(client.invokeFunction(QStringLiteral("delete-account"), QJsonValue(), 5s));
    ASSERT_TRUE(second.isOk());
    // An empty answer reads as JSON null and is still a success with its own status, 204.
    EXPECT_EQ(second.value(), (FunctionResponse{204, QJsonValue(QJsonValue::Null)}));

    const BackendResult<FunctionResponse> third =
        awaitTask(client.invokeFunction(QStringLiteral("delete-account"), QJsonValue(), 5s));
    ASSERT_TRUE(third.isOk());
    // A body that is not JSON comes back as a string value, not as an error.
    EXPECT_EQ(third.value(), (FunctionResponse{202, QJsonValue(QStringLiteral("done"))}));
}

// The challenge is the SHA-256 of the verifier in the URL form of base64. The 32 bytes of the hash
// give 43 characters, with no = at the end and with - and _ in place of + and /. A known pair
// shows a slip in the alphabet or the padding, which a comparison with our own output would not.
TEST(PkceTest, ChallengeMatchesTheRfc7636AppendixBVector) {
    EXPECT_EQ(Pkce::challengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(PkceTest, VerifiersAreFreshUnreservedTextOfAllowedLength) {
    // The anchors make the pattern cover the whole text, so one character outside the unreserved
    // set or a length outside 43 to 128 fails.
    const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    const QString first = Pkce::generateVerifier();
    const QString second = Pkce::generateVerifier();
    EXPECT_TRUE(unreserved.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(unreserved.match(second).hasMatch()) << second.toStdString();
    // A verifier belongs to one sign-in, so two calls must not give the same one.
    EXPECT_NE(first, second);
}

TEST_F(BackendClientTest, AuthorizeAddressAsksForAPkceCode) {
    // The return address has a query of its own. Its & must be encoded, or x=y would become a
    // parameter of the authorize address and redirect_to would end at the state.
    const QUrl url = client.authorizeUrl(QStringLiteral("google"),
                                         QStringLiteral("com.halvora://login-callback?state=s 1&x=y"),
                                         QStringLiteral("challenge-1"));

    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    // Only full decoding gives back the address as it was passed in, blank included. The default
    // form of queryItemValue() may leave some characters encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("com.halvora://login-callback?state=s 1&x=y"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("flow_type")), QStringLiteral("pkce"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")), QStringLiteral("challenge-1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("s256"));
}

class BackendAuthTest : public BackendClientTest {
protected:
    // Events are collected in the order they are delivered. A test calls settleEvents() before it
    // reads the list, because they come through the event loop and not inside the call that raises
    // them.
    void listen() {
        client.addAuthListener(&context, [this](const AuthEvent& event) { events.append(event); });
    }

    // The listener is bound to this object. As a member of the derived class it is destroyed
    // before the client in the base class.
    QObject context;
    QList<AuthEvent> events;
};

TEST_F(BackendAuthTest, ExchangeRefreshUpdateAndSignOutKeepTheSessionAndRaiseEventsInOrder) {
    // The grant type picks the tokens: the code exchange gives access-1 and refresh-1, a refresh
    // gives access-2 and refresh-2. Later checks can thus tell which of the two sessions a request
    // was made with.
    server.onHandler(
        QStringLiteral("POST"), QStringLiteral("/auth/v1/token"), [](const RecordedRequest& request) {
            return request.query.value(QStringLiteral("grant_type")) == u"pkce"
                       ? ScriptedReply::json(
                             sessionJson(QStringLiteral("access-1"), QStringLiteral("refresh-1")))
                       : ScriptedReply::json(
                             sessionJson(QStringLiteral("access-2"), QStringLiteral("refresh-2")));
        });
    QJsonObject updated = userJson(QStringLiteral("user-a"));
    updated.insert(QStringLiteral("user_metadata"),
                   QJsonObject{{QStringLiteral("bio"), QStringLiteral("hello")}});
    server.on(QStringLiteral("PUT"), QStringLiteral("/auth/v1/user"), ScriptedReply::json(updated));
    server.on(QStringLiteral("POST"), QStringLiteral("/auth/v1/logout"), ScriptedReply::raw(204, {}));
    listen();
    // Lets the first event arrive before the sign-in. It tells the new listener the state it
    // joined in, here that there is no session.
    settleEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first(), (AuthEvent{AuthChangeEvent::initialSession, std::nullopt}));

    const BackendResult<BackendSession> signedIn =
        awaitTask(client.exchangeCodeForSession(QStringLiteral("code-1"), QStringLiteral("verifier-1")));
    ASSERT_TRUE(signedIn.isOk());
    EXPECT_EQ(server.lastRequest().query.value(QStringLiteral("grant_type")), QStringLiteral("pkce"));
    EXPECT_EQ(server.lastRequest().bodyJson(),
              (QJsonObject{{QStringLiteral("auth_code"), QStringLiteral("code-1")},
                           {QStringLiteral("code_verifier"), QStringLiteral("verifier-1")}}));
    EXPECT_EQ(client.currentSession(), signedIn.value());

    // The refresh spends the refresh token of the first session and still carries that session's
    // access token. The answer then replaces both, so refresh-2 is the token held afterwards.
    const BackendResult<BackendSession> refreshed = awaitTask(client.refreshSession());
    ASSERT_TRUE(refreshed.isOk());
    EXPECT_EQ(server.lastRequest().bodyJson().value(u"refresh_token").toString(),
              QStringLiteral("refresh-1"));
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer access-1"));
    EXPECT_EQ(client.currentSession()->refreshToken, QStringLiteral("refresh-2"));

    const BackendResult<BackendUser> user =
        awaitTask(client.updateUser({{QStringLiteral("bio"), QStringLiteral("hello")}}));
    ASSERT_TRUE(user.isOk());
    EXPECT_EQ(server.lastRequest().bodyJson(),
              (QJsonObject{
                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("bio"), QStringLiteral("hello")}}}}));
    // The answer of the update replaces the user inside the held session. The tokens stay, as the
    // sign-out below shows by still sending access-2.
    EXPECT_EQ(client.currentSession()->user.userMetadata.value(u"bio").toString(), QStringLiteral("hello"));

    EXPECT_FALSE(awaitTask(client.signOut()).has_value());
    // The scope "global" ends the user's sessions on other devices as well, not just this one.
    EXPECT_EQ(server.lastRequest().query.value(QStringLiteral("scope")), QStringLiteral("global"));
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer access-2"));
    EXPECT_FALSE(client.currentSession().has_value());

    settleEvents();
    QList<AuthChangeEvent> kinds;
    for (const AuthEvent& event : events) {
        kinds.append(event.kind);
    }
    EXPECT_EQ(kinds, (QList<AuthChangeEvent>{AuthChangeEvent::initialSession, AuthChangeEvent::signedIn,
                                             AuthChangeEvent::tokenRefreshed, AuthChangeEvent::userUpdated,
                                             AuthChangeEvent::signedOut}));
    // An event carries the session as it was when the event was raised. The client has none by
    // now, yet the sign-in event still holds access-1.
    EXPECT_EQ(events[1].session->accessToken, QStringLiteral("access-1"));
    EXPECT_EQ(events[2].session->refreshToken, QStringLiteral("refresh-2"));
    EXPECT_FALSE(events[4].session.has_value());
}

TEST_F(BackendAuthTest, SignOutEndsTheLocalSessionWhenTheBackendRefuses) {
    server.on(QStringLiteral("POST"), QStringLiteral("/auth/v1/logout"),
              ScriptedReply::raw(401, R"({"code":401,"error_code":"bad_jwt","msg":"invalid JWT"})"));
    client.setSession(sessionWithToken(QStringLiteral("access-1")));

    // The error is returned so that the caller can report it, but the local session goes all the
    // same. A user whose token the backend no longer accepts could otherwise not sign out.
    const std::optional<BackendError> failure = awaitTask(client.signOut());

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, QStringLiteral("bad_jwt"));
    EXPECT_FALSE(client.currentSession().has_value());
}

// Without a session there is no token to send, so the client answers by itself with an auth error.
// The empty request list confirms that the backend was not asked.
TEST_F(BackendAuthTest, CallsNeedingASessionRefuseWithoutSending) {
    EXPECT_EQ(awaitTask(client.refreshSession()).error().code, QStringLiteral("session_missing"));
    EXPECT_EQ(awaitTask(client.getUser()).error().code, QStringLiteral("session_missing"));
    EXPECT_EQ(awaitTask(client.updateUser({})).error().kind, BackendErrorKind::auth);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BackendAuthTest, EventsArriveQueuedInOrderAndANewListenerGetsTheLatest) {
    listen();
    client.setSession(sessionWithToken(QStringLiteral("access-1")));
    client.setSession(sessionWithToken(QStringLiteral("access-2")));
    // Both calls have returned and nothing has been delivered yet. A listener thus cannot run in
    // the middle of setSession() and meet a client that is half changed.
    EXPECT_TRUE(events.isEmpty()) << "delivered inside the call that raised it";

    settleEvents();
    ASSERT_EQ(events.size(), 3);
    // The first event still has no session, although two were set before it was delivered: it
    // tells the state at the time of joining.
    EXPECT_FALSE(events[0].session.has_value());
    EXPECT_EQ(events[1].session->accessToken, QStringLiteral("access-1"));
    EXPECT_EQ(events[2].session->accessToken, QStringLiteral("access-2"));

    QList<AuthEvent> late;
    // A listener that joins late gets one event with the current session and not the history. That
    // one is queued too, so the list is still empty right after the call.
    client.addAuthListener(&context, [&late](const AuthEvent& event) { late.append(event); });
    EXPECT_TRUE(late.isEmpty());
    settleEvents();
    ASSERT_EQ(late.size(), 1);
    EXPECT_EQ(late.first().session->accessToken, QStringLiteral("access-2"));
}

// The session is set before the listener joins, but its event may still be in the queue by then.
// The listener must hear of access-1 once, not a second time as its first event.
TEST_F(BackendAuthTest, AListenerRaisedForBeforeItJoinedGetsTheEventOnce) {
    client.setSession(sessionWithToken(QStringLiteral("access-1")));
    listen();
    settleEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().session->accessToken, QStringLiteral("access-1"));
}

TEST_F(BackendAuthTest, ListenersEndWithTheirContextOrRemoval) {
    auto owner = std::make_unique<QObject>();
    int ownerCalls = 0;
    client.addAuthListener(owner.get(), [&ownerCalls](const AuthEvent&) { ++ownerCalls; });
    int removedCalls = 0;
    const int removed =
        client.addAuthListener(&context, [&removedCalls](const AuthEvent&) { ++removedCalls; });
    // Delivers the first event to both listeners, which is the one call each count ends with. One
    // listener is then ended by destroying its context, the other by its id, and the new session
    // must reach neither.
    settleEvents();
    owner.reset();
    client.removeAuthListener(removed);

    client.setSession(sessionWithToken(QStringLiteral("access-1")));
    settleEvents();

    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(removedCalls, 1);
}

TEST_F(BackendAuthTest, LoggedExchangesHoldNoTokenCodeVerifierOrKey) {
    QStringList lines;
    // The interceptor sits on the HTTP client that the backend client uses, so the exchanges below
    // pass through it.
    client.httpClient().addInterceptor(
        std::make_shared<LoggingInterceptor>([&lines](const QString& line) { lines.append(line); }, true));
    // The tokens, the code and the verifier all contain the word "secret", so one search per line
    // covers the four of them. The anon key does not and is looked for separately.
    server.on(
        QStringLiteral("POST"), QStringLiteral("/auth/v1/token"),
        ScriptedReply::json(sessionJson(QStringLiteral("secret-access"), QStringLiteral("secret-refresh"))));

    ASSERT_TRUE(awaitTask(client.exchangeCodeForSession(QStringLiteral("secret-code"),
                                                        QStringLiteral("secret-verifier")))
                    .isOk());
    ASSERT_TRUE(awaitTask(client.refreshSession()).isOk());
    // This route is not scripted, so the call fails. Its error text may end up in a log too and is
    // searched along with the lines.
    const BackendError refused =
        awaitTask(client.invokeFunction(QStringLiteral("missing"), QJsonValue(), 5s)).error();

    // Without this check the loop would also pass if nothing had been logged.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& text : lines + QStringList{refused.toString()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
        EXPECT_FALSE(text.contains(kTestAnonKey)) << text.toStdString();
    }
}

}  // namespace
