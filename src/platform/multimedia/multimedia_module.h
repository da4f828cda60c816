#pragma once

#include "platform/multimedia/aac_encoding.h"
#include "platform/multimedia/audio_capture.h"
#include "platform/multimedia/media_playback.h"

#include <QString>

#include <memory>
#include <optional>

/// The recorder and the player of Qt Multimedia, and FFmpeg's AAC encoder, kept in two modules beside
/// the program and each loaded on first use: Qt Multimedia, FFmpeg and the sound server's client
/// libraries cost the process some megabytes from the moment they are loaded, and most runs never record,
/// play or encode.
class MultimediaModule {
public:
    /// A recorder of the default input; null with the reason in `failure` when the module cannot be
    /// loaded.
    static std::unique_ptr<AudioCapture> createAudioCapture(QString& failure);
    /// A player reporting through `events`; null with the reason in `failure` when the module cannot be
    /// loaded.
    static std::unique_ptr<MediaPlayback> createMediaPlayback(MediaPlayback::Events events, QString& failure);
    /// Writes the audio of `inputPath` to the existing file `outputPath` as AAC; the reason when the AAC
    /// module or the encoding fails. Blocks while it encodes: call it off the UI thread.
    static std::optional<QString> encodeAac(const QString& inputPath, const QString& outputPath,
                                            const AacEncoding& encoding);
};
