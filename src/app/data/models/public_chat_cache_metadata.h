#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>

/// The state of the whole public chat cache.
struct PublicChatCacheMetadata {
    Timestamp lastRefresh{};
    int totalPages = 0;
    bool hasMorePages = true;
    int expiryMinutes = 15;
    int version = 1;

    QJsonObject toJson() const;

    bool operator==(const PublicChatCacheMetadata&) const = default;
};
