#pragma once

#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// A text the user saved from the chat or the prompt library to send along with a later prompt.
struct SavedMessage {
    QString id;
    QString content;
    Timestamp createdAt;
    std::optional<QString> sourceMessageId;

    bool operator==(const SavedMessage&) const = default;

    /// Throws std::invalid_argument when `id` or `content` is no text, or `sourceMessageId` is neither
    /// text nor null. A `createdAt` that is missing, null or no date reads as `clock`'s time.
    static SavedMessage fromJson(const QJsonObject& json, const Clock& clock = Clock::system());
    /// The four keys, `sourceMessageId` null when absent.
    QJsonObject toJson() const;

    /// The compact JSON text of an array of the snippets' JSON objects.
    static QString encodeList(const QList<SavedMessage>& messages);
    /// The snippets of a JSON array, in order, skipping elements that are no objects; the empty text and
    /// any JSON value other than an array give none. Throws std::invalid_argument for text that is no
    /// JSON and for an object that fromJson cannot read.
    static QList<SavedMessage> decodeList(const QString& text, const Clock& clock = Clock::system());
};
