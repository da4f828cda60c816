/*
 * Wraps QMediaPlayer for the MediaPlayback interface. Position, duration and state changes go out
 * through the callbacks given at construction, while an error is not pushed but read from the
 * player when stop() is called. The callbacks are invoked without a check, so all three must be
 * set: an empty std::function would throw std::bad_function_call.
 */
#include "platform/multimedia/qt_media_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace {

// An error without a case of its own becomes `other`; stop() deals with NoError before it calls
// this.
AudioPlayerError::Kind failureKind(QMediaPlayer::Error error) {
    switch (error) {
        case QMediaPlayer::ResourceError:
            return AudioPlayerError::Kind::resource;
        case QMediaPlayer::FormatError:
            return AudioPlayerError::Kind::format;
        case QMediaPlayer::NetworkError:
            return AudioPlayerError::Kind::network;
        case QMediaPlayer::AccessDeniedError:
            return AudioPlayerError::Kind::accessDenied;
        default:
            return AudioPlayerError::Kind::other;
    }
}

}  // namespace

QtMediaPlayback::QtMediaPlayback(Events events)
    : m_events(std::move(events)),
      m_output(std::make_unique<QAudioOutput>()),
      m_player(std::make_unique<QMediaPlayer>()) {
    // The player does not own the output. m_output is declared before m_player, so the player is
    // destroyed first and its output outlives it.
    m_player->setAudioOutput(m_output.get());
    QMediaPlayer* player = m_player.get();
    QObject::connect(player, &QMediaPlayer::positionChanged, player,
                     [this](qint64 milliseconds) { m_events.positionChanged(milliseconds); });
    QObject::connect(player, &QMediaPlayer::durationChanged, player,
                     [this](qint64 milliseconds) { m_events.durationChanged(milliseconds); });
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                     [this](QMediaPlayer::PlaybackState state) {
                         switch (state) {
                             case QMediaPlayer::StoppedState:
                                 // Qt has one stopped state for both endings, so the media status
                                 // tells them apart: EndOfMedia means the media played out,
                                 // anything else that playback was halted.
                                 m_events.stateChanged(m_player->mediaStatus() == QMediaPlayer::EndOfMedia
                                                           ? AudioPlayer::State::completed
                                                           : AudioPlayer::State::stopped);
                                 return;
                             case QMediaPlayer::PlayingState:
                                 m_events.stateChanged(AudioPlayer::State::playing);
                                 return;
                             case QMediaPlayer::PausedState:
                                 m_events.stateChanged(AudioPlayer::State::paused);
                                 return;
                         }
                     });
}

QtMediaPlayback::~QtMediaPlayback() {
    // What the player reports while it goes is no longer anyone's news.
    m_player->disconnect();
}

std::optional<MediaPlayback::Failure> QtMediaPlayback::stop() {
    m_player->stop();
    // Asked after the stop, so an error raised by stopping counts too.
    if (m_player->error() == QMediaPlayer::NoError) {
        return std::nullopt;
    }
    return Failure{failureKind(m_player->error()), m_player->errorString()};
}
