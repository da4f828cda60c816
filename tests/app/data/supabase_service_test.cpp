/*
 * Exercises the static Supabase service against a local HTTP server that replays scripted replies.
 * The fixture builds a backend client on the server's address, and a test hands that client to the
 * service by pointer before fetching. Results are then checked from three sides: the task's
 * outcome, the request the server recorded and the captured log. The installed client is state
 * shared by the whole process, so it has to be cleared after each test.
 */
#include "data/services/supabase_service.h"

#include "core/exceptions/general_exception.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

class SupabaseServiceTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the service lets go of its
    // pointer while the client still exists, and the next test starts with none installed.
    ~SupabaseServiceTest() override { SupabaseService::setClient(nullptr); }

    LocalHttpServer server;
    // Must stay below the server: members are initialised in declaration order and this one reads
    // the server's address.
    BackendClient backend{BackendConfig{server.baseUrl(), QStringLiteral("anon")}};
};

TEST_F(SupabaseServiceTest, BeforeAClientIsSetClientThrowsAndThereIsNoUser) {
    try {
        SupabaseService::client();
        FAIL() << "no exception";
    } catch (const GeneralException& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral(
                      "Supabase client not initialized. Make sure to call Supabase.initialize() first."));
    }
    // Unlike the accessor above, asking for the user without a client gives an empty result
    // instead of throwing.
    EXPECT_FALSE(SupabaseService::currentUser().has_value());
}

TEST_F(SupabaseServiceTest, TheUserIsTheCurrentSessionsAndEndsWithTheClient) {
    SupabaseService::setClient(&backend);
    EXPECT_EQ(&SupabaseService::client(), &backend);
    // A client without a session yields no user either.
    EXPECT_FALSE(SupabaseService::currentUser().has_value());

    const QJsonObject session =
        QJsonDocument::fromJson(R"({"access_token":"a","refresh_token":"r","expires_in":60,
        "user":{"id":"u-1","email":"ada@example.test"}})")
            .object();
    backend.setSession(BackendSession::fromJson(session, 0));
    ASSERT_TRUE(SupabaseService::currentUser().has_value());
    EXPECT_EQ(SupabaseService::currentUser()->id, QStringLiteral("u-1"));

    {
        BackendClient gone{BackendConfig{}};
        // Nothing resets the service after this block. The installed client dies at the closing
        // brace, and the accessor must then throw as if none had been set, not hand out a
        // reference to a destroyed object.
        SupabaseService::setClient(&gone);
    }
    EXPECT_THROW(SupabaseService::client(), GeneralException);
}

TEST_F(SupabaseServiceTest, FetchPromptsReadsTheCatalogueForUsersNewestFirst) {
    // The server replays these rows whatever is asked, so filter and order can be proved only by
    // the recorded query below. The null date covers a row without a creation time.
    server.on(QStringLiteral("GET"), QStringLiteral("/rest/v1/prompts"),
              ScriptedReply::raw(200, R"([{"id":2,"act":"Chef","prompt":"Cook","for_devs":false,
                  "created_at":"2026-02-02T00:00:00+00:00"},{"id":1,"act":"Poet","prompt":"Rhyme","for_devs":false,
                  "created_at":null}])"));
    SupabaseService::setClient(&backend);

    const TaskOutcome<QList<PromptModel>> outcome = outcomeOf(SupabaseService::fetchPrompts());

    ASSERT_TRUE(outcome.value.has_value()) << outcome.errorText().toStdString();
    ASSERT_EQ(outcome.value->size(), 2);
    EXPECT_EQ(outcome.value->at(0).act, QStringLiteral("Chef"));
    EXPECT_FALSE(outcome.value->at(1).createdAt.has_value());
    const RecordedRequest sent = server.lastRequest();
    EXPECT_EQ(sent.query.value(QStringLiteral("select")), QStringLiteral("*"));
    EXPECT_EQ(sent.query.value(QStringLiteral("for_devs")), QStringLiteral("eq.false"));
    // PostgreSQL puts nulls first in a descending sort, so without the last part undated prompts
    // would come before the newest ones.
    EXPECT_EQ(sent.query.value(QStringLiteral("order")), QStringLiteral("created_at.desc.nullslast"));
}

TEST_F(SupabaseServiceTest, FetchPromptsLogsAndRethrowsAFailedReadAndSkipsARowThatDoesNotRead) {
    // The first of the three fetches runs before a client is set, so it uses up no reply: the 404
    // goes to the second and the rows to the third. Of those rows, id 7 has a number as its prompt
    // and the next lacks both id and prompt, which leaves only id 2.
    server.onSequence(QStringLiteral("GET"), QStringLiteral("/rest/v1/prompts"),
                      {ScriptedReply::raw(404, R"({"code":"PGRST205","message":"Could not find the table"})"),
                       ScriptedReply::raw(200, R"([{"id":7,"act":"Poet","prompt":12},
                           {"act":"No id"},{"id":2,"act":"Chef","prompt":"Cook"}])")});
    LogCapture log;

    const TaskOutcome<QList<PromptModel>> uninitialised = outcomeOf(SupabaseService::fetchPrompts());
    SupabaseService::setClient(&backend);
    const TaskOutcome<QList<PromptModel>> refused = outcomeOf(SupabaseService::fetchPrompts());
    const TaskOutcome<QList<PromptModel>> partly = outcomeOf(SupabaseService::fetchPrompts());

    EXPECT_THROW(std::rethrow_exception(uninitialised.error), GeneralException);
    try {
        std::rethrow_exception(refused.error);
    } catch (const BackendException& error) {
        EXPECT_EQ(error.error().code, QStringLiteral("PGRST205"));
    } catch (...) {
        ADD_FAILURE() << "not a BackendException: " << refused.errorText().toStdString();
    }
    ASSERT_TRUE(partly.value.has_value()) << partly.errorText().toStdString();
    ASSERT_EQ(partly.value->size(), 1);
    EXPECT_EQ(partly.value->first().act, QStringLiteral("Chef"));
    // One line each for the fetch without a client and the refused one; skipped rows do not count
    // as a failed fetch.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Error fetching prompts: ")).size(), 2);
    const QStringList skipped = log.lines().filter(QStringLiteral("Skipping a prompt"));
    ASSERT_EQ(skipped.size(), 2);
    EXPECT_TRUE(skipped[0].startsWith(QLatin1String("[W]"))) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[0].endsWith(QLatin1String("id 7"))) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].endsWith(QLatin1String("id unknown"))) << skipped[1].toStdString();
    // "Poet" is the act of skipped row 7; the log may name a row by its id but not quote it.
    EXPECT_FALSE(skipped.join(u' ').contains(QLatin1String("Poet"))) << "no content in the log";
}

}  // namespace
