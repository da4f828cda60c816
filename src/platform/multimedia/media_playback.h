#pragma once

#include "platform/media/audio_player.h"

#include <QString>

#include <functional>
#include <optional>

/// A media player on the default audio output.
class MediaPlayback {
public:
    struct Events {
        std::function<void(qint64 milliseconds)> positionChanged;
        std::function<void(qint64 milliseconds)> durationChanged;
        std::function<void(AudioPlayer::State state)> stateChanged;
    };
    struct Failure {
        AudioPlayerError::Kind kind;
        QString message;
    };

    virtual ~MediaPlayback() = default;

    /// Stops playback; what went wrong when the player reports an error.
    virtual std::optional<Failure> stop() = 0;
};
