#pragma once

#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct ChatHistory;
class Clock;

/// Rebuilds damaged stored chats field by field and repairs attachments before a save. Stateless; never
/// throws.
class ChatHistoryErrorHandler {
public:
    static constexpr QStringView kMissingFilePath = u"placeholder://missing-file";
    static constexpr QStringView kMissingPath = u"placeholder://missing";

    explicit ChatHistoryErrorHandler(const Clock& clock);

    /// The chat rebuilt from the raw stored entry `raw` under `key`, with defaults for what is missing or
    /// unreadable; nothing when the rebuilt chat is still invalid or `raw` is malformed.
    QCoro::Task<std::optional<ChatHistory>> recoverChatHistory(QString key, QJsonObject raw) const;
    /// One result per input, in order: an attachment whose local file is gone comes back unavailable, an
    /// invalid one repaired, one that cannot be handled as a placeholder.
    QList<AttachmentModel> validateAndRepairAttachments(const QList<AttachmentModel>& attachments) const;
    /// An unavailable stand-in named "Missing: " and `name`, at a path that names no file.
    AttachmentModel createPlaceholderAttachment(const QString& id, const QString& mimeType,
                                                const QString& name) const;

private:
    const Clock& m_clock;
};
