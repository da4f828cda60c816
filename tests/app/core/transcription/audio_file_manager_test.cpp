/*
 * Checks validation, storage accounting and clean-up of audio files against a real temporary
 * folder. A fixture places files of a given size and age there, and the manager under test shares
 * the fixture's fake clock, so ages are exact whatever the real time is. Three tables drive most
 * of the checks, each row giving the files to place and the result expected from the manager. The
 * clean-up test then looks at the disk again to see which files are left.
 */
#include "core/services/transcription/audio_file_manager.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr qint64 kMB = 1024 * 1024;

// The path is relative to the temporary folder and names the subfolder, recordings or
// temp_recordings, as the two follow different rules for deletion.
struct AudioFile {
    QString relativePath;
    qint64 bytes;
    // Age at the start of the test, measured on the fake clock.
    std::chrono::hours age;
};

class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A sparse file of `bytes` whose modification time lies `age` before the clock's now.
    void place(const AudioFile& file, const QByteArray& head = "RIFF\0\0\0\0WAVE") {
        const QString path = QDir(m_dir.path()).filePath(file.relativePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(head.left(file.bytes));
        // Growing the file writes no data, which keeps rows of several hundred megabytes quick;
        // the added part reads as zeros.
        ASSERT_TRUE(out.resize(file.bytes));
        // Set last, because writing and resizing move the modification time to the real present.
        // The age is negated: 5 hours become a time 5 hours before the fake now.
        ASSERT_TRUE(out.setFileTime((m_clock.now() + std::chrono::microseconds(-file.age)).toDateTime(),
                                    QFileDevice::FileModificationTime));
    }

    void placeAll(const QList<AudioFile>& files) {
        for (const AudioFile& file : files) {
            place(file);
        }
    }

    QString path(const QString& relativePath) const { return QDir(m_dir.path()).filePath(relativePath); }

    bool exists(const QString& relativePath) const { return QFileInfo::exists(path(relativePath)); }

    LogCapture m_log;
    QTemporaryDir m_dir;
    FakeClock m_clock;
    AudioFileManager m_manager{m_dir.path(), m_clock};
};

struct ValidationCase {
    const char* name;
    const char* file;
    qint64 bytes;
    QByteArray head;
    std::optional<QString> error;
};

void PrintTo(const ValidationCase& validation, std::ostream* out) {
    *out << validation.name;
}

class AudioFileValidation : public AudioFiles, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(AudioFileValidation, ChecksSizeExtensionAndWavHeaderInThisOrder) {
    const ValidationCase& validation = GetParam();
    place({QStringLiteral("recordings/") + validation.file, validation.bytes, std::chrono::hours(0)},
          validation.head);
    const FileValidationResult result =
        m_manager.validateAudioFile(path(QStringLiteral("recordings/") + validation.file));
    EXPECT_EQ(result.isValid, !validation.error);
    EXPECT_EQ(result.error, validation.error);
    // Size and time are reported for rejected files as well; a missing file, in contrast, leaves
    // them unset.
    EXPECT_EQ(result.fileSize, validation.bytes);
    EXPECT_TRUE(result.lastModified);
}

// The length is given because the header holds zero bytes, at which a plain C string would end.
const QByteArray kWavHead("RIFF\x10\0\0\0WAVE", 12);

