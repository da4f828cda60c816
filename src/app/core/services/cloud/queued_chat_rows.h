#pragma once

#include "data/models/cloud/attachment_source.h"

#include <QJsonObject>
#include <QString>

struct AttachmentModel;
struct ChatSessionModel;
struct UnifiedChatMessageModel;

/// The rows the queued cloud storage writes and the change feed reads, in the columns of the backend
/// schema that the live history reads and writes too: the shared records' row forms with a session's name
/// as `title`, and an attachment's name, size, path and kind as `file_name`, `file_size`, `storage_path`
/// and a cloud kind.
namespace QueuedChatRows {

/// The `chat_sessions` row of `session` for `userId`.
QJsonObject sessionRow(const ChatSessionModel& session, const QString& userId);
/// The session record of a `chat_sessions` row, without its messages. Throws JsonReadError for a row
/// without the required columns.
ChatSessionModel sessionFromRow(const QJsonObject& row);
/// The message record of a `chat_messages` row, from either writer: a row of the live history, which
/// leaves `timestamp` and `is_mine` null, reads its time from `created_at` and counts as the user's own
/// when its role is "user". Throws JsonReadError for a row it still cannot read.
UnifiedChatMessageModel messageFromRow(const QJsonObject& row);
/// The `chat_messages` row of `message`; no `metadata` when it has none, so the column keeps its default.
QJsonObject messageRow(const UnifiedChatMessageModel& message, const QString& sessionId,
                       const QString& userId);
/// The `chat_attachments` row of `attachment`: `file_type` is its extension with the dot, `upload_status`
/// "completed" once it has a cloud URL and "pending" before.
QJsonObject attachmentRow(const AttachmentModel& attachment, const QString& messageId, const QString& userId,
                          AttachmentSource source);
/// Who made the attachments of `message`: the user's own messages carry uploads, the others generated
/// files.
AttachmentSource attachmentSourceOf(const UnifiedChatMessageModel& message);
/// The attachment record of a `chat_attachments` row; the cloud kinds other than image and document
/// read as `other`. Throws JsonReadError for a row without the required columns.
AttachmentModel attachmentFromRow(const QJsonObject& row);

}  // namespace QueuedChatRows
