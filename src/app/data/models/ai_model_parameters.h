#pragma once

#include <QJsonObject>

#include <optional>

/// Generation parameters of a normal send.
struct AIModelParameters {
    double temperature = 1.0;
    double topP = 1.0;
    double frequencyPenalty = 0.0;
    double presencePenalty = 0.0;
    int maxTokens = 1000;
    std::optional<int> topK{};
    std::optional<int> seed{};
    int webSearchResults = 10;

    /// A copy with the given sampling values replaced and the rest of the four kept; `maxTokens`,
    /// `webSearchResults`, `topK` and `seed` return to their defaults.
    AIModelParameters copyWith(std::optional<double> newTemperature = std::nullopt,
                               std::optional<double> newTopP = std::nullopt,
                               std::optional<double> newFrequencyPenalty = std::nullopt,
                               std::optional<double> newPresencePenalty = std::nullopt) const;

    /// {"temperature", "top_p", "frequency_penalty", "presence_penalty", "max_tokens",
    /// "web_search_results"}; `topK` and `seed` are not written.
    QJsonObject toJson() const;

    bool operator==(const AIModelParameters&) const = default;
};
