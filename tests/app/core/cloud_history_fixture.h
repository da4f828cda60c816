/*
 * Signs two users in against a local backend and leaves a third client signed out, then clears the
 * request record so that a test sees just its own traffic. Files of a saved message go from the
 * history service to the uploader, whose queue moves when the fake clock is advanced;
 * drainUploads() does that and learns from the captured log how many tasks have ended. Rows and
 * objects are read back by SQL, past the services under test, so the other user's data can be
 * checked too.
 */
#pragma once

// A signed-in user's cloud history against the local backend on PostgreSQL: the history service and the
// uploader of the app, on a fake clock, with the backend's rows and objects at hand.

#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "platform/backend/backend_client.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/log_capture.h"
#include "support/png_bytes.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class CloudHistoryFixture : public ::testing::Test {
protected:
    // The members below are already built when this body runs. A failed ASSERT inside signInAs()
    // leaves just that call, but gtest then skips the test body.
    CloudHistoryFixture() {
        signInAs(ada, adaId);
        signInAs(ben, benId);
        backend.clearRequests();
    }

    // Called by the initialisers of the clients, so `backend` must be declared above them.
    BackendConfig cloudConfig() const { return {backend.baseUrl(), backend.anonKey()}; }

    void signInAs(BackendClient& client, const QString& userId) {
        const BackendResult<BackendSession> session = signInWithCode(backend, client, userId);
        ASSERT_TRUE(session.isOk()) << session.error().toString().toStdString();
    }

    // `files` holds paths, not contents; the uploader reads the files later.
    static CloudMessageToSave userMessage(const QString& sessionId, const QString& content,
                                          const QStringList& files = {}) {
        return CloudMessageToSave{
            .role = QStringLiteral("user"),
            .content = content,
            .sessionId = sessionId,
            .systemPrompt = QStringLiteral("Answer briefly."),
            .modelId = QStringLiteral("openai/gpt-4o"),
            .modelName = QStringLiteral("GPT-4o"),
            .modelProvider = QStringLiteral("openai"),
            .metadata = QJsonObject{{"temperature", 0.7}},
            .files = files,
        };
    }

    /// A file of `bytes` named `name` in the test's own folder; answers its path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile file(path);
        // ASSERT cannot be used in a function that returns a value. The file is flushed and closed
        // when `file` goes out of scope on return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }

    static QByteArray pngBytes(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(Qt::darkCyan);
        return encodePng(image);
    }

    /// Runs the uploader's ticks until `count` tasks have ended (completed or failed).
    bool drainUploads(int count) {
        // Polls with the event loop running, one fake second per try, and gives up with false
        // after 20 real seconds. `count` is the total since the test began, not the number of
        // further tasks.
        return QTest::qWaitFor(
            [this, count] {
                clock.advance(std::chrono::seconds(1));
                return endedUploadTasks() >= count;
            },
            20000);
    }

    // Reads the log of the whole test, so tasks of any uploader created in it are counted.
    int endedUploadTasks() const {
        int ended = 0;
        for (const QString& line : logs.lines()) {
            if (line.contains(QStringLiteral("CloudAttachmentManager: Task completed: ")) ||
                line.contains(QStringLiteral("CloudAttachmentManager: Task failed: "))) {
                ++ended;
            }
        }
        return ended;
    }

    bool logged(const QString& text) const {
        for (const QString& line : logs.lines()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    // An empty object stands for a missing row. Times are cast to text so that tests can compare
    // them as strings.
    QJsonObject sessionRow(const QString& sessionId) {
        const QJsonArray rows = backend.selectRows(
            QStringLiteral(
                "select user_id::text, title, message_count, last_message_at::text, updated_at::text "
                "from public.chat_sessions where id = $1"),
            {sessionId});
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

    // Covers all chats. The file name settles the order of rows created at the same moment.
    QJsonArray attachmentRows() {
        return backend.selectRows(QStringLiteral(
            "select file_name, file_type, mime_type, file_size, storage_path, attachment_type, source, "
            "thumbnail_path, upload_status, error_message, message_id::text "
            "from public.chat_attachments order by created_at, file_name"));
    }

    // The order of these members matters: the clients need the backend, the services need a client
    // and the clock, and destruction runs the other way round.
    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);
    BackendClient ada{cloudConfig()};
    BackendClient ben{cloudConfig()};
    BackendClient signedOut{cloudConfig()};
    FakeClock clock;
    LogCapture logs;
    QTemporaryDir files;
    // Shared with `history`, so disposing it here also stops what that service has queued.
    std::shared_ptr<CloudAttachmentManager> uploader = std::make_shared<CloudAttachmentManager>(ada, clock);
    CloudHistoryService history{ada, uploader, clock};
};
