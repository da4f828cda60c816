#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

/// One row of `chat_sessions` as read from the backend.
struct CloudChatSession {
    QString id;
    QString userId;
    QString title;
    Timestamp createdAt;
    Timestamp updatedAt;
    Timestamp lastMessageAt;
    bool isFavorite = false;
    bool isArchived = false;
    qint64 messageCount = 0;
    qint64 totalTokensUsed = 0;
    QJsonObject metadata;

    bool operator==(const CloudChatSession&) const = default;

    /// Throws JsonReadError when a required column is missing, null or of another kind, or an integer
    /// column holds a fraction.
    static CloudChatSession fromJson(const QJsonObject& row);
    /// The row's columns in their order, dates as ISO-8601 UTC text.
    QJsonObject toJson() const;
};
