/*
 * Checks how pasted text or a link becomes a short description. A scripted gateway stands in for
 * the model and a local HTTP server supplies the pages, so a test sets up their replies first,
 * then awaits analyzeContent, and finally inspects the answer and the requests both servers
 * recorded. Link cases end in one of three ways: the page's text is sent to the model, the link
 * itself is sent in its place, or the task fails before the model is asked. The last group covers
 * model answers that hold no usable description.
 */
#include "data/services/context_analysis_service.h"

#include "app/data/gateway_test_support.h"
#include "data/services/open_router_service.h"

#include "support/local_http_server.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using gateway_test::failureOf;
using gateway_test::settingsFor;

// Used both in the scripted reply and in the expectations, so a match shows that the description
// came from the gateway's answer.
constexpr char kDescription[] = "A short description of the material.";

// Declares UTF-8 by default; a case that needs another charset overwrites contentType on the
// returned reply.
ScriptedReply htmlPage(const QByteArray& html, int status = 200) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = html;
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// The text is inserted without HTML escaping, so pass none that contains markup characters. The
// title is there to show that text from the head does not reach the model.
QByteArray pageWithBodyText(const QString& text) {
    return "<html><head><title>Page</title></head><body>" + text.toUtf8() + "</body></html>";
}

// Each test gets a fresh fixture and therefore fresh servers, which is why the tests can count
// requests from zero.
class ContextAnalysisTest : public ::testing::Test {
protected:
    // Queues one good answer by default. Tests about other answers call setCompletionReplies again
    // before they start the analysis.
    void SetUp() override {
        gateway.setCompletionReplies(
            {ScriptedReply::json(LocalGateway::completion(QLatin1String(kDescription)))});
    }

    // The limits matter only to link fetching here; the too_slow row passes a short timeout so
    // that it need not wait for the default one.
    ContextAnalysisService makeService(UrlFetchLimits limits = {}) {
        return ContextAnalysisService(std::make_shared<OpenRouterService>(settingsFor(gateway)), limits);
    }

    QString pageAddress(const QString& path) const { return pages.baseUrl().toString() + path; }

    // The messages of the one completion the gateway received.
    QJsonArray sentMessages() const {
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The empty case is therefore handled by hand on the return line.
        const QList<QJsonObject> bodies = gateway.completionBodies();
        EXPECT_EQ(bodies.size(), 1);
        return bodies.isEmpty() ? QJsonArray() : bodies.first().value(QStringLiteral("messages")).toArray();
    }

    // The system instruction comes first and the user's text second, so the last message is the
    // one that varies with the input.
    QString sentUserText() const {
        const QJsonArray messages = sentMessages();
        EXPECT_EQ(messages.size(), 2);
        return messages.last().toObject().value(QStringLiteral("content")).toString();
    }

    LocalGateway gateway;
    LocalHttpServer pages;
};

TEST_F(ContextAnalysisTest, TextIsDescribedWholeWithTheInstruction) {
    ContextAnalysisService service = makeService();
    // Longer than the 15,000 characters at which page text is cut, to show that pasted text has no
    // such cut.
    const QString text = QString(20'000, u'x');

    // The first argument selects the kind of input: false for plain text, true for a link.
    const QString description = awaitTask(service.analyzeContent(false, text));

    EXPECT_EQ(description, QLatin1String(kDescription));
    ASSERT_EQ(gateway.completionBodies().size(), 1);
    const QJsonObject body = gateway.completionBodies().first();
    EXPECT_EQ(body.value(QStringLiteral("model")).toString(), QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(body.value(QStringLiteral("temperature")).toDouble(), 0.7);
    EXPECT_FALSE(body.contains(QStringLiteral("plugins")));
    EXPECT_FALSE(body.contains(QStringLiteral("modalities")));
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 2);
    // Comparing whole objects also fails on an unexpected additional key in a message.
    EXPECT_EQ(messages.at(0).toObject(),
              (QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                           {QStringLiteral("content"), ContextAnalysisService::systemPrompt()}}));
    EXPECT_EQ(messages.at(1).toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                      {QStringLiteral("content"), text}}));
    // Plain text costs exactly one gateway request and fetches no page.
    EXPECT_TRUE(gateway.requests().size() == 1 && pages.requests().isEmpty());
}

