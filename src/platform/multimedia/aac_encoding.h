#pragma once

#include <QString>

#include <optional>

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

/// The one function of the AAC module: writes the audio of `inputPath` to the existing file `outputPath`
/// as `encoding` says, replacing what it holds; the reason when it cannot.
using EncodeAacFunction = std::optional<QString> (*)(const QString& inputPath, const QString& outputPath,
                                                     const AacEncoding& encoding);
inline constexpr char kEncodeAacSymbol[] = "quilloxEncodeAac";
