#pragma once

#include <QString>

#include <cstdint>

/// whisper.cpp model files with random weights: the layout and dimensions of a real model, so every
/// pass does the real work, and text that means nothing.
class WhisperTestModel {
public:
    struct Dimensions {
        int32_t vocabulary = 51865;  // multilingual, so the language can be detected
        int32_t audioContext = 1500;
        int32_t state = 64;
        int32_t heads = 2;
        int32_t audioLayers = 1;
        int32_t textContext = 448;
        int32_t textLayers = 1;
        int32_t mels = 80;
    };

    /// The smallest model that still runs every stage.
    static Dimensions tiny() { return {}; }
    /// The dimensions of openai_whisper-base.
    static Dimensions base() { return {51865, 1500, 512, 8, 6, 448, 6, 80}; }

    /// Writes a model of `dimensions` to `path` in half precision, the same bytes for the same seed;
    /// false when the file cannot be written.
    static bool write(const QString& path, const Dimensions& dimensions, uint32_t seed = 1);
};