TEST_F(ContextAnalysisTest, InstructionIsTenLinesEndingInALineFeed) {
    const QStringList lines = ContextAnalysisService::systemPrompt().split(u'\n');
    // Ten lines that each end in a line feed split into eleven pieces, the last one empty. The
    // check is fatal because the indexes below rely on that size.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(
        lines.first(),
        QStringLiteral(
            "You are an expert at analyzing text or profiles and creating a concise summary description."));
    // Index 5 is the sixth line, a blank one inside the instruction.
    EXPECT_TRUE(lines.at(5).isEmpty());
    EXPECT_EQ(lines.at(9),
              QStringLiteral("Your output MUST be ONLY the description text. Do not include \"Here is the "
                             "summary:\" or quotes."));
    EXPECT_TRUE(lines.last().isEmpty());
}

TEST_F(ContextAnalysisTest, DescriptionIsTrimmed) {
    // Line feeds and spaces surround the answer on both sides, so trimming only one end would
    // fail.
    gateway.setCompletionReplies(
        {ScriptedReply::json(LocalGateway::completion(QStringLiteral("\n  A trimmed description.  \n")))});
    ContextAnalysisService service = makeService();

    EXPECT_EQ(awaitTask(service.analyzeContent(false, QStringLiteral("Some notes"))),
              QStringLiteral("A trimmed description."));
}

// ---- Links ----------------------------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    // Runs before the analysis starts. Rows whose link never reaches the server pass a function
    // that does nothing.
    std::function<void(LocalHttpServer&)> arrange;
    // "%PAGES%" stands for the page server's address.
    const char* input;
    // The user text the model receives; "%INPUT%" stands for the input.
    std::function<QString()> expectedText;
    // Defaulted so that a row can leave it out and use the service's usual limits.
    UrlFetchLimits limits{};
};

// GoogleTest finds this by argument lookup and prints the row's name in failures; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const LinkCase& row, std::ostream* stream) {
    *stream << row.name;
}

// Adds the parameter interface separately because the shared fixture is a plain Test, which keeps
// it usable with TEST_F.
class LinkAnalysis : public ContextAnalysisTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkAnalysis, DescribesWhatTheLinkGives) {
    const LinkCase& row = GetParam();
    row.arrange(pages);
    // The table is built apart from the fixture, so the server's address can only be filled in
    // once the test runs.
    const QString input =
        QString::fromUtf8(row.input).replace(QStringLiteral("%PAGES%"), pages.baseUrl().toString());
    ContextAnalysisService service = makeService(row.limits);

    const QString description = awaitTask(service.analyzeContent(true, input));

    EXPECT_EQ(description, QLatin1String(kDescription));
    // %INPUT% is replaced with the already expanded link, so the comparison uses the address that
    // was really analysed.
    EXPECT_EQ(sentUserText(), row.expectedText().replace(QStringLiteral("%INPUT%"), input));
}

// The text sent when no page could be obtained. A page that answers but gives no usable text leads
// to the bare link instead, without this note.
QString couldNotFetch() {
    return QStringLiteral("URL: %INPUT%\n(Could not fetch content, analyzing URL pattern only)");
}

void servePage(LocalHttpServer& server, const QByteArray& html, int status = 200) {
    server.on(QStringLiteral("GET"), QStringLiteral("/page"), htmlPage(html, status));
}

