#pragma once

#include "data/models/unified_chat_message_model.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

/// A chat session as the cloud storage sends it to the backend.
struct ChatSessionModel {
    QString id{};
    QString name{};
    Timestamp createdAt{};
    Timestamp updatedAt{};
    QList<UnifiedChatMessageModel> messages{};

    /// A new session without messages, created and updated now.
    static ChatSessionModel create(const QString& id, const QString& name,
                                   const Clock& clock = Clock::system());

    /// Needs all five keys. Throws JsonReadError, also when a message fails to read.
    static ChatSessionModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    /// A session from a `chat_sessions` row (its `id`, `name`, `created_at`, `updated_at`) and the
    /// messages the caller read separately. Throws JsonReadError.
    static ChatSessionModel fromSupabaseJson(const QJsonObject& row,
                                             const QList<UnifiedChatMessageModel>& messages);
    /// The row: `id`, `name`, `created_at`, `updated_at` and `metadata` with `message_count`.
    QJsonObject toSupabaseJson() const;

    bool operator==(const ChatSessionModel&) const = default;
};
