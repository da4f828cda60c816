#pragma once

#include "data/models/vote_type.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// A chat a user shared publicly, as a local cache would hold it.
struct PublicChat {
    QString id{};
    QString chatId{};
    QString title{};
    QString preview{};
    QString authorId{};
    QString authorName{};
    std::optional<QString> authorAvatar{};
    int voteCount = 0;
    int upvoteCount = 0;
    int downvoteCount = 0;
    int netVoteScore = 0;
    int commentCount = 0;
    Timestamp createdAt{};
    Timestamp madePublicAt{};
    std::optional<VoteType> userVoteType{};
    bool isVotedByCurrentUser = false;
    QStringList tags{};
    bool isActive = true;
    bool approve = false;

    /// All keys in lower camel case, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const PublicChat&) const = default;
};
