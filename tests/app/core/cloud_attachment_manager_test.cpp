// The background uploader against the local backend: rows, objects and thumbnails per kind of file,
// object names fit for storage, failures that leave a stated row, strict queue order and dispose.

#include "core/services/cloud/cloud_attachment_manager.h"

#include "app/core/cloud_history_fixture.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QRegularExpression>

namespace {

// The tests that save a message use this one chat. attachmentRows() does not filter by chat, so
// the exact row counts below also rely on a test starting with no attachments of its own.
const QString kUploadChatId = QStringLiteral("chat-uploads");

// Chosen apart from the file name, so a case can pair a .png name with bytes that no image decoder
// accepts.
enum class UploadBytes { png, garbage, text };

// One file to upload and what must be stored for it. The first three fields are the input, the
// rest the expected row and object.
struct UploadCase {
    const char* name;
    const char* fileName;
    UploadBytes bytes;
    // Keeps the dot and the case of the name on disk: "Report.PDF" gives ".PDF", while its object
    // is named "report.pdf". Empty when the name has no extension.
    const char* fileType;
    // Checked in two places, the attachment row and the content type of the stored object.
    const char* mimeType;
    const char* attachmentType;
    /// The object's name after "<ms>_".
    const char* objectName;
    // True needs an image that really decodes. broken.png has the type "image" and still expects
    // false.
    bool thumbnail;
};

class CloudUploadKindTest : public CloudHistoryFixture, public ::testing::WithParamInterface<UploadCase> {
protected:
    // The garbage starts like a PNG signature and goes on as plain text, so its first bytes alone
    // do not tell it from an image; decoding it does. Text leaves the switch by break and gets the
    // return at the end.
    QByteArray bytesOf(UploadBytes kind) {
        switch (kind) {
            case UploadBytes::png:
                return pngBytes(40, 20);
            case UploadBytes::garbage:
                return QByteArrayLiteral("\x89PNG but not really an image");
            case UploadBytes::text:
                break;
        }
        return QByteArrayLiteral("some content\n");
    }
};

// Saves a message with one file, runs the queue, then compares three things: the attachment row,
// the object in the chat bucket and the object in the thumbnail bucket. Cases without a thumbnail
// return early, after checking that no trace of one exists.
TEST_P(CloudUploadKindTest, StoresTheFileWithItsRowAndAThumbnailForImages) {
    const UploadCase& upload = GetParam();
    const QByteArray bytes = bytesOf(upload.bytes);
    const QString fileName = QString::fromUtf8(upload.fileName);
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(history.saveMessage(
        userMessage(kUploadChatId, QStringLiteral("See attached"), {writeFile(fileName, bytes)})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    // A failed task counts as ended too, so this wait alone does not prove success; the
    // upload_status check below does.
    ASSERT_TRUE(drainUploads(1));
    // The task's name begins with the message id and an underscore. What follows is left open
    // here.
    EXPECT_TRUE(
        logged(QStringLiteral("CloudAttachmentManager: Queued upload task: ") + saved.value->id + u'_'));
    EXPECT_TRUE(logged(QStringLiteral("CloudAttachmentManager: Task completed: ") + saved.value->id + u'_'));

    const QJsonArray rows = attachmentRows();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    EXPECT_EQ(row.value(u"file_name").toString(), fileName);
    EXPECT_EQ(row.value(u"file_type").toString(), QString::fromUtf8(upload.fileType));
    EXPECT_EQ(row.value(u"mime_type").toString(), QString::fromUtf8(upload.mimeType));
    EXPECT_EQ(row.value(u"attachment_type").toString(), QString::fromUtf8(upload.attachmentType));
    EXPECT_EQ(row.value(u"file_size").toInteger(), bytes.size());
    EXPECT_EQ(row.value(u"upload_status").toString(), QStringLiteral("completed"));
    // A missing key would be undefined, not null, and fail here. The column must be in the answer
    // and hold no text.
    EXPECT_TRUE(row.value(u"error_message").isNull());

    const QString storagePath = row.value(u"storage_path").toString();
    // Anchored, so nothing may stand before or after. For Report.PDF the form is "<user
    // id>/<message id>/<digits>_report.pdf". The fixed parts are escaped because a bare dot in
    // "report.pdf" would match any character.
    const QRegularExpression pathForm(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(adaId + u'/' + saved.value->id + u'/') + QStringLiteral("\\d+_") +
        QRegularExpression::escape(QString::fromUtf8(upload.objectName))));
    EXPECT_TRUE(pathForm.match(storagePath).hasMatch()) << storagePath.toStdString();
    // The rows come back as JSON, which cannot carry raw bytes, hence the base64.
    const QJsonArray stored = backend.selectRows(
        QStringLiteral("select name, content_type, encode(bytes, 'base64') as bytes from storage.objects "
                       "where bucket_id = 'chat-attachments'"));
    ASSERT_EQ(stored.size(), 1);
    // The path in the row is how the object is found again, so the two must agree to the letter.
    EXPECT_EQ(stored.first().toObject().value(u"name").toString(), storagePath);
    EXPECT_EQ(stored.first().toObject().value(u"content_type").toString(),
              QString::fromUtf8(upload.mimeType));
    // PostgreSQL breaks long base64 into lines; fromBase64 skips those line breaks by default, so
    // the bytes still compare equal.
    EXPECT_EQ(QByteArray::fromBase64(stored.first().toObject().value(u"bytes").toString().toLatin1()), bytes);

    const QJsonArray thumbnails =
        backend.selectRows(QStringLiteral("select name, encode(bytes, 'base64') as bytes from "
                                          "storage.objects where bucket_id = 'chat-thumbnails'"));
    // For the undecodable PNG this means more than for a text file: the row is still completed,
    // its thumbnail path stays null, and no failed thumbnail is logged.
    if (!upload.thumbnail) {
        EXPECT_TRUE(thumbnails.isEmpty());
        EXPECT_TRUE(row.value(u"thumbnail_path").isNull());
        EXPECT_FALSE(logged(QStringLiteral("Failed to generate thumbnail")));
        return;
    }
    // attachmentRows() does not select the id, so it is fetched on its own. One row is certain
    // after the size check above.
    const QString attachmentId =
        backend.selectRows(QStringLiteral("select id::text from public.chat_attachments"))
            .first()
            .toObject()
            .value(u"id")
            .toString();
    // Built from the user and the attachment id, without message id or file name, so it tells
    // nothing of the chat it belongs to.
    const QString thumbnailPath =
        adaId + QStringLiteral("/thumbnails/") + attachmentId + QStringLiteral(".png");
    EXPECT_EQ(row.value(u"thumbnail_path").toString(), thumbnailPath);
    ASSERT_EQ(thumbnails.size(), 1);
    EXPECT_EQ(thumbnails.first().toObject().value(u"name").toString(), thumbnailPath);
    const QByteArray png =
        QByteArray::fromBase64(thumbnails.first().toObject().value(u"bytes").toString().toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    const QImage thumbnail = QImage::fromData(png, "PNG");
    // The source is 40 by 20. Scaled five times it becomes 200 by 100, so small pictures are
    // enlarged and the 2:1 shape is kept.
    EXPECT_EQ(thumbnail.size(), QSize(200, 100));
    EXPECT_TRUE(logged(QStringLiteral("CloudAttachmentManager: Thumbnail generated: ") + attachmentId));
}

// Two names show the rule for object names. "Été #1 ..\draft (v2).txt" loses its accents and
// capitals, and the spaces, the hash, the backslash and the brackets become one underscore apiece,
// while dots and digits stay. In "报告 [final].txt" the two Chinese characters, the space and the
// opening bracket give the four leading underscores. The case names use underscores because gtest
// allows just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Files, CloudUploadKindTest,
                         ::testing::Values(UploadCase{"png", "photo.png", UploadBytes::png, ".png",
                                                      "image/png", "image", "photo.png", true},
                                           UploadCase{"no_extension", "README", UploadBytes::text, "",
                                                      "application/octet-stream", "file", "readme", false},
                                           UploadCase{"pdf", "Report.PDF", UploadBytes::text, ".PDF",
                                                      "application/pdf", "document", "report.pdf", false},
                                           UploadCase{"mp3", "song.mp3", UploadBytes::text, ".mp3",
                                                      "audio/mpeg", "audio", "song.mp3", false},
                                           UploadCase{"mov", "clip.mov", UploadBytes::text, ".mov",
                                                      "video/quicktime", "video", "clip.mov", false},
                                           UploadCase{"undecodable_png", "broken.png", UploadBytes::garbage,
                                                      ".png", "image/png", "image", "broken.png", false},
                                           // The row keeps the name as on disk; the object's name holds only
                                           // what the hosted storage takes in a key.
                                           UploadCase{"awkward_name", "Été #1 ..\\draft (v2).txt",
                                                      UploadBytes::text, ".txt", "text/plain", "file",
                                                      "ete__1_.._draft__v2_.txt", false},
                                           UploadCase{"chinese_name", "报告 [final].txt", UploadBytes::text,
                                                      ".txt", "text/plain", "file", "____final_.txt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class CloudAttachmentManagerTest : public CloudHistoryFixture {};

// The row is written before the object is sent, which is why a refused object leaves a row to
// carry the error. The second file must not suffer from the first one's failure.
TEST_F(CloudAttachmentManagerTest, AStorageRefusalAfterTheRowMarksItFailedAndTheNextUploadRuns) {
    BackendFault refusal;
    refusal.status = 500;
    // Used up by first.txt, which is first in the queue; second.txt then meets a working storage.
    refusal.times = 1;
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/storage/v1/object/chat-attachments"), refusal);
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(
        history.saveMessage(userMessage(kUploadChatId, QStringLiteral("Two files"),
                                        {writeFile("first.txt", "one"), writeFile("second.txt", "two")})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    ASSERT_TRUE(drainUploads(2));

    const QJsonArray rows = attachmentRows();
    // Rows come ordered by creation time, so index 0 is the file queued first.
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows.at(0).toObject();
    EXPECT_EQ(first.value(u"file_name").toString(), QStringLiteral("first.txt"));
    EXPECT_EQ(first.value(u"upload_status").toString(), QStringLiteral("failed"));
    EXPECT_TRUE(first.value(u"error_message").toString().contains(QStringLiteral("storage error")))
        << first.value(u"error_message").toString().toStdString();
    EXPECT_EQ(rows.at(1).toObject().value(u"upload_status").toString(), QStringLiteral("completed"));
    EXPECT_TRUE(logged(QStringLiteral("CloudAttachmentManager: Upload failed: ")));
    EXPECT_TRUE(logged(QStringLiteral("CloudAttachmentManager: Task failed: ") + saved.value->id + u'_'));

    // Strictly one after the other: the second row is recorded only once the first has its end state.
    QStringList trail;
    for (const RecordedRequest& request : backend.requests()) {
        if (request.path.startsWith(QStringLiteral("/rest/v1/chat_attachments")) ||
            request.path.startsWith(QStringLiteral("/storage/v1/object/chat-attachments"))) {
            // The path starts with a slash, so field 0 is empty and fields 1 to 3 are kept.
            // "/storage/v1/object/chat-attachments/..." becomes "storage/v1/object", free of ids
            // that differ from run to run.
            trail.append(request.method + u' ' + request.path.section(u'/', 1, 3));
        }
    }
    // The refused upload ends with its PATCH to failed; the completed one is followed by a GET of
    // the row. Text files have no thumbnail, so no further PATCH appears between.
    EXPECT_EQ(trail, (QStringList{"POST rest/v1/chat_attachments", "POST storage/v1/object",
                                  "PATCH rest/v1/chat_attachments", "POST rest/v1/chat_attachments",
                                  "POST storage/v1/object", "PATCH rest/v1/chat_attachments",
                                  "GET rest/v1/chat_attachments"}));
}

// The file is opened when its turn comes, not when the message is saved. A file deleted in between
// must still end as a failed row instead of stopping the queue or storing an empty object.
TEST_F(CloudAttachmentManagerTest, AFileGoneBeforeItsTurnEndsFailedWithoutAnObject) {
    const QString path = writeFile("vanishing.txt", "soon gone");
    const TaskOutcome<CloudChatMessage> saved =
        outcomeOf(history.saveMessage(userMessage(kUploadChatId, QStringLiteral("Here"), {path})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    // Has to stand between the save and the first tick of the clock, since drainUploads() is what
    // lets the queue run.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(drainUploads(1));
    const QJsonArray rows = attachmentRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(u"upload_status").toString(), QStringLiteral("failed"));
    // Looks in all buckets, so a stray thumbnail would show up as well.
    EXPECT_TRUE(backend.selectRows(QStringLiteral("select name from storage.objects")).isEmpty());
}

// Two tasks are waiting when the uploader is disposed. They must neither be sent nor be reported
// as ended, and no timer may stay behind on the clock.
TEST_F(CloudAttachmentManagerTest, AfterDisposeQueuedUploadsStayUnsent) {
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(history.saveMessage(userMessage(
        kUploadChatId, QStringLiteral("Files"), {writeFile("a.txt", "a"), writeFile("b.txt", "b")})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    // Drops the requests of the save itself, so whatever is recorded from here on would come from
    // the uploader.
    backend.clearRequests();
    uploader->dispose();
    // drainUploads() is no use here, as it would wait for tasks that never end. The loop moves the
    // clock in the same one-second steps, with the event loop settled after each.
    for (int second = 0; second < 5; ++second) {
        clock.advance(std::chrono::seconds(1));
        settleEvents();
    }
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(endedUploadTasks(), 0);
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(CloudAttachmentManagerTest, AnUploadOfASignedOutUserLeavesNoRow) {
    // Shares the fixture's clock, so drainUploads() drives this uploader too. It is called
    // directly because a signed-out history service would refuse the message before queuing any
    // file.
    CloudAttachmentManager signedOutUploader{signedOut, clock};
    signedOutUploader.queueAttachmentUpload(writeFile("a.txt", "a"), QStringLiteral("message-1"),
                                            AttachmentSource::userUpload, Cloud::AttachmentType::file);
    ASSERT_TRUE(drainUploads(1));
    EXPECT_TRUE(
        logged(QStringLiteral("CloudAttachmentManager: Upload failed: Exception: User not authenticated")));
    // Without a user there is no row to mark as failed, so the log is where the failure can be
    // read.
    EXPECT_TRUE(attachmentRows().isEmpty());
    EXPECT_TRUE(backend.requests().isEmpty());
}

}  // namespace
