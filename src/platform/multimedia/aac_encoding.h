#pragma once

/// What an AAC encoding writes: the container and the encoder's targets.
struct AacEncoding {
    enum class Container {
        /// An M4A file: AAC in the MP4 container.
        Mp4,
        /// A raw AAC stream of ADTS frames.
        Adts,
    };

    Container container = Container::Mp4;
    int bitRate = 48000;
    int sampleRate = 16000;
    int channels = 1;
};
