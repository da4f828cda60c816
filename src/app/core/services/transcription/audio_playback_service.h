#pragma once

#include "platform/media/audio_player.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioPermissionService;

/// One audio player, its position, duration and state republished as signals. Nothing here loads or
/// starts playback; the service only stops and releases the player. UI thread only.
class AudioPlaybackService : public QObject {
    Q_OBJECT

public:
    AudioPlaybackService(std::unique_ptr<AudioPlayer> player,
                         std::shared_ptr<AudioPermissionService> permissions);
    ~AudioPlaybackService() override;

    /// True when playback is stopped afterwards, false when the player could not stop.
    virtual bool stop();
    /// Releases the player; the signals fall silent.
    void dispose();

Q_SIGNALS:
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
    void playerStateChanged(AudioPlayer::State state);

private:
    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<AudioPermissionService> m_permissions;
    std::optional<QString> m_currentItem;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    AudioPlayer::State m_lastState = AudioPlayer::State::stopped;
};
