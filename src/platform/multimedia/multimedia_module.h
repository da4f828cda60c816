#pragma once

#include "platform/multimedia/audio_capture.h"
#include "platform/multimedia/media_playback.h"

#include <QString>

#include <memory>

/// The recorder and the player of Qt Multimedia, kept in a module of their own beside the program and
/// loaded on first use: Qt Multimedia and the sound server's client libraries cost the process some
/// megabytes from the moment they are loaded, and most runs never record or play.
class MultimediaModule {
public:
    /// A recorder of the default input; null with the reason in `failure` when the module cannot be
    /// loaded.
    static std::unique_ptr<AudioCapture> createAudioCapture(QString& failure);
    /// A player reporting through `events`; null with the reason in `failure` when the module cannot be
    /// loaded.
    static std::unique_ptr<MediaPlayback> createMediaPlayback(MediaPlayback::Events events, QString& failure);
};
