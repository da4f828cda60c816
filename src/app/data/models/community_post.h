#pragma once

#include "core/enums/chat_mode.h"
#include "data/models/ingredient.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

/// A post of the community feed: a shared prompt, answer or generated picture.
struct CommunityPost {
    std::optional<QString> userPrompt{};
    /// The answer the post shares.
    std::optional<QString> aiResponse{};
    std::optional<QString> systemPrompt{};
    std::optional<QString> modelId{};
    std::optional<QString> modelName{};
    /// Posts made from recipes carry mix.
    std::optional<ChatMode> mode{};
    /// The filled slots of a recipe post, in the order of the U+FFFC marks in `userPrompt`.
    std::optional<QList<Ingredient>> ingredients{};
    /// Address of the post's picture.
    std::optional<QString> image{};
    /// The conversation the post came from: one object per message with the texts "role", "content",
    /// "model" and "image".
    std::optional<QList<QJsonObject>> history{};

    /// Reads "userPrompt", "aiResponse", "systemPrompt", "modelId", "modelName", "mode" (one of "ask",
    /// "imagine", "mix", "write"), "ingredients", "image" and "history"; missing or null keys give none.
    /// Throws JsonReadError on a value of the wrong kind or an unknown mode.
    static CommunityPost fromJson(const QJsonObject& json);
    /// The same keys, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const CommunityPost&) const = default;
};
