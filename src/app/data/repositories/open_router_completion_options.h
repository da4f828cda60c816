#pragma once

#include <optional>

/// The settings of one chat completion that a caller may give; what is not given takes the default.
struct OpenRouterCompletionOptions {
    /// Asks for image output ("modalities": image and text).
    bool enableImageGeneration = false;
    /// Sends the request to the model's ":online" variant with the web-search plugin.
    bool enableWebSearch = false;
    std::optional<double> frequencyPenalty{};
    std::optional<double> presencePenalty{};
    /// 0.7 when not given.
    std::optional<double> temperature{};
    std::optional<double> topP{};
    /// How many search results the web plugin brings in; 10 when not given.
    std::optional<int> webSearchResults{};
    /// The answer's length limit ("max_tokens"); 1000 when not given.
    std::optional<int> maxTokens{};
    /// Sent as "top_k" when given.
    std::optional<int> topK{};
    /// Sent as "seed" when given.
    std::optional<int> seed{};

    static constexpr double kDefaultTemperature = 0.7;
    static constexpr int kDefaultWebSearchResults = 10;
    static constexpr int kDefaultMaxTokens = 1000;

    bool operator==(const OpenRouterCompletionOptions&) const = default;
};
