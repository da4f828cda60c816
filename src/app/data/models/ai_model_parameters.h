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

    /// The fields a copy replaces; a field left unset keeps its value. `topK` and `seed` given as an
    /// empty optional clear the value.
    struct Changes {
        std::optional<double> temperature{};
        std::optional<double> topP{};
        std::optional<double> frequencyPenalty{};
        std::optional<double> presencePenalty{};
        std::optional<int> maxTokens{};
        std::optional<std::optional<int>> topK{};
        std::optional<std::optional<int>> seed{};
        std::optional<int> webSearchResults{};
    };

    /// A copy with the given fields replaced and every other field kept.
    AIModelParameters copyWith(const Changes& changes) const;

    /// {"temperature", "top_p", "frequency_penalty", "presence_penalty", "max_tokens",
    /// "web_search_results"}; `topK` and `seed` are not written.
    QJsonObject toJson() const;

    bool operator==(const AIModelParameters&) const = default;
};
