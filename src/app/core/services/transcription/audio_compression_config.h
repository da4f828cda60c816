#pragma once

/// The targets of the AAC encodings; quality, normalisation and noise reduction are kept, not applied.
struct AudioCompressionConfig {
    int targetBitRate = 48000;
    int targetSampleRate = 16000;
    int targetChannels = 1;
    double quality = 0.7;
    bool enableNormalization = true;
    bool enableNoiseReduction = true;
};
