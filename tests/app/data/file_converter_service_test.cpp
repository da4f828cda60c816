/*
 * Checks how the service decides whether a file needs converting, and how it turns the backend
 * function's reply into a result. The decision tests use an unconfigured client, since names and
 * first bytes are enough. The conversion tests sign in to a local backend, script its next reply,
 * await the service, then compare the result, the log and the recorded request. Failures are
 * expected to come back as results with an error text, not as exceptions.
 */
#include "data/services/file_converter_service.h"
#include "platform/backend/backend_client.h"

#include "support/await_task.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/log_capture.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One file name with the expected decision. Without content the service gets the name alone; with
// content the test writes a real file and passes its path too.
struct NeedsConversionCase {
    const char* name;
    const char* fileName;
    // The file's bytes when the name comes with a file on disk.
    std::optional<QByteArray> content;
    bool expected;
};

// Names each generated test after its row, so names must be unique and made of letters, digits and
// underscores.
std::string needsConversionCaseName(const ::testing::TestParamInfo<NeedsConversionCase>& info) {
    return info.param.name;
}

class FileConverterNeedsConversion : public ::testing::TestWithParam<NeedsConversionCase> {
protected:
    // Declared before the service that is built from it, since members are initialised in order of
    // declaration.
    BackendClient client{BackendConfig{}};
    FileConverterService service{client};
};

TEST_P(FileConverterNeedsConversion, DecidesByNameAndForUnknownNamesByTheFirstBytes) {
    const NeedsConversionCase& row = GetParam();
    const QString fileName = QString::fromUtf8(row.fileName);
    if (!row.content) {
        // With no path there are no bytes to look at, so an unknown name counts as needing
        // conversion. Dockerfile gives true here, but false in the row where its text is on disk.
        EXPECT_EQ(service.needsConversion(fileName), row.expected);
        return;
    }
    // Deletes the folder on leaving the scope, so it has to live until needsConversion has read
    // the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*row.content);
    // Closing flushes the buffered bytes; before that the service could find an empty file at the
    // path.
    file.close();
    EXPECT_EQ(service.needsConversion(fileName, path), row.expected);
}

// A UTF-8 text whose 64 KB cut falls inside the two bytes of "é".
QByteArray textCutInsideACharacter() {
    // The 65,535 letters fill offsets 0 to 65,534, so the byte C3 is the last of the first 65,536
    // and A9 falls just outside. A check that demands complete characters would take this text for
    // binary.
    QByteArray text(65'535, 'a');
    // The space after \xA9 matters: it ends the hex escape, which would otherwise run on into the
    // a of "and".
    text.append("\xC3\xA9 and more");
    return text;
}

// The rows without content show that case is ignored, that the last extension counts (gz, not
// tar), and that pictures and PDFs pass unconverted. Among the rows with content, the NUL sample
// gives its length of 7 because the literal would otherwise end at the NUL, and the Latin sample
// fails as UTF-8 because E9 is followed by a space. The RTF sample is plain ASCII yet needs
// conversion, so a known name outranks the bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileConverterNeedsConversion,
    ::testing::Values(
        NeedsConversionCase{"markdown_in_capitals", "Notes.MD", std::nullopt, false},
        NeedsConversionCase{"jpeg_in_capitals", "photo.JPEG", std::nullopt, false},
        NeedsConversionCase{"pdf", "paper.pdf", std::nullopt, false},
        NeedsConversionCase{"word_document", "report.docx", std::nullopt, true},
        NeedsConversionCase{"csv_is_text", "data.csv", std::nullopt, false},
        NeedsConversionCase{"csharp_source", "Program.cs", std::nullopt, false},
        NeedsConversionCase{"php_source", "index.php", std::nullopt, false},
        NeedsConversionCase{"sql_script", "schema.sql", std::nullopt, false},
        NeedsConversionCase{"shell_script", "run.sh", std::nullopt, false},
        NeedsConversionCase{"swift_source", "App.swift", std::nullopt, false},
        NeedsConversionCase{"scala_source", "Main.scala", std::nullopt, false},
        NeedsConversionCase{"no_extension_by_name", "Dockerfile", std::nullopt, true},
        NeedsConversionCase{"gzip_by_last_extension", "archive.tar.gz", std::nullopt, true},
        NeedsConversionCase{"no_extension_holding_text", "Dockerfile", QByteArray("FROM debian:12\n"), false},
        NeedsConversionCase{"unknown_extension_holding_text", "notes.rst", QByteArray("Title\n=====\n"),
                            false},
        NeedsConversionCase{"text_cut_inside_a_character", "long.rst", textCutInsideACharacter(), false},
        NeedsConversionCase{"unknown_extension_with_nul", "data.bin", QByteArray("abc\0def", 7), true},
        NeedsConversionCase{"unknown_extension_not_utf8", "latin.txt1", QByteArray("caf\xE9 cr\xE8me"), true},
        NeedsConversionCase{"rtf_is_never_sniffed", "letter.rtf", QByteArray("{\\rtf1 Hello}"), true}),
    needsConversionCaseName);

