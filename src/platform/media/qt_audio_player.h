#pragma once

#include "platform/media/audio_player.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

/// The player of Qt Multimedia on the default audio output.
class QtAudioPlayer final : public AudioPlayer {
    Q_OBJECT

public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    void stop() override;
    void release() override;

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
