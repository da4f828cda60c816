#pragma once

#include <QString>

/// How one transcription decodes. The defaults are the dictation's settings: transcribe in the
/// spoken language, greedy at temperature 0 with five fallbacks of +0.2, the thresholds below.
struct DecodingOptions {
    enum class Task { transcribe, translate };

    Task task = Task::transcribe;
    /// Empty: the language is detected.
    QString language;
    float temperature = 0.0f;
    /// Further attempts, each `temperatureIncrementOnFallback` hotter, when a result fails a threshold.
    int temperatureFallbackCount = 5;
    float temperatureIncrementOnFallback = 0.2f;
    /// Candidates sampled per attempt above temperature 0.
    int topK = 5;
    /// Tokens decoded per segment at most; 0 leaves the model's own limit.
    int maxTokensPerSegment = 0;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    bool suppressBlank = false;
    float compressionRatioThreshold = 2.4f;
    float logProbThreshold = -1.0f;
    float noSpeechThreshold = 0.6f;

    bool operator==(const DecodingOptions&) const = default;
};
