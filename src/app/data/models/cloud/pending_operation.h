#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

/// One cloud operation waiting in the offline queue to be sent.
struct PendingOperation {
    static constexpr int kDefaultMaxRetries = 3;
    /// Older than this many whole hours, an operation is dropped untried.
    static constexpr int kLifetimeHours = 24;

    QString id;
    /// Which executor runs it, such as "add_message".
    QString type;
    /// The executor's arguments.
    QJsonObject data;
    /// When it was queued.
    Timestamp timestamp;
    /// Failed runs so far.
    int retryCount = 0;
    /// Failed runs allowed.
    int maxRetries = kDefaultMaxRetries;

    bool operator==(const PendingOperation&) const = default;

    /// True once more than 24 whole hours lie between the timestamp and `now` (25 hours or more).
    bool isExpired(Timestamp now) const;

    /// Needs `id`, `type`, `data` and `timestamp` (ISO-8601 text); `retryCount` and `maxRetries` default
    /// to 0 and 3. Throws JsonReadError.
    static PendingOperation fromJson(const QJsonObject& json);
    /// The six keys, the timestamp as ISO-8601 text.
    QJsonObject toJson() const;
};
