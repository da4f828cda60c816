#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// One row of `chat_messages` as read from the backend, with the attachment rows embedded under
/// `attachments` left as they came.
struct CloudChatMessage {
    QString id;
    QString sessionId;
    QString userId;
    QString role;
    QString content;
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    std::optional<QString> modelProvider;
    std::optional<QString> systemPrompt;
    Timestamp createdAt;
    Timestamp updatedAt;
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> totalTokens;
    bool isEnhanced = false;
    std::optional<QJsonObject> enhancementConfig;
    QJsonObject metadata;
    std::optional<QString> errorMessage;
    QString status = QStringLiteral("completed");
    std::optional<QString> comparisonGroupId;
    bool isComparisonResponse = false;
    std::optional<qint64> comparisonPosition;
    std::optional<QString> voteResult;
    bool wasRevealed = false;
    QList<QJsonObject> attachments;

    bool operator==(const CloudChatMessage&) const = default;

    /// Throws JsonReadError when a required column is missing, null or of another kind, or an integer
    /// column holds a fraction.
    static CloudChatMessage fromJson(const QJsonObject& row);
    /// The row's columns in their order, dates as ISO-8601 UTC text, absent values as null.
    QJsonObject toJson() const;
};
