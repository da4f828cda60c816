#pragma once

#include "core/enums/chat_mode.h"
#include "data/models/community_comment.h"
#include "data/models/community_user.h"
#include "data/models/ingredient.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// A post of the community feed: a shared prompt, answer or generated picture.
struct CommunityPost {
    /// The backend row's id.
    std::optional<QString> id{};
    std::optional<CommunityUser> user{};
    /// The headline text.
    std::optional<QString> highlight{};
    /// Address of the post's picture.
    std::optional<QString> image{};
    std::optional<QString> eventDate{};
    /// "world", "buddies" or "private".
    std::optional<QString> privacyLevel{};
    std::optional<QJsonObject> reactions{};
    /// The comments, when read with the post.
    std::optional<QList<CommunityComment>> comments{};
    std::optional<bool> isOwned{};
    std::optional<bool> isAnonymous{};
    std::optional<QString> userPrompt{};
    /// The answer the post shares.
    std::optional<QString> aiResponse{};
    std::optional<QString> systemPrompt{};
    std::optional<QString> modelName{};
    std::optional<QString> modelId{};
    /// Posts made from recipes carry mix.
    std::optional<ChatMode> mode{};
    /// The conversation the post came from: one object per message with the texts "role", "content",
    /// "model" and "image".
    std::optional<QList<QJsonObject>> history{};
    /// Whether the post shows in the feed.
    std::optional<bool> published{};
    /// The filled slots of a recipe post, in the order of the U+FFFC marks in `userPrompt`.
    std::optional<QList<Ingredient>> ingredients{};
    /// Whether the signed-in user likes the post.
    std::optional<bool> isLiked{};
    std::optional<qint64> likesCount{};
    std::optional<qint64> commentsCount{};
    /// Display labels of discovery categories, such as "Sci-Fi".
    std::optional<QStringList> topics{};
    std::optional<QStringList> hashtags{};

    /// The fields a copy replaces; a field left unset keeps its value.
    struct Changes {
        std::optional<bool> isLiked{};
        std::optional<qint64> likesCount{};
        std::optional<qint64> commentsCount{};
        std::optional<QStringList> topics{};
        std::optional<QStringList> hashtags{};
    };

    /// A copy with the given fields replaced and every other field kept.
    CommunityPost copyWith(const Changes& changes) const;

    /// Reads the 24 keys of the post's JSON form ("_id", "user", "highlight", …, "topics", "hashtags");
    /// missing or null keys give none. "mode" must be one of "ask", "imagine", "mix", "write"; the
    /// counts take any number, their fraction dropped. Throws JsonReadError on a value of the wrong kind
    /// or an unknown mode.
    static CommunityPost fromJson(const QJsonObject& json);
    /// Every key, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const CommunityPost&) const = default;
};
