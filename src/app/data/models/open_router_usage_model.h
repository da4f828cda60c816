#pragma once

#include <QJsonObject>

#include <optional>

/// Token counts of one answer.
struct OpenRouterUsageModel {
    std::optional<qint64> promptTokens{};
    std::optional<qint64> completionTokens{};
    std::optional<qint64> totalTokens{};

    /// Reads the gateway's "prompt_tokens", "completion_tokens", "total_tokens", and the stored
    /// camelCase keys as well. Throws JsonReadError for a count that is not a number.
    static OpenRouterUsageModel fromJson(const QJsonObject& json);
    /// The stored form: {"promptTokens", "completionTokens", "totalTokens"}, absent counts as null.
    QJsonObject toJson() const;

    bool operator==(const OpenRouterUsageModel&) const = default;
};
