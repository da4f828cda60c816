/*
 * Turns each combination of storage type, file on disk, cloud URL and availability flag into a
 * record, then checks both the display decision and the repaired record for it. The parameterised
 * fixture writes the file where the row asks for one, and the same unchanged record goes to both
 * calls. Two further tests keep a service through several calls, to show when an earlier decision
 * is reused, and check the summary counts against the stored flags.
 */
#include "data/services/attachment_display_service.h"

#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kDisplayCloudUrl = QStringLiteral("https://files.example.test/public/chat-attachments/a.png");

// The first four fields are the input; the rest are the expected results of two separate calls on
// that same input.
struct DisplayCase {
    AttachmentStorageType storage;
    bool filePresent;
    bool hasCloudUrl;
    bool isAvailable;
    // The decision: available with the local path or the cloud URL, or unavailable with this reason.
    AttachmentDisplayState state;
    const char* sourceOrReason;  // "path", "url" or the reason text
    // What validateAndRepairAttachments makes of the record.
    AttachmentStorageType repairedStorage;
    bool repairedAvailable;
};

// These texts are compared exactly. The first is expected in every row whose flag is off, even
// when a file or URL exists; the second needs the flag on and no usable source.
constexpr char kMarkedUnavailable[] = "Attachment marked as unavailable";
constexpr char kCouldNotAccess[] = "Could not access attachment file";

// Parameter names must be unique within the suite. All four inputs go into the name, and no two
// rows share them, so a row ends in something like "_nofile_url_available".
std::string displayCaseName(const ::testing::TestParamInfo<DisplayCase>& info) {
    const DisplayCase& row = info.param;
    return toString(row.storage).toStdString() + (row.filePresent ? "_file" : "_nofile") +
           (row.hasCloudUrl ? "_url" : "_nourl") + (row.isAvailable ? "_available" : "_unavailable");
}

// GoogleTest builds a new fixture for each row, so neither a file nor a decision remembered by the
// service carries over to the next one.
class AttachmentDisplayMatrix : public ::testing::TestWithParam<DisplayCase> {
protected:
    // The path is filled in even when no file is written, so a "nofile" row has a path that leads
    // nowhere rather than an empty one.
    AttachmentModel attachmentFor(const DisplayCase& row) {
        const QString path = m_dir.filePath(QStringLiteral("a.png"));
        if (row.filePresent) {
            // The file closes at the end of this block, which puts its four bytes on disk before
            // the service looks. They match the size of 4 in the record.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG");
        }
        AttachmentModel attachment{.id = QStringLiteral("att-1"),
                                   .name = QStringLiteral("a.png"),
                                   .path = path,
                                   .size = 4,
                                   .mimeType = QStringLiteral("image/png"),
                                   .type = AttachmentType::image};
        attachment.storageType = row.storage;
        attachment.isAvailable = row.isAvailable;
        if (row.hasCloudUrl) {
            attachment.cloudUrl = kDisplayCloudUrl;
        }
        return attachment;
    }

    QTemporaryDir m_dir;
    AttachmentDisplayService m_service;
};

TEST_P(AttachmentDisplayMatrix, DecidesTheSourceAndRepairsTheStorageFacts) {
    const DisplayCase& row = GetParam();
    const AttachmentModel attachment = attachmentFor(row);

    const AttachmentDisplayData decision = awaitTask(m_service.prepareAttachmentForDisplay(attachment));

    EXPECT_EQ(decision.state, row.state);
    const QString expected = QString::fromUtf8(row.sourceOrReason);
    if (row.state == AttachmentDisplayState::available) {
        // The word "path" in the row selects the temporary path, which is known only at run time;
        // otherwise the fixed URL is expected.
        EXPECT_EQ(decision.displayUrl, expected == u"path" ? attachment.path : kDisplayCloudUrl);
        EXPECT_EQ(decision.reason, std::nullopt);
    } else {
        EXPECT_EQ(decision.reason, expected);
        EXPECT_EQ(decision.displayUrl, std::nullopt);
        // An unavailable decision names the record as it was given, not a repaired copy.
        EXPECT_EQ(decision.attachment, attachment);
    }

    // The flag given on input does not affect the repair: rows that differ only in it expect the
    // same repaired storage type and availability.
    const QList<AttachmentModel> repaired = awaitTask(m_service.validateAndRepairAttachments({attachment}));
    ASSERT_EQ(repaired.size(), 1);
    EXPECT_EQ(repaired[0].storageType, row.repairedStorage);
    EXPECT_EQ(repaired[0].isAvailable, row.repairedAvailable);
    // Putting the two repairable fields back to their input values lets one comparison cover every
    // other field of the record.
    AttachmentModel rest = repaired[0];
    rest.storageType = attachment.storageType;
    rest.isAvailable = attachment.isAvailable;
    EXPECT_EQ(rest, attachment) << "a repair changes only the storage type and availability";
}

using S = AttachmentStorageType;
using D = AttachmentDisplayState;

