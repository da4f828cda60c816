#pragma once

/// The targets an encoder would aim at; a build without an encoder writes unchanged copies.
struct AudioCompressionConfig {
    int targetBitRate = 48000;
    int targetSampleRate = 16000;
    int targetChannels = 1;
    double quality = 0.7;
    bool enableNormalization = true;
    bool enableNoiseReduction = true;
};