INSTANTIATE_TEST_SUITE_P(
    ContextAnalysisService, LinkAnalysis,
    ::testing::Values(
        LinkCase{"page_text_without_scripts_styles_and_head",
                 [](LocalHttpServer& server) {
                     // Expected result: the title, scripts and styles vanish, &amp; becomes &, and
                     // the outer whitespace is trimmed. No separator is put between the heading
                     // and the paragraph, which gives "RecipesBread & butter".
                     servePage(
                         server,
                         "<html><head><title>Title</title><style>h1{}</style><meta charset=utf-8></head>"
                         "<body>\n <h1>Recipes</h1><script>var tracking = 1;</script>"
                         "<p>Bread &amp; <b>butter</b></p><style>p{}</style><meta name=x>\n</body></html>");
                 },
                 "%PAGES%/page", [] { return QStringLiteral("RecipesBread & butter"); }},
        LinkCase{"long_page_is_cut",
                 [](LocalHttpServer& server) { servePage(server, pageWithBodyText(QString(20'000, u'a'))); },
                 "%PAGES%/page", [] { return QString(15'000, u'a'); }},
        LinkCase{"page_of_exactly_the_limit_is_sent_whole",
                 [](LocalHttpServer& server) {
                     // 14,999 letters plus the mark make exactly 15,000 characters. The final mark
                     // would be the first thing lost if the cut came one character early.
                     servePage(server, pageWithBodyText(QString(14'999, u'b') + u'!'));
                 },
                 "%PAGES%/page", [] { return QString(14'999, u'b') + u'!'; }},
        LinkCase{"page_charset_from_the_content_type",
                 [](LocalHttpServer& server) {
                     // In ISO 8859-1, 0xE9 is é and 0xE8 is è. Here these bytes are not valid
                     // UTF-8, so the right text appears only if the declared charset is used.
                     ScriptedReply reply = htmlPage("<body>Caf\xe9 cr\xe8me</body>");
                     reply.contentType = "text/html; charset=iso-8859-1";
                     server.on(QStringLiteral("GET"), QStringLiteral("/page"), reply);
                 },
                 "%PAGES%/page", [] { return QStringLiteral("Café crème"); }},
        LinkCase{"page_of_only_scripts_and_styles_describes_the_link",
                 [](LocalHttpServer& server) {
                     // Nothing is left once scripts and styles are removed, so the model receives
                     // the link alone. The 404 row below ends the same way, and its body "Gone" is
                     // ignored.
                     servePage(server, "<html><body><script>go()</script><style>a{}</style></body></html>");
                 },
                 "%PAGES%/page", [] { return QStringLiteral("%INPUT%"); }},
        LinkCase{
            "missing_page_describes_the_link",
            [](LocalHttpServer& server) { servePage(server, pageWithBodyText(QStringLiteral("Gone")), 404); },
            "%PAGES%/page", [] { return QStringLiteral("%INPUT%"); }},
        LinkCase{"not_a_link", [](LocalHttpServer&) {}, "not a link at all", couldNotFetch},
        LinkCase{"no_host", [](LocalHttpServer&) {}, "https://", couldNotFetch},
        LinkCase{"too_slow",
                 [](LocalHttpServer& server) {
                     ScriptedReply reply = htmlPage(pageWithBodyText(QStringLiteral("Late")));
                     // Far longer than the row's 200 ms timeout, so the fetch gives up well before
                     // the reply arrives.
                     reply.delay = 3s;
                     server.on(QStringLiteral("GET"), QStringLiteral("/page"), reply);
                 },
                 "%PAGES%/page", couldNotFetch, UrlFetchLimits{.timeout = 200ms}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused connection is treated like a timeout or a malformed link: the task still succeeds, and
// the model is told that only the URL is available.
TEST_F(ContextAnalysisTest, LinkToAClosedPortIsDescribedAsUnreadable) {
    const QString input = QStringLiteral("http://127.0.0.1:%1/page").arg(gateway_test::closedPort());
    ContextAnalysisService service = makeService();

    // The description is not needed, but the await is: the gateway has nothing recorded until the
    // task has run.
    awaitTask(service.analyzeContent(true, input));

    EXPECT_EQ(sentUserText(), QStringLiteral("URL: ") + input +
                                  QStringLiteral("\n(Could not fetch content, analyzing URL pattern only)"));
}

// A link that must make the task fail, with the exact message expected.
struct RefusalCase {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;
    const char* input;
    const char* message;
};

void PrintTo(const RefusalCase& row, std::ostream* stream) {
    *stream << row.name;
}

class RefusedLink : public ContextAnalysisTest, public ::testing::WithParamInterface<RefusalCase> {};

// Unlike a page that cannot be reached, a refused link does not fall back to describing the URL.
// The empty request list proves that the failure comes before the model is asked.
TEST_P(RefusedLink, FailsWithThePlainReasonAndAsksNoModel) {
    const RefusalCase& row = GetParam();
    row.arrange(pages);
    const QString input =
        QString::fromUtf8(row.input).replace(QStringLiteral("%PAGES%"), pages.baseUrl().toString());
    ContextAnalysisService service = makeService();

    // An empty optional never equals a text, so a run that yields no message fails the comparison
    // below.
    const std::optional<QString> message = failureOf(service.analyzeContent(true, input));

    EXPECT_EQ(message, QString::fromUtf8(row.message));
    EXPECT_TRUE(gateway.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    ContextAnalysisService, RefusedLink,
    ::testing::Values(
        RefusalCase{"local_file", [](LocalHttpServer&) {}, "file:///etc/passwd",
                    "Only http:// and https:// links can be read; \"file:\" links are refused."},
        RefusalCase{"other_scheme", [](LocalHttpServer&) {}, "ftp://127.0.0.1/notes.txt",
                    "Only http:// and https:// links can be read; \"ftp:\" links are refused."},
        RefusalCase{
            "redirect_to_a_local_file",
            [](LocalHttpServer& server) {
                // The first address is plain http, so this row shows that the scheme is checked
                // again on the redirect target.
                ScriptedReply reply;
                reply.status = 302;
                reply.headers.insert("Location", "file:///etc/passwd");
                server.on(QStringLiteral("GET"), QStringLiteral("/moved"), reply);
            },
            "%PAGES%/moved",
            "The link redirects to an address that is not http:// or https://, so it was not followed."},
        RefusalCase{
            "page_over_two_megabytes",
            [](LocalHttpServer& server) {
                // The text alone is 2,097,152 bytes, and the tags around it push the body past
                // that figure.
                servePage(server, pageWithBodyText(QString(2 * 1024 * 1024, u'z')));
            },
            "%PAGES%/page",
            "The page is larger than 2 MB, so it was not read. Paste the part you need on the Text tab "
            "instead."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextAnalysisTest, LinkFetchSendsNoCredentials) {
    servePage(pages, pageWithBodyText(QStringLiteral("Hello")));
    ContextAnalysisService service = makeService();
    // Puts a user name and password into the address, which an HTTP client could otherwise turn
    // into an Authorization header.
    const QString input =
        pages.baseUrl().toString().replace(QStringLiteral("http://"), QStringLiteral("http://user:secret@")) +
        QStringLiteral("/page");

    awaitTask(service.analyzeContent(true, input));

    // Exactly one request also rules out a second attempt that carries credentials.
    ASSERT_EQ(pages.requests().size(), 1);
    const RecordedRequest request = pages.lastRequest();
    EXPECT_FALSE(request.headers.contains(QStringLiteral("authorization")));
    EXPECT_FALSE(request.headers.contains(QStringLiteral("cookie")));
    // The page is still read normally although the credentials were left out.
    EXPECT_EQ(sentUserText(), QStringLiteral("Hello"));
}

// ---- Answers that give no description -------------------------------------------------------------------

struct EmptyAnswerCase {
    const char* name;
    QJsonObject answer;
};

void PrintTo(const EmptyAnswerCase& row, std::ostream* stream) {
    *stream << row.name;
}

class EmptyAnswer : public ContextAnalysisTest, public ::testing::WithParamInterface<EmptyAnswerCase> {};

// Blank text, no choices, an error object and a tool call without content all end in the same
// message.
TEST_P(EmptyAnswer, FailsToGenerateADescription) {
    gateway.setCompletionReplies({ScriptedReply::json(GetParam().answer)});
    ContextAnalysisService service = makeService();

    EXPECT_EQ(failureOf(service.analyzeContent(false, QStringLiteral("Some notes"))),
              QStringLiteral("Failed to generate description"));
}

// Starts from a valid completion and overwrites only its choices, so the empty list is the single
// difference from a good answer.
QJsonObject withoutChoices() {
    QJsonObject answer = LocalGateway::completion(QStringLiteral("x"));
    answer.insert(QStringLiteral("choices"), QJsonArray{});
    return answer;
}

// The error object row is delivered through ScriptedReply::json as an ordinary body, whereas the
// test after this table uses errorReply.
INSTANTIATE_TEST_SUITE_P(
    ContextAnalysisService, EmptyAnswer,
    ::testing::Values(
        EmptyAnswerCase{"blanks_only", LocalGateway::completion(QStringLiteral(" \n\t "))},
        EmptyAnswerCase{"no_choices", withoutChoices()},
        EmptyAnswerCase{"error_object_only",
                        LocalGateway::errorObject(502, QStringLiteral("Provider returned error"))},
        EmptyAnswerCase{"no_content", LocalGateway::toolCallCompletion(QStringLiteral("lookup"), {})}),
    [](const auto& info) { return std::string(info.param.name); });

// The gateway's own error text reaches the caller, status and details included, and is not
// replaced by the general "Failed to generate description".
TEST_F(ContextAnalysisTest, GatewayFailurePassesOnUnchanged) {
    gateway.setCompletionReplies({LocalGateway::errorReply(500, QStringLiteral("Internal error"))});
    ContextAnalysisService service = makeService();

    EXPECT_EQ(failureOf(service.analyzeContent(false, QStringLiteral("Some notes"))),
              QStringLiteral("OpenRouter API error (500): {code: 500, message: Internal error}"));
}

}  // namespace