// A local record with file and URL shows the path and is repaired to both. A cloud record ignores
// its file: with a file but no URL it could not be accessed and is repaired to unavailable. A both
// record that has lost one copy becomes local or cloud, whichever is left, but with neither it
// stays both and only its availability drops.
INSTANTIATE_TEST_SUITE_P(
    Matrix, AttachmentDisplayMatrix,
    ::testing::Values(
        DisplayCase{S::local, true, true, true, D::available, "path", S::both, true},
        DisplayCase{S::local, true, true, false, D::unavailable, kMarkedUnavailable, S::both, true},
        DisplayCase{S::local, true, false, true, D::available, "path", S::local, true},
        DisplayCase{S::local, true, false, false, D::unavailable, kMarkedUnavailable, S::local, true},
        DisplayCase{S::local, false, true, true, D::available, "url", S::cloud, true},
        DisplayCase{S::local, false, true, false, D::unavailable, kMarkedUnavailable, S::cloud, true},
        DisplayCase{S::local, false, false, true, D::unavailable, kCouldNotAccess, S::local, false},
        DisplayCase{S::local, false, false, false, D::unavailable, kMarkedUnavailable, S::local, false},
        DisplayCase{S::cloud, true, true, true, D::available, "url", S::cloud, true},
        DisplayCase{S::cloud, true, true, false, D::unavailable, kMarkedUnavailable, S::cloud, true},
        DisplayCase{S::cloud, true, false, true, D::unavailable, kCouldNotAccess, S::cloud, false},
        DisplayCase{S::cloud, true, false, false, D::unavailable, kMarkedUnavailable, S::cloud, false},
        DisplayCase{S::cloud, false, true, true, D::available, "url", S::cloud, true},
        DisplayCase{S::cloud, false, true, false, D::unavailable, kMarkedUnavailable, S::cloud, true},
        DisplayCase{S::cloud, false, false, true, D::unavailable, kCouldNotAccess, S::cloud, false},
        DisplayCase{S::cloud, false, false, false, D::unavailable, kMarkedUnavailable, S::cloud, false},
        DisplayCase{S::both, true, true, true, D::available, "path", S::both, true},
        DisplayCase{S::both, true, true, false, D::unavailable, kMarkedUnavailable, S::both, true},
        DisplayCase{S::both, true, false, true, D::available, "path", S::local, true},
        DisplayCase{S::both, true, false, false, D::unavailable, kMarkedUnavailable, S::local, true},
        DisplayCase{S::both, false, true, true, D::available, "url", S::cloud, true},
        DisplayCase{S::both, false, true, false, D::unavailable, kMarkedUnavailable, S::cloud, true},
        DisplayCase{S::both, false, false, true, D::unavailable, kCouldNotAccess, S::both, false},
        DisplayCase{S::both, false, false, false, D::unavailable, kMarkedUnavailable, S::both, false}),
    displayCaseName);

class AttachmentDisplayServiceTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    AttachmentDisplayService m_service;
};

// The calls build on each other through the one service in the fixture, so their order matters:
// decide, delete the file, ask again, change inline content, then change the URL.
TEST_F(AttachmentDisplayServiceTest, KeepsADecisionUntilTheRecordChanges) {
    const QString path = m_dir.filePath(QStringLiteral("kept.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG");
    // Closed by hand because the file object lives until the end of the test, while the service
    // must find the bytes now.
    file.close();
    AttachmentModel attachment{.id = QStringLiteral("att-2"),
                               .name = QStringLiteral("kept.png"),
                               .path = path,
                               .size = 4,
                               .mimeType = QStringLiteral("image/png"),
                               .type = AttachmentType::image};

    const AttachmentDisplayData first = awaitTask(m_service.prepareAttachmentForDisplay(attachment));
    ASSERT_EQ(first.state, AttachmentDisplayState::available);
    // With the file gone and no URL, a new look would find no source. An equal answer therefore
    // shows that the first decision was reused.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(awaitTask(m_service.prepareAttachmentForDisplay(attachment)), first);
    // Inline content is not part of what a decision reads; the answer carries the record as given.
    attachment.base64Data = QStringLiteral("data:image/png;base64,iVBORw==");
    EXPECT_EQ(awaitTask(m_service.prepareAttachmentForDisplay(attachment)),
              AttachmentDisplayData::available(attachment, path));

    // The URL is part of what a decision depends on, so the kept one no longer applies. The file
    // is still missing, which leaves the URL as the source.
    attachment.cloudUrl = kDisplayCloudUrl;
    const AttachmentDisplayData changed = awaitTask(m_service.prepareAttachmentForDisplay(attachment));
    EXPECT_EQ(changed, AttachmentDisplayData::available(attachment, kDisplayCloudUrl));
}

// The records carry only a type and a flag, so no file is looked up. The expected values are the
// total, the number unavailable, and whether an available image is among them: an available image
// with an unavailable document gives 2, 1, true, while a lone unavailable image gives 1, 1, false.
TEST_F(AttachmentDisplayServiceTest, SummarisesTheStoredFlags) {
    const auto stored = [](AttachmentType type, bool available) {
        AttachmentModel attachment;
        attachment.type = type;
        attachment.isAvailable = available;
        return attachment;
    };
    EXPECT_EQ(AttachmentDisplayService::getAttachmentDisplaySummary({}),
              (AttachmentDisplaySummary{0, 0, false}));
    EXPECT_EQ(AttachmentDisplayService::getAttachmentDisplaySummary(
                  {stored(AttachmentType::image, true), stored(AttachmentType::document, false)}),
              (AttachmentDisplaySummary{2, 1, true}));
    EXPECT_EQ(AttachmentDisplayService::getAttachmentDisplaySummary({stored(AttachmentType::image, false)}),
              (AttachmentDisplaySummary{1, 1, false}));
    EXPECT_EQ(AttachmentDisplayService::getAttachmentDisplaySummary(
                  {stored(AttachmentType::document, true), stored(AttachmentType::other, true)}),
              (AttachmentDisplaySummary{2, 0, false}));
}

}  // namespace
