#pragma once

#include "features/discovery/logic/audio_playback_status.h"

#include <QString>

#include <chrono>
#include <optional>

/// What the playback of a recording is doing.
struct AudioPlaybackState {
    std::optional<QString> currentlyPlayingId;
    AudioPlaybackStatus playbackStatus = AudioPlaybackStatus::stopped;
    std::chrono::milliseconds currentPosition{0};
    std::chrono::milliseconds totalDuration{0};
    bool isLoading = false;
    std::optional<QString> error;

    bool operator==(const AudioPlaybackState&) const = default;
    /// "AudioPlaybackState(" and the six fields by name, for log lines.
    QString toString() const;
};
