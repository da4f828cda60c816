/*
 * Builds community posts from JSON, writes them back and makes changed copies of them. Reading
 * hands nested objects to the `fromJson` of CommunityUser, CommunityComment and Ingredient, so a
 * wrong value inside one comment makes the whole post fail. `copyWith` leaves the original
 * untouched and can set fields but not clear them.
 */
#include "data/models/community_post.h"

#include "core/json/json_fields.h"

CommunityPost CommunityPost::copyWith(const Changes& changes) const {
    CommunityPost copy = *this;
    // Tests whether a value was given, not what it is: a change of false is present and replaces
    // true, as when a like is taken back.
    if (changes.isLiked) {
        copy.isLiked = changes.isLiked;
    }
    // The same holds for counts: 0 is a given value and overwrites the old count.
    if (changes.likesCount) {
        copy.likesCount = changes.likesCount;
    }
    if (changes.commentsCount) {
        copy.commentsCount = changes.commentsCount;
    }
    // An empty list counts as given and empties the topics. An unset one keeps them, so a copy
    // cannot return topics or hashtags to none.
    if (changes.topics) {
        copy.topics = changes.topics;
    }
    if (changes.hashtags) {
        copy.hashtags = changes.hashtags;
    }
    return copy;
}

CommunityPost CommunityPost::fromJson(const QJsonObject& json) {
    std::optional<ChatMode> mode;
    // Absence is checked first because `requireEnum` throws on a missing key. A post without a
    // mode is accepted that way, while a mode outside `chatModeNames()` still raises an error.
    if (!JsonFields::isAbsent(json, u"mode")) {
        mode = JsonFields::requireEnum(json, u"mode", chatModeNames());
    }
    // Kept as an optional so that a post without an author gets none rather than an author with
    // every field unset.
    const std::optional<QJsonObject> user = JsonFields::optionalObject(json, u"user");
    // The initialisers must stay in the header's declaration order, so a new field goes in the
    // same place in both. History entries pass through a function that returns them unchanged:
    // each must be an object, but its inner keys are not checked here. Comments and ingredients
    // are parsed entry by entry by their own types.
    return CommunityPost{
        .id = JsonFields::optionalString(json, u"_id"),
        .user = user ? std::optional(CommunityUser::fromJson(*user)) : std::nullopt,
        .highlight = JsonFields::optionalString(json, u"highlight"),
        .image = JsonFields::optionalString(json, u"image"),
        .eventDate = JsonFields::optionalString(json, u"eventDate"),
        .privacyLevel = JsonFields::optionalString(json, u"privacyLevel"),
        .reactions = JsonFields::optionalObject(json, u"reactions"),
        .comments = JsonFields::optionalObjectList(json, u"comments", &CommunityComment::fromJson),
        .isOwned = JsonFields::optionalBool(json, u"isOwned"),
        .isAnonymous = JsonFields::optionalBool(json, u"isAnonymous"),
        .userPrompt = JsonFields::optionalString(json, u"userPrompt"),
        .aiResponse = JsonFields::optionalString(json, u"aiResponse"),
        .systemPrompt = JsonFields::optionalString(json, u"systemPrompt"),
        .modelName = JsonFields::optionalString(json, u"modelName"),
        .modelId = JsonFields::optionalString(json, u"modelId"),
        .mode = mode,
        .history =
            JsonFields::optionalObjectList(json, u"history", [](const QJsonObject& entry) { return entry; }),
        .published = JsonFields::optionalBool(json, u"published"),
        .ingredients = JsonFields::optionalObjectList(json, u"ingredients", &Ingredient::fromJson),
        .isLiked = JsonFields::optionalBool(json, u"isLiked"),
        .likesCount = JsonFields::optionalInteger(json, u"likesCount"),
        .commentsCount = JsonFields::optionalInteger(json, u"commentsCount"),
        .topics = JsonFields::optionalStringList(json, u"topics"),
        .hashtags = JsonFields::optionalStringList(json, u"hashtags"),
    };
}

QJsonObject CommunityPost::toJson() const {
    QJsonObject json;
    json.insert(u"_id", JsonFields::orNull(id));
    json.insert(u"user", JsonFields::orNull(user));
    json.insert(u"highlight", JsonFields::orNull(highlight));
    json.insert(u"image", JsonFields::orNull(image));
    json.insert(u"eventDate", JsonFields::orNull(eventDate));
    json.insert(u"privacyLevel", JsonFields::orNull(privacyLevel));
    json.insert(u"reactions", JsonFields::orNull(reactions));
    json.insert(u"comments", JsonFields::orNull(comments));
    json.insert(u"isOwned", JsonFields::orNull(isOwned));
    json.insert(u"isAnonymous", JsonFields::orNull(isAnonymous));
    json.insert(u"userPrompt", JsonFields::orNull(userPrompt));
    json.insert(u"aiResponse", JsonFields::orNull(aiResponse));
    json.insert(u"systemPrompt", JsonFields::orNull(systemPrompt));
    json.insert(u"modelName", JsonFields::orNull(modelName));
    json.insert(u"modelId", JsonFields::orNull(modelId));
    // The mode is written as text, the form `fromJson` looks up by name, so it is converted here
    // by hand. Both branches are wrapped in QJsonValue to give the conditional one type, and none
    // becomes an explicit null that keeps the key in the object.
    json.insert(u"mode", mode ? QJsonValue(toJsonText(*mode)) : QJsonValue(QJsonValue::Null));
    json.insert(u"history", JsonFields::orNull(history));
    json.insert(u"published", JsonFields::orNull(published));
    json.insert(u"ingredients", JsonFields::orNull(ingredients));
    json.insert(u"isLiked", JsonFields::orNull(isLiked));
    json.insert(u"likesCount", JsonFields::orNull(likesCount));
    json.insert(u"commentsCount", JsonFields::orNull(commentsCount));
    json.insert(u"topics", JsonFields::orNull(topics));
    json.insert(u"hashtags", JsonFields::orNull(hashtags));
    return json;
}
