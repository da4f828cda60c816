/*
 * Holds one queued vote with its retry counters; by default it is an upvote with 0 retries and a
 * limit of 3.
 */
#pragma once

#include "data/models/vote_operation_type.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// A vote made while offline, waiting to be sent.
struct OfflineVoteOperation {
    QString id{};
    QString chatId{};
    VoteOperationType operation = VoteOperationType::upvote;
    Timestamp queuedAt{};
    int retryCount = 0;
    int maxRetries = 3;
    std::optional<QString> lastError{};

    QJsonObject toJson() const;

    // Compares every field, so two copies differing only in retryCount are unequal.
    bool operator==(const OfflineVoteOperation&) const = default;
};