// One scripted reply with the result it must lead to.
struct ConversionReplyCase {
    const char* name;
    ScriptedReply reply;
    // The error here is a fragment to be found in the real message, while success, content and
    // metadata must match exactly. An unset error means that the result must carry none.
    FileConversionResult expected;
    // A line the service logs, when the row checks one.
    const char* loggedLine = nullptr;
};

std::string conversionReplyCaseName(const ::testing::TestParamInfo<ConversionReplyCase>& info) {
    return info.param.name;
}

// Starts each test with a signed-in client and an empty request record, so that what is recorded
// afterwards comes from the test.
class FileConverterReplies : public ::testing::TestWithParam<ConversionReplyCase> {
protected:
    FileConverterReplies() {
        const BackendResult<BackendSession> session =
            signInWithCode(backend, client, QString::fromLatin1(LocalBackend::kAdaId));
        EXPECT_TRUE(session.isOk());
        // Signing in goes through the same backend; its requests are dropped here.
        backend.clearRequests();
    }

    // Filters by path, so other traffic from the client does not disturb the count of conversion
    // calls.
    QList<RecordedRequest> converterRequests() const {
        QList<RecordedRequest> calls;
        for (const RecordedRequest& request : backend.requests()) {
            if (request.path == QStringLiteral("/functions/v1/file-converter")) {
                calls.append(request);
            }
        }
        return calls;
    }

    // The backend comes first because the client needs its address and key; on destruction the
    // client goes before the server it talks to.
    LocalBackend backend;
    BackendClient client{BackendConfig{backend.baseUrl(), backend.anonKey()}};
    FileConverterService service{client};
};

