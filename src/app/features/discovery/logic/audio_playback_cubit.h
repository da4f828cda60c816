#pragma once

#include "features/discovery/logic/audio_playback_state.h"

#include "core/state/cubit.h"

#include "platform/media/audio_player.h"

#include <QMetaObject>

#include <memory>

class AudioPermissionService;
class AudioPlaybackService;

/// The playback state of a recording, from the playback service's reports; it can stop playback.
class AudioPlaybackCubit final : public Cubit<AudioPlaybackState> {
    Q_OBJECT

public:
    AudioPlaybackCubit(std::shared_ptr<AudioPlaybackService> service,
                       std::shared_ptr<AudioPermissionService> permissions);

    /// Follows the service's reports; once, right after construction.
    void initialize();
    /// Stops playback unless it is stopped already, and publishes the outcome.
    void stopAudio();
    /// Stops, stops following the service and ends the holder; the service and its player stay.
    void close() override;

private:
    void publishPlayerState(AudioPlayer::State state);

    std::shared_ptr<AudioPlaybackService> m_service;
    std::shared_ptr<AudioPermissionService> m_permissions;
    QMetaObject::Connection m_position;
    QMetaObject::Connection m_duration;
    QMetaObject::Connection m_playerState;
};
