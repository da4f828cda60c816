#pragma once

#include "data/models/chat_history.h"

#include <QFile>
#include <QString>

// Chats as the chat engine hands them to the local store: alternating user and assistant texts, times
// from the given clock.
inline ChatHistory sampleChatHistory(const QString& chatId, const QString& name, int messageCount,
                                     const Clock& clock) {
    QList<UnifiedChatMessageModel> messages;
    for (int i = 0; i < messageCount; ++i) {
        const QString content = QStringLiteral("message %1 of %2").arg(i).arg(chatId);
        messages.append(i % 2 == 0
                            ? UnifiedChatMessageModel::fromUser(content, {}, std::nullopt, clock)
                            : UnifiedChatMessageModel::fromAssistant(content, false, false, std::nullopt,
                                                                     QStringLiteral("Assistant"), clock));
    }
    return ChatHistory::create(chatId, messages, QJsonObject{{QStringLiteral("messageCount"), messageCount}},
                               name, clock);
}

// A local text attachment at `path`; the file is written when `writeFile` is set.
inline AttachmentModel sampleLocalAttachment(const QString& path, bool writeFile, const Clock& clock) {
    if (writeFile) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("attached text");
    }
    return AttachmentModel::fromFile(QStringLiteral("notes.txt"), path, 13, QStringLiteral("text/plain"), {},
                                     clock);
}
