#pragma once

#include "platform/media/audio_player.h"

#include <memory>

class MediaPlayback;

/// The player of Qt Multimedia on the default audio output, in the multimedia module that it loads.
class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT

public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    void stop() override;
    void release() override;

private:
    std::unique_ptr<MediaPlayback> m_playback;
    /// Why the module gave no player.
    QString m_loadFailure;
    bool m_released = false;
};
