#pragma once

#include "platform/multimedia/media_playback.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

/// The player of Qt Multimedia on the default audio output.
class QtMediaPlayback final : public MediaPlayback {
public:
    explicit QtMediaPlayback(Events events);
    ~QtMediaPlayback() override;

    std::optional<Failure> stop() override;

private:
    Events m_events;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
