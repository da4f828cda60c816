#pragma once

#include "data/models/public_chat.h"
#include "data/models/vote_type.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>

#include <optional>

/// One cached public chat with its vote state from before local changes.
struct CachedPublicChat {
    PublicChat chat{};
    Timestamp cachedAt{};
    int page = 0;
    bool isModified = false;
    std::optional<int> originalVoteCount{};
    std::optional<bool> originalIsVoted{};
    std::optional<int> originalUpvoteCount{};
    std::optional<int> originalDownvoteCount{};
    std::optional<VoteType> originalUserVoteType{};

    /// The chat's own JSON under "chat", the other keys in lower camel case, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const CachedPublicChat&) const = default;
};
