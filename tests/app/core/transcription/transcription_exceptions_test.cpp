/*
 * Checks the texts, retry flags and causes of the transcription exceptions. A table lists one case
 * for each variant with the texts it must carry, and a single parameterized test builds the
 * exception and compares every field. Separate tests cover what the table leaves out: how a cause
 * is stored, the name StorageException prints, and the extra fields of StorageFullException. The
 * texts are compared in full, so a change of wording has to be made here too.
 */
#include "core/exceptions/transcription_exceptions.h"
#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/helpers/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace transcription;

// The exception is kept as a function that makes it, so the table can hold different classes in
// one type and each test gets a fresh object.
struct VariantCase {
    const char* name;
    std::function<std::shared_ptr<TranscriptionException>()> make;
    const char* message;
    const char* userMessage;
    const char* recoverySuggestion;
    bool isRetryable;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VariantCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const VariantCase& variant, std::ostream* out) {
    *out << variant.name;
}

template <typename T, typename... Args>
std::function<std::shared_ptr<TranscriptionException>()> maker(Args... args) {
    // The arguments are captured by value because the function is called long after maker has
    // returned, when the test runs.
    return [=] { return std::make_shared<T>(args...); };
}

class TranscriptionExceptionVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(TranscriptionExceptionVariants, CarryTheirTextsAndRetryFlag) {
    const VariantCase& variant = GetParam();
    const std::shared_ptr<TranscriptionException> exception = variant.make();
    EXPECT_EQ(exception->message(), QString::fromUtf8(variant.message));
    EXPECT_EQ(exception->userMessage(), QString::fromUtf8(variant.userMessage));
    EXPECT_EQ(exception->recoverySuggestion(), QString::fromUtf8(variant.recoverySuggestion));
    EXPECT_EQ(exception->isRetryable(), variant.isRetryable);
    // The prefix is the base class name for every variant in the table, not the name of the class
    // thrown.
    EXPECT_EQ(QString::fromUtf8(exception->what()),
              QStringLiteral("TranscriptionException: ") + variant.message);
    // No case in the table passes a cause, and none may appear by default.
    EXPECT_FALSE(exception->cause());
}

// The arguments show up in the texts only in part. The permission flag changes the user message,
// the suggestion and the retry flag but not the message itself. The operation of
// FileSystemException appears in its message alone, and the 96 and 100 of StorageFullException and
// the 120,000 ms of TimeoutException appear in no text. The first field also becomes the test's
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TranscriptionExceptionVariants,
    ::testing::Values(
        VariantCase{"permission_asked", maker<PermissionDeniedException>(QStringLiteral("Microphone"), false),
                    "Microphone permission denied",
                    "Microphone access is required. Please grant permission to continue.",
                    "Grant permission when prompted", true},
        VariantCase{"permission_permanent",
                    maker<PermissionDeniedException>(QStringLiteral("Microphone"), true),
                    "Microphone permission denied",
                    "Microphone access has been permanently denied. Please enable it in app settings.",
                    "Open app settings to enable permission", false},
        VariantCase{"hardware", maker<HardwareException>(QStringLiteral("Microphone")),
                    "Microphone hardware error",
                    "Unable to access Microphone. Please check your device and try again.",
                    "Check device hardware and restart the app if needed", true},
        VariantCase{"storage_full", maker<StorageFullException>(96, 100, QStringList{}), "Storage is full",
                    "Storage is full. Please delete old recordings to continue.",
                    "Delete old recordings or increase storage limit", false},
        VariantCase{"network", maker<TranscriptionNetworkException>(), "Network error during transcription",
                    "Transcription service is temporarily unavailable. Please try again.",
                    "Wait a moment and try again", true},
        VariantCase{"service", maker<TranscriptionServiceException>(QStringLiteral("Google Speech")),
                    "Google Speech transcription failed", "Transcription failed. Please try recording again.",
                    "Try recording again with clearer audio", true},
        VariantCase{"audio_file", maker<AudioFileCorruptionException>(), "Audio file is corrupted",
                    "Audio file is corrupted and cannot be recovered.", "Record a new audio file", false},
        VariantCase{"file_system_copy", maker<FileSystemException>(QStringLiteral("copy file")),
                    "File system error during copy file", "File system error occurred. Please try again.",
                    "Try again or restart the app", true},
        VariantCase{"file_system_save", maker<FileSystemException>(QStringLiteral("save recording")),
                    "File system error during save recording",
                    "File system error occurred. Please try again.", "Try again or restart the app", true},
        VariantCase{
            "timeout",
            maker<TimeoutException>(std::chrono::milliseconds(120000), QStringLiteral("transcription")),
            "Operation timed out", "Operation timed out. Please try again.",
            "Try again with a shorter recording or check your connection", true},
        VariantCase{"database_recoverable", maker<DatabaseCorruptionException>(true),
                    "Database corruption detected",
                    "Database corruption detected. Attempting automatic recovery...",
                    "Automatic recovery will be attempted", true},
        VariantCase{"database_lost", maker<DatabaseCorruptionException>(false),
                    "Database corruption detected",
                    "Database corruption detected. Your transcription history may be lost.",
                    "Database will be reset. Previous transcriptions may be lost.", false}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

// A StateError is not stored as it is: the constructor puts a GeneralException in its place.
TEST(TranscriptionExceptionCause, AProgrammingErrorIsKeptAsAPlainExceptionWithItsText) {
    const HardwareException exception(QStringLiteral("Microphone"), QStringLiteral("USB"),
                                      std::make_exception_ptr(StateError(QStringLiteral("no device"))));
    ASSERT_TRUE(exception.cause());
    EXPECT_THROW(std::rethrow_exception(exception.cause()), GeneralException);
    // The text shows both layers: "Exception: " from the replacement, then "Bad state: no device",
    // the text of the StateError.
    EXPECT_EQ(exceptionText(exception.cause()), QStringLiteral("Exception: Bad state: no device"));
    EXPECT_EQ(exception.deviceInfo(), QStringLiteral("USB"));
}

// Unlike a StateError, a transcription exception is stored unchanged, so a handler can rethrow the
// cause and catch it by its own type.
TEST(TranscriptionExceptionCause, AnExceptionIsKeptItself) {
    const std::exception_ptr network = std::make_exception_ptr(TranscriptionNetworkException());
    const TranscriptionServiceException exception(QStringLiteral("Google Speech"), network);
    // Two exception_ptr values are equal when they refer to the same exception object, so a copy
    // or a wrapper would fail here even with the same text.
    EXPECT_EQ(exception.cause(), network);
}

// StorageException puts its own name before the message, where the variants in the table print
// "TranscriptionException".
TEST(StorageExceptionText, PrintsItsOwnName) {
    const StorageException exception(QStringLiteral("Failed to clear transcription history: x"));
    EXPECT_STREQ(exception.what(), "StorageException: Failed to clear transcription history: x");
}

// Used space comes first and the limit second. The two numbers differ, so swapped arguments would
// be noticed, which the table cannot do because its texts leave them out.
TEST(StorageFullExceptionFields, KeepUsageLimitAndNames) {
    const StorageFullException exception(96, 100, {QStringLiteral("Transcription from 2024-01-02")});
    EXPECT_EQ(exception.usedMB(), 96);
    EXPECT_EQ(exception.limitMB(), 100);
    EXPECT_EQ(exception.oldestFiles(), QStringList{QStringLiteral("Transcription from 2024-01-02")});
}

}  // namespace