TEST_P(FileConverterReplies, TurnsTheFunctionsReplyIntoAResult) {
    const ConversionReplyCase& row = GetParam();
    backend.setFileConverterReply(row.reply);
    // Has to exist before the call, or the lines logged during the conversion would be missed.
    const LogCapture log;

    const FileConversionResult result = awaitTask(service.convertFromStorageUrl(
        QStringLiteral("report.docx"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
        QStringLiteral("a0a0/msg-1/report.docx")));

    EXPECT_EQ(result.success, row.expected.success);
    EXPECT_EQ(result.content, row.expected.content);
    EXPECT_EQ(result.metadata, row.expected.metadata);
    if (row.expected.error) {
        // Stops the test before the optional is dereferenced.
        ASSERT_TRUE(result.error.has_value());
        EXPECT_TRUE(result.error->contains(*row.expected.error))
            << result.error->toStdString() << " lacks " << row.expected.error->toStdString();
    } else {
        EXPECT_EQ(result.error, std::nullopt);
    }
    if (row.loggedLine != nullptr) {
        EXPECT_TRUE(log.lines().join(u'\n').contains(QString::fromUtf8(row.loggedLine)))
            << log.lines().join(u'\n').toStdString();
    }
    const QList<RecordedRequest> calls = converterRequests();
    // Exactly one call for each row, the failing ones included, so a 500 or an unusable body is
    // not retried.
    ASSERT_EQ(calls.size(), 1);
    const QJsonObject body = calls.first().bodyJson();
    // QJsonObject returns its keys sorted, so this is alphabetical order and not the order of
    // sending. An added or dropped field fails here.
    EXPECT_EQ(body.keys(), (QStringList{"filename", "mimeType", "storagePath", "useStorage"}));
    EXPECT_EQ(body.value("filename").toString(), QStringLiteral("report.docx"));
    EXPECT_EQ(body.value("storagePath").toString(), QStringLiteral("a0a0/msg-1/report.docx"));
    EXPECT_TRUE(body.value("useStorage").toBool());
}

// Serves as both the reply's JSON and the expected value, so it also tests that toJson and the
// service's parsing agree on field names. The length 11 is that of "Hello world", and the log line
// repeats it.
const FileConversionMetadata kFullConversionMetadata{.originalSize = 2048,
                                                     .contentLength = 11,
                                                     .mimeType = QStringLiteral("application/msword"),
                                                     .extractedFrom = QStringLiteral("docx"),
                                                     .truncated = true};

// The logged length comes from the metadata, not from the text: "Plain" has five characters but is
// reported as unknown. An error of null counts as no error, and the number 42 becomes the text 42.
// Content of the wrong type is refused instead of being turned into text. On a 500 the expected
// message carries the status.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileConverterReplies,
    ::testing::Values(
        ConversionReplyCase{
            "content_and_metadata",
            ScriptedReply::json(QJsonObject{{"content", "Hello world"},
                                            {"metadata", kFullConversionMetadata.toJson()}}),
            {.success = true, .content = QStringLiteral("Hello world"), .metadata = kFullConversionMetadata},
            "Successfully converted: 11 chars"},
        ConversionReplyCase{"content_without_metadata",
                            ScriptedReply::json(QJsonObject{{"content", "Plain"}}),
                            {.success = true, .content = QStringLiteral("Plain")},
                            "Successfully converted: unknown chars"},
        ConversionReplyCase{"metadata_with_only_the_length",
                            ScriptedReply::json(QJsonObject{
                                {"content", "x"}, {"metadata", QJsonObject{{"contentLength", 120}}}}),
                            {.success = true,
                             .content = QStringLiteral("x"),
                             .metadata = FileConversionMetadata{.contentLength = 120}}},
        ConversionReplyCase{"error_text",
                            ScriptedReply::json(QJsonObject{{"error", "unsupported"}}),
                            {.success = false, .error = QStringLiteral("unsupported")},
                            "Conversion error: unsupported"},
        ConversionReplyCase{"error_number",
                            ScriptedReply::json(QJsonObject{{"error", 42}}),
                            {.success = false, .error = QStringLiteral("42")}},
        ConversionReplyCase{"null_error_is_no_error",
                            ScriptedReply::json(QJsonObject{{"error", QJsonValue::Null}, {"content", "ok"}}),
                            {.success = true, .content = QStringLiteral("ok")}},
        ConversionReplyCase{"list_instead_of_object",
                            ScriptedReply::json(QJsonArray{"content"}),
                            {.success = false, .error = QStringLiteral("not a JSON object")}},
        ConversionReplyCase{"content_of_the_wrong_kind",
                            ScriptedReply::json(QJsonObject{{"content", 7}}),
                            {.success = false, .error = QStringLiteral("content is not a text")}},
        ConversionReplyCase{
            "empty_body",
            ScriptedReply::raw(200, QByteArray()),
            {.success = false, .error = QStringLiteral("Empty response from conversion function")},
            "Empty response from function"},
        ConversionReplyCase{"server_failure",
                            ScriptedReply::json(QJsonObject{{"error", "converter crashed"}}, 500),
                            {.success = false, .error = QStringLiteral("function error 500")},
                            "Exception during conversion: "}),
    conversionReplyCaseName);

TEST_F(FileConverterReplies, MakesNoCallForAFileThatNeedsNoConversion) {
    const FileConversionResult result = awaitTask(service.convertFromStorageUrl(
        QStringLiteral("a.txt"), QStringLiteral("text/plain"), QStringLiteral("a0a0/msg-1/a.txt")));
    // Success here comes with no content, so a caller cannot take success alone to mean that there
    // is converted text.
    EXPECT_EQ(result, FileConversionResult{.success = true});
    EXPECT_TRUE(converterRequests().isEmpty());
}

TEST_F(FileConverterReplies, AnUnconfiguredClientEndsAsAFailedConversion) {
    // A second, unconfigured client stands in for the fixture's signed-in one. The name ends in
    // docx so that the call gets past the early exit for files that need no conversion.
    BackendClient unconfigured{BackendConfig{}};
    FileConverterService offline{unconfigured};
    const FileConversionResult result = awaitTask(offline.convertFromStorageUrl(
        QStringLiteral("b.docx"), QStringLiteral("application/octet-stream"), QStringLiteral("x/b.docx")));
    EXPECT_FALSE(result.success);
    // The wording is left open; what counts is that the failure arrives as a result with a
    // non-empty message and not as an exception out of awaitTask.
    EXPECT_TRUE(result.error && !result.error->isEmpty());
    EXPECT_TRUE(converterRequests().isEmpty());
}

}  // namespace
