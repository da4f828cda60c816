#pragma once

#include "core/enums/chat_mode.h"
#include "data/models/ingredient.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What a new community post is made of.
struct CommunityPostDraft {
    /// Addresses of uploaded pictures; the post keeps the first.
    QStringList images{};
    QString highlight{};
    std::optional<ChatMode> mode{};
    std::optional<QString> modelName{};
    /// "world", "buddies" or "private".
    QString privacyLevel{};
    std::optional<QString> userPrompt{};
    std::optional<QString> modelId{};
    /// The answer a post from a past chat shares.
    std::optional<QString> aiResponse{};
    /// The messages of the chat the post came from, as CommunityPost::history holds them.
    std::optional<QList<QJsonObject>> history{};
    bool published = true;
    /// Required in mode mix.
    std::optional<QList<Ingredient>> ingredients{};
    std::optional<QStringList> topics{};
    std::optional<QStringList> hashtags{};
};
