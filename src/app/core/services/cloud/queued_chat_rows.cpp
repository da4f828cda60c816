/*
 * Translates between the app's chat records and the backend's table rows, in both directions.
 * Writing starts from a record's own toSupabaseJson form and then renames columns and adds or
 * replaces values; reading copies the row, undoes the renames, fills gaps and hands the copy to
 * the record's fromSupabaseJson. The functions keep no state, so a column renamed in one direction
 * must be renamed back in the other.
 */
#include "core/services/cloud/queued_chat_rows.h"

#include "core/json/json_fields.h"
#include "data/models/attachment_model.h"
#include "data/models/chat_session_model.h"
#include "data/models/cloud/attachment_type.h"
#include "data/models/unified_chat_message_model.h"

namespace {

// When `from` is missing, take yields an undefined value, and inserting that removes `to`. A
// missing column thus stays missing instead of turning into null, and a value already under `to`
// does not survive.
void renameRowColumn(QJsonObject& row, const QString& from, const QString& to) {
    row.insert(to, row.take(from));
}

// The mapping loses detail on a round trip: a cloud row of kind audio is read as `other`, and
// writing that record again gives `file`.
Cloud::AttachmentType cloudKindOf(AttachmentType type) {
    switch (type) {
        case AttachmentType::image:
            return Cloud::AttachmentType::image;
        case AttachmentType::document:
            return Cloud::AttachmentType::document;
        case AttachmentType::other:
            break;
    }
    return Cloud::AttachmentType::file;
}

// The record's own kind names for a cloud kind: image and document are both, the rest is other.
QString recordKindOf(QStringView cloudKind) {
    switch (Cloud::attachmentTypeFromWire(cloudKind)) {
        case Cloud::AttachmentType::image:
            return toString(AttachmentType::image);
        case Cloud::AttachmentType::document:
            return toString(AttachmentType::document);
        case Cloud::AttachmentType::audio:
        case Cloud::AttachmentType::video:
        case Cloud::AttachmentType::file:
            break;
    }
    return toString(AttachmentType::other);
}

}  // namespace

namespace QueuedChatRows {

QJsonObject sessionRow(const ChatSessionModel& session, const QString& userId) {
    QJsonObject row = session.toSupabaseJson();
    renameRowColumn(row, QStringLiteral("name"), QStringLiteral("title"));
    row.insert(u"user_id", userId);
    return row;
}

ChatSessionModel sessionFromRow(const QJsonObject& row) {
    QJsonObject recordRow = row;
    renameRowColumn(recordRow, QStringLiteral("title"), QStringLiteral("name"));
    // The empty second argument leaves the session without messages; they have to be read
    // separately.
    return ChatSessionModel::fromSupabaseJson(recordRow, {});
}

UnifiedChatMessageModel messageFromRow(const QJsonObject& row) {
    QJsonObject recordRow = row;
    // The gaps are judged on the original row and filled in the copy, so values the row does carry
    // are never replaced.
    if (JsonFields::isAbsent(row, u"timestamp")) {
        recordRow.insert(u"timestamp", row.value(u"created_at"));
    }
    // The comparison ignores case: "User" gives true and "assistant" gives false. Without a text
    // role nothing is filled in, and the record's own parser decides about the row.
    if (JsonFields::isAbsent(row, u"is_mine") && row.value(u"role").isString()) {
        recordRow.insert(u"is_mine",
                         row.value(u"role").toString().compare(u"user", Qt::CaseInsensitive) == 0);
    }
    return UnifiedChatMessageModel::fromSupabaseJson(recordRow);
}

QJsonObject messageRow(const UnifiedChatMessageModel& message, const QString& sessionId,
                       const QString& userId) {
    QJsonObject row = message.toSupabaseJson(sessionId, userId);
    if (row.value(u"metadata").isNull()) {
        row.remove(u"metadata");
    }
    return row;
}

QJsonObject attachmentRow(const AttachmentModel& attachment, const QString& messageId, const QString& userId,
                          AttachmentSource source) {
    QJsonObject row = attachment.toSupabaseJson(messageId, userId);
    renameRowColumn(row, QStringLiteral("name"), QStringLiteral("file_name"));
    renameRowColumn(row, QStringLiteral("file_path"), QStringLiteral("storage_path"));
    renameRowColumn(row, QStringLiteral("size_bytes"), QStringLiteral("file_size"));
    // Runs after toSupabaseJson so that the cloud kind replaces any kind name the record wrote
    // under the same key.
    row.insert(u"attachment_type", Cloud::toString(cloudKindOf(attachment.type)));
    const QString extension = attachment.fileExtension();
    // An extension "pdf" becomes ".pdf"; without an extension the text stays empty instead of
    // being a lone dot.
    row.insert(u"file_type", extension.isEmpty() ? QString() : u'.' + extension);
    row.insert(u"source", toString(source));
    row.insert(u"upload_status",
               attachment.hasCloudUrl() ? QStringLiteral("completed") : QStringLiteral("pending"));
    return row;
}

AttachmentSource attachmentSourceOf(const UnifiedChatMessageModel& message) {
    return message.role == ChatRole::user ? AttachmentSource::userUpload : AttachmentSource::aiGenerated;
}

AttachmentModel attachmentFromRow(const QJsonObject& row) {
    QJsonObject recordRow = row;
    renameRowColumn(recordRow, QStringLiteral("file_name"), QStringLiteral("name"));
    renameRowColumn(recordRow, QStringLiteral("storage_path"), QStringLiteral("file_path"));
    renameRowColumn(recordRow, QStringLiteral("file_size"), QStringLiteral("size_bytes"));
    // The record's parser expects its own kind names, so the cloud name is translated before
    // parsing: "video", for example, goes in as the name of `other`.
    recordRow.insert(u"attachment_type", recordKindOf(row.value(u"attachment_type").toString()));
    return AttachmentModel::fromSupabaseJson(recordRow);
}

}  // namespace QueuedChatRows