// 1024 bytes is the smallest size accepted, tested from both sides. The mp3 row has no RIFF header
// and is still valid, and the text file carries a proper WAV header, so its extension alone is the
// cause of the refusal.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioFileValidation,
    ::testing::Values(
        ValidationCase{"upper_case_wav_of_1024_bytes", "A.WAV", 1024, kWavHead, std::nullopt},
        ValidationCase{"1023_bytes", "a.wav", 1023, kWavHead, QStringLiteral("File too small (1023 bytes)")},
        ValidationCase{"mp3_without_header_check", "a.mp3", 2000, "ID3", std::nullopt},
        ValidationCase{"text_file", "a.txt", 2000, kWavHead, QStringLiteral("Invalid audio file extension")},
        ValidationCase{"wav_without_riff", "a.wav", 2000, "RIFX\0\0\0\0WAVE",
                       QStringLiteral("Corrupted WAV file header")},
        ValidationCase{"wav_without_wave", "a.wav", 2000, "RIFF\0\0\0\0AVI ",
                       QStringLiteral("Corrupted WAV file header")}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// The optional fields stay empty instead of holding 0, so an absent file can be told from an empty
// one.
TEST_F(AudioFiles, AMissingFileIsInvalidWithoutSizeOrTime) {
    EXPECT_EQ(
        m_manager.validateAudioFile(path(QStringLiteral("recordings/none.wav"))),
        (FileValidationResult{false, QStringLiteral("File does not exist"), std::nullopt, std::nullopt}));
}

struct UsageCase {
    const char* name;
    QList<AudioFile> files;
    // In order: number of audio files, megabytes used and left, used share of the 500, whether the
    // limit is near, and the names of the oldest files.
    StorageInfo expected;
    const char* message;
};

void PrintTo(const UsageCase& usage, std::ostream* out) {
    *out << usage.name;
}

class StorageUsage : public AudioFiles, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(StorageUsage, CountsAudioOfBothFoldersAndWordsTheMessage) {
    placeAll(GetParam().files);
    const StorageInfo info = m_manager.getStorageInfo();
    EXPECT_EQ(info, GetParam().expected);
    EXPECT_EQ(m_manager.getStorageFeedbackMessage(info), QString::fromUtf8(GetParam().message));
}

// In a_quarter_half 150 + 50 + 50 = 250 MB of 500 give 0.5; notes.txt isn't counted, the subfolder
// is, and the names run from the oldest, deep.m4a at 9 hours, to the newest. The near-limit flag
// is set at 0.8, and the wording changes again at 0.95. A sixth file counts towards the totals,
// but the list stops at five, leaving out the newest.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StorageUsage,
    ::testing::Values(
        UsageCase{"no_folders", {}, {0, 0, 500, 0.0, false, {}}, "Storage usage: 0MB of 500MB available."},
        UsageCase{"a_quarter_half",
                  {{"recordings/old.wav", 150 * kMB, std::chrono::hours(5)},
                   {"recordings/sub/deep.m4a", 50 * kMB, std::chrono::hours(9)},
                   {"temp_recordings/t.aac", 50 * kMB, std::chrono::hours(1)},
                   {"recordings/notes.txt", 300 * kMB, std::chrono::hours(20)}},
                  {3, 250, 250, 0.5, false, {"deep.m4a", "old.wav", "t.aac"}},
                  "Using 250MB of 500MB storage (50%)."},
        UsageCase{"near_the_limit",
                  {{"recordings/a.wav", 400 * kMB, std::chrono::hours(1)}},
                  {1, 400, 100, 0.8, true, {"a.wav"}},
                  "Storage is getting full (400MB/500MB). Consider cleaning up old files."},
        UsageCase{"almost_full",
                  {{"recordings/a.wav", 475 * kMB, std::chrono::hours(1)}},
                  {1, 475, 25, 0.95, true, {"a.wav"}},
                  "Storage is almost full (475MB/500MB). Please delete old recordings."},
        UsageCase{"six_files_list_five",
                  {{"recordings/1.wav", kMB, std::chrono::hours(6)},
                   {"recordings/2.wav", kMB, std::chrono::hours(5)},
                   {"recordings/3.wav", kMB, std::chrono::hours(4)},
                   {"recordings/4.wav", kMB, std::chrono::hours(3)},
                   {"recordings/5.wav", kMB, std::chrono::hours(2)},
                   {"temp_recordings/6.wav", kMB, std::chrono::hours(1)}},
                  {6, 6, 494, 6.0 / 500, false, {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}},
                  "Storage usage: 6MB of 500MB available."}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// gone holds the files that must have been deleted; the test takes each other file of the row as
// one that must remain.
struct CleanupCase {
    const char* name;
    QList<AudioFile> files;
    int deleted;
    QStringList gone;
};

void PrintTo(const CleanupCase& cleanup, std::ostream* out) {
    *out << cleanup.name;
}

class AutoCleanup : public AudioFiles, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(AutoCleanup, DeletesByAgeAndThenTheOldestNearTheLimit) {
    placeAll(GetParam().files);
    EXPECT_EQ(m_manager.performAutoCleanup(), GetParam().deleted);
    for (const AudioFile& file : GetParam().files) {
        EXPECT_EQ(exists(file.relativePath), !GetParam().gone.contains(file.relativePath))
            << file.relativePath.toStdString();
    }
}

// In by_age, 30 days and 1 hour is too old for recordings, 29 days isn't, and in temp_recordings 2
// hours already is; the subfolder and the .txt file stay despite their 90 days. In the next row 4
// x 100 MB reach 0.8 of the limit, and only the oldest is deleted, leaving 300 MB. The last row
// holds 410 MB, yet with only 10 MB directly in recordings nothing is deleted.
INSTANTIATE_TEST_SUITE_P(
    Folders, AutoCleanup,
    ::testing::Values(CleanupCase{"nothing", {}, 0, {}},
                      CleanupCase{"by_age",
                                  {{"recordings/month_old.wav", 2000, std::chrono::hours(24 * 30 + 1)},
                                   {"recordings/recent.wav", 2000, std::chrono::hours(24 * 29)},
                                   {"recordings/sub/ancient.wav", 2000, std::chrono::hours(24 * 90)},
                                   {"recordings/ancient.txt", 2000, std::chrono::hours(24 * 90)},
                                   {"temp_recordings/left_over.wav", 2000, std::chrono::hours(2)},
                                   {"temp_recordings/in_progress.wav", 2000, std::chrono::hours(0)}},
                                  2,
                                  {"recordings/month_old.wav", "temp_recordings/left_over.wav"}},
                      CleanupCase{"storage_limit_deletes_the_oldest",
                                  {{"recordings/a.wav", 100 * kMB, std::chrono::hours(4)},
                                   {"recordings/b.wav", 100 * kMB, std::chrono::hours(3)},
                                   {"recordings/c.wav", 100 * kMB, std::chrono::hours(2)},
                                   {"recordings/d.wav", 100 * kMB, std::chrono::hours(1)}},
                                  1,
                                  {"recordings/a.wav"}},
                      CleanupCase{"storage_limit_spares_temp_and_subfolders",
                                  {{"recordings/sub/a.wav", 300 * kMB, std::chrono::hours(4)},
                                   {"temp_recordings/b.wav", 100 * kMB, std::chrono::hours(0)},
                                   {"recordings/c.wav", 10 * kMB, std::chrono::hours(1)}},
                                  0,
                                  {}}),
    [](const ::testing::TestParamInfo<CleanupCase>& info) { return std::string(info.param.name); });

}  // namespace
