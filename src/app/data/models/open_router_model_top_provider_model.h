#pragma once

#include <QJsonObject>

#include <optional>

/// Limits of a catalogue model's main provider.
struct OpenRouterModelTopProviderModel {
    std::optional<qint64> contextLength{};
    std::optional<qint64> maxCompletionTokens{};
    std::optional<bool> isModerated{};

    /// Reads "context_length", "max_completion_tokens", "is_moderated". Throws JsonReadError.
    static OpenRouterModelTopProviderModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const OpenRouterModelTopProviderModel&) const = default;
};
