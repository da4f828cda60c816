/*
 * Pins the exact texts, fields and equality rules of the attachment error and result types, then
 * the file size format and the JSON form of bytes. A table of factory calls goes through one
 * parameterized test, and the tests after it build values directly and compare their text form or
 * use ==. The result types write an error's own text inside theirs, so a change to the exception's
 * text form shows up in several tests.
 */
#include "core/exceptions/attachment_exception.h"
#include "core/constants/file_constraints.h"
#include "core/exceptions/attachment_processing_result.h"
#include "core/exceptions/attachment_validation_result.h"
#include "core/json/json_fields.h"
#include "data/models/attachment_payload_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <stdexcept>

namespace {

struct FactoryCase {
    const char* name;
    // Called in the test body, so the exception is built when its case runs and not while the
    // table is being registered.
    std::function<AttachmentException()> make;
    AttachmentError type;
    const char* message;
    // In this and the next two fields, nullopt is itself an expectation: the factory must leave
    // the field unset.
    std::optional<QString> fileName;
    std::optional<QString> filePath;
    std::optional<qint64> fileSize;
    // Key order matters. maxSize comes before actualSize and timeout before operation, so the
    // details must keep insertion order; a container that sorts its keys, such as QMap, would
    // change the text.
    const char* additionalData;  // as the text form writes it
};

// One exception object shared by the whole file. Copies of an exception_ptr compare equal only
// when they refer to the same object, so the equality test below needs this single instance and
// not two made alike.
const std::exception_ptr kCaughtFailure = std::make_exception_ptr(std::runtime_error("disk gone"));

class AttachmentExceptionFactories : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(AttachmentExceptionFactories, FixTheMessageAndTheFields) {
    const FactoryCase& c = GetParam();
    const AttachmentException error = c.make();
    EXPECT_EQ(error.type(), c.type);
    EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    EXPECT_EQ(error.fileName(), c.fileName);
    EXPECT_EQ(error.filePath(), c.filePath);
    EXPECT_EQ(error.fileSize(), c.fileSize);
    // None of the factories in the table sets a MIME type, so this is fixed here and not a column.
    EXPECT_EQ(error.mimeType(), std::nullopt);
    // Only the end of the text is compared, since additionalData is its last field; the full form
    // is checked once in a test of its own.
    EXPECT_TRUE(error.toString().endsWith(QStringLiteral(", additionalData: ") +
                                          QString::fromUtf8(c.additionalData) + QLatin1Char(')')))
        << error.toString().toStdString();
}

// Sizes are divided by 1024 twice: 62914560 / 1048576 gives 60.0 MB. The row with 1048577 bytes is
// well under the 50 MB limit, which shows that the factory only words the error and does not check
// the size; its message rounds to 1.0 MB while the details keep the exact count. The timeout reads
// 30s in the message but 30000 in the details. In the last row an absent name is written as null
// in the message, yet fileName() stays empty and does not hold the word.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, AttachmentExceptionFactories,
    ::testing::Values(
        FactoryCase{"fileNotFound", [] { return AttachmentException::fileNotFound("a.pdf", "/t/a.pdf"); },
                    AttachmentError::fileNotFound, "File \"a.pdf\" not found at path: /t/a.pdf", "a.pdf",
                    "/t/a.pdf", std::nullopt, "null"},
        FactoryCase{"fileTooLarge", [] { return AttachmentException::fileTooLarge("a.pdf", 62'914'560); },
                    AttachmentError::fileTooLarge,
                    "File \"a.pdf\" (60.0 MB) exceeds maximum size limit of 50.0 MB", "a.pdf", std::nullopt,
                    62'914'560, "{maxSize: 52428800, actualSize: 62914560}"},
        FactoryCase{"fileTooLarge_withPath",
                    [] { return AttachmentException::fileTooLarge("b.png", 1'048'577, "/t/b.png"); },
                    AttachmentError::fileTooLarge,
                    "File \"b.png\" (1.0 MB) exceeds maximum size limit of 50.0 MB", "b.png", "/t/b.png",
                    1'048'577, "{maxSize: 52428800, actualSize: 1048577}"},
        FactoryCase{"tooManyAttachments", [] { return AttachmentException::tooManyAttachments(12); },
                    AttachmentError::tooManyAttachments, "Too many attachments (12). Maximum allowed: 10",
                    std::nullopt, std::nullopt, std::nullopt, "{count: 12, maxCount: 10}"},
        FactoryCase{"invalidMetadata",
                    [] { return AttachmentException::invalidMetadata("a.pdf", "Missing MIME type"); },
                    AttachmentError::invalidMetadata,
                    "Invalid metadata for file \"a.pdf\": Missing MIME type", "a.pdf", std::nullopt,
                    std::nullopt, "{reason: Missing MIME type}"},
        FactoryCase{
            "permissionDenied", [] { return AttachmentException::permissionDenied("a.pdf", "/t/a.pdf"); },
            AttachmentError::permissionDenied, "Permission denied accessing file \"a.pdf\" at path: /t/a.pdf",
            "a.pdf", "/t/a.pdf", std::nullopt, "null"},
        FactoryCase{"corruptedFile",
                    [] { return AttachmentException::corruptedFile("a.png", "/t/a.png", kCaughtFailure); },
                    AttachmentError::corruptedFile,
                    "File \"a.png\" appears to be corrupted or cannot be read", "a.png", "/t/a.png",
                    std::nullopt, "null"},
        FactoryCase{"networkError",
                    [] { return AttachmentException::networkError("timed out", kCaughtFailure, "a.png"); },
                    AttachmentError::networkError, "Network error during attachment processing: timed out",
                    "a.png", std::nullopt, std::nullopt, "null"},
        FactoryCase{"processingTimeout",
                    [] { return AttachmentException::processingTimeout("a.png", "upload"); },
                    AttachmentError::processingTimeout,
                    "Processing timeout for file \"a.png\" during upload (timeout: 30s)", "a.png",
                    std::nullopt, std::nullopt, "{timeout: 30000, operation: upload}"},
        FactoryCase{"thumbnailGenerationFailed",
                    [] { return AttachmentException::thumbnailGenerationFailed("a.png", kCaughtFailure); },
                    AttachmentError::thumbnailGenerationFailed,
                    "Failed to generate thumbnail for file \"a.png\"", "a.png", std::nullopt, std::nullopt,
                    "null"},
        FactoryCase{"base64ConversionFailed",
                    [] { return AttachmentException::base64ConversionFailed("a.png", kCaughtFailure); },
                    AttachmentError::base64ConversionFailed,
                    "Failed to convert file \"a.png\" to base64 format", "a.png", std::nullopt, std::nullopt,
                    "null"},
        FactoryCase{"unknown", [] { return AttachmentException::unknown("boom"); }, AttachmentError::unknown,
                    "Unknown attachment error: boom", std::nullopt, std::nullopt, std::nullopt, "null"},
        FactoryCase{"absentNameReadsNull",
                    [] { return AttachmentException::fileNotFound(std::nullopt, "/t/x"); },
                    AttachmentError::fileNotFound, "File \"null\" not found at path: /t/x", std::nullopt,
                    "/t/x", std::nullopt, "null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttachmentException, TextFormWritesEveryFieldWithNullForAbsentOnes) {
    const AttachmentException error = AttachmentException::fileNotFound("a.pdf", "/t/a.pdf");
    EXPECT_EQ(
        error.toString(),
        QStringLiteral("AttachmentException(type: AttachmentError.fileNotFound, message: File \"a.pdf\" not "
                       "found at path: /t/a.pdf, fileName: a.pdf, filePath: /t/a.pdf, fileSize: null, "
                       "mimeType: null, originalError: null, stackTrace: null, additionalData: null)"));
    // what() must give the same text in UTF-8. The temporary byte array lives until the comparison
    // ends; a pointer kept beyond that would dangle.
    EXPECT_STREQ(error.what(), error.toString().toUtf8().constData());

    const AttachmentException unknown =
        AttachmentException::unknown("boom", "a.png", kCaughtFailure, QStringLiteral("validator.cpp:12"));
    // The original error is written as the what() text of the wrapped exception, and the stack
    // trace is the caller's string unchanged.
    EXPECT_TRUE(unknown.toString().contains(
        QStringLiteral("originalError: disk gone, stackTrace: validator.cpp:12, additionalData: null)")));
}

TEST(AttachmentException, EqualityComparesKindTextsFactsAndDetails) {
    EXPECT_EQ(AttachmentException::fileNotFound("a.pdf", "/t/a.pdf"),
              AttachmentException::fileNotFound("a.pdf", "/t/a.pdf"));
    // The reason is also part of the message, so this pair alone would not prove that details are
    // compared. The next pair keeps the message fixed and changes only the details.
    EXPECT_NE(AttachmentException::invalidMetadata("a.pdf", "Missing file path"),
              AttachmentException::invalidMetadata("a.pdf", "Missing MIME type"));
    // Same kind and message, different details.
    EXPECT_NE(
        AttachmentException(AttachmentError::unknown, "m", {.additionalData = AttachmentErrorData{{"k", 1}}}),
        AttachmentException(AttachmentError::unknown, "m",
                            {.additionalData = AttachmentErrorData{{"k", 2}}}));
    EXPECT_EQ(AttachmentException::corruptedFile("a", "/a", kCaughtFailure),
              AttachmentException::corruptedFile("a", "/a", kCaughtFailure));
    // Same kind, message and path, but one side has no original error, so the cause takes part in
    // equality.
    EXPECT_NE(AttachmentException::corruptedFile("a", "/a", kCaughtFailure),
              AttachmentException::corruptedFile("a", "/a"));
    // The details hold the limit, 10, and not the count of 11 that was passed in.
    EXPECT_EQ(AttachmentException::tooManyAttachments(11).additionalValue("maxCount").toInt(), 10);
}

TEST(AttachmentError, TextFormAndRetryableKinds) {
    EXPECT_EQ(toString(AttachmentError::thumbnailGenerationFailed),
              QStringLiteral("AttachmentError.thumbnailGenerationFailed"));
    QStringList retryable;
    for (const QString& name : attachmentErrorNames().names()) {
        // The dereference relies on each name coming from the same table that looks it up.
        if (isRetryable(*attachmentErrorNames().valueOf(name))) {
            retryable.append(name);
        }
    }
    // The order is that of names(), so reordering the table can break this check without any
    // change to what is retryable.
    EXPECT_EQ(retryable, (QStringList{"networkError", "processingTimeout"}));
    // A new kind fails here on purpose of the count, which is the moment to decide whether it is
    // retryable. The factory rows above also use eleven distinct kinds, so it needs a row there
    // too.
    EXPECT_EQ(attachmentErrorNames().names().size(), 11);
}

TEST(AttachmentValidationResult, FactoriesAndTextForm) {
    const auto failure = AttachmentValidationResult::failure({AttachmentException::tooManyAttachments(11)});
    EXPECT_FALSE(failure.isValid());
    // The error's text is embedded as toString() gives it, and warnings that were never supplied
    // are written as null, not as an empty list.
    EXPECT_EQ(failure.toString(), QStringLiteral("AttachmentValidationResult(isValid: false, errors: [") +
                                      AttachmentException::tooManyAttachments(11).toString() +
                                      QStringLiteral("], warnings: null)"));

    const auto success = AttachmentValidationResult::success(QStringList{"w1", "w2"});
    EXPECT_TRUE(success.isValid());
    // A success has no error list at all, which differs from having an empty one.
    EXPECT_EQ(success.errors(), std::nullopt);
    EXPECT_EQ(success.toString(),
              QStringLiteral("AttachmentValidationResult(isValid: true, errors: null, warnings: [w1, w2])"));
    EXPECT_EQ(success, AttachmentValidationResult::success(QStringList{"w1", "w2"}));
    // The same warnings in another order make a different result.
    EXPECT_NE(success, AttachmentValidationResult::success(QStringList{"w2", "w1"}));
}

TEST(AttachmentProcessingResult, NamesItsPayloadTypeInTheTextForm) {
    const auto text = AttachmentProcessingResult<QString>::success(QStringLiteral("hello"), QStringList{"w"});
    // The type name in the text is a fixed name for each payload type and not the C++ one: QString
    // is written as String, QByteArray as Uint8List and QList as List.
    EXPECT_EQ(text.toString(),
              QStringLiteral("AttachmentProcessingResult<String>(isSuccess: true, data: hello, "
                             "error: null, warnings: [w])"));
    const auto bytes = AttachmentProcessingResult<QByteArray>::success(QByteArray("\x01\xff", 2));
    // Bytes are written as unsigned numbers, so 0xff must read 255 even where char is signed and
    // would give -1.
    EXPECT_EQ(bytes.toString(), QStringLiteral("AttachmentProcessingResult<Uint8List>(isSuccess: true, data: "
                                               "[1, 255], error: null, warnings: null)"));
    const auto failed =
        AttachmentProcessingResult<QList<AttachmentModel>>::failure(AttachmentException::unknown("boom"));
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.data(), std::nullopt);
    // Only the start is compared, as the rest is the exception's own text, covered above.
    EXPECT_TRUE(failed.toString().startsWith(QStringLiteral(
        "AttachmentProcessingResult<List<AttachmentModel>>(isSuccess: false, data: null, error: "
        "AttachmentException(type: AttachmentError.unknown")));
    // The two failures are built separately, so equality has to compare the errors by value.
    EXPECT_EQ(failed, AttachmentProcessingResult<QList<AttachmentModel>>::failure(
                          AttachmentException::unknown("boom")));
}

TEST(FileConstraints, FormatFileSizeBoundaries) {
    // Below 1024, negatives included, the number is written whole in bytes; above that it has one
    // decimal. The unit is chosen before rounding: 1048575 is one byte short of a megabyte, so it
    // stays in KB and 1023.999 rounds up to 1024.0 KB. One byte over 50 MB still reads 50.0 MB, so
    // the text cannot be used to tell which side of a limit a size is on.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {41'943'040, "40.0 MB"},
        {52'428'800, "50.0 MB"},
        {52'428'801, "50.0 MB"},
        {62'914'560, "60.0 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        // The raw size is added to the failure message, because the loop would otherwise not show
        // which case failed.
        EXPECT_EQ(FileConstraints::formatFileSize(bytes), QString::fromUtf8(text)) << bytes;
    }
}

TEST(JsonFieldsBytes, EmptyBytesRoundTripAsAnEmptyList) {
    const QJsonValue json = JsonFields::bytesToJson(QByteArray());
    EXPECT_EQ(json, QJsonValue(QJsonArray()));
    // An absent optional does not equal an empty QByteArray, so this also shows that an empty list
    // is read back as a present value.
    EXPECT_EQ(JsonFields::optionalBytes(QJsonObject{{"b", json}}, u"b"), QByteArray());
    // Absent bytes become JSON null, which keeps them distinct from the empty list above.
    EXPECT_EQ(JsonFields::bytesToJson(std::nullopt), QJsonValue(QJsonValue::Null));
}

}  // namespace
