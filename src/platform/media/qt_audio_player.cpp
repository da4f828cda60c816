#include "platform/media/qt_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

QtAudioPlayer::QtAudioPlayer(QObject* parent)
    : AudioPlayer(parent),
      m_output(std::make_unique<QAudioOutput>()),
      m_player(std::make_unique<QMediaPlayer>()) {
    m_player->setAudioOutput(m_output.get());
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(
        m_player.get(), &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            switch (state) {
                case QMediaPlayer::StoppedState:
                    Q_EMIT stateChanged(m_player->mediaStatus() == QMediaPlayer::EndOfMedia ? State::completed
                                                                                            : State::stopped);
                    return;
                case QMediaPlayer::PlayingState:
                    Q_EMIT stateChanged(State::playing);
                    return;
                case QMediaPlayer::PausedState:
                    Q_EMIT stateChanged(State::paused);
                    return;
            }
        });
}

QtAudioPlayer::~QtAudioPlayer() = default;

void QtAudioPlayer::stop() {
    if (!m_player) {
        throw AudioPlayerError(AudioPlayerError::Kind::other, QStringLiteral("the player was released"));
    }
    m_player->stop();
    if (m_player->error() != QMediaPlayer::NoError) {
        const AudioPlayerError::Kind kind = [error = m_player->error()] {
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
        }();
        throw AudioPlayerError(kind, m_player->errorString());
    }
}

void QtAudioPlayer::release() {
    if (!m_player) {
        return;
    }
    m_player->disconnect(this);
    m_player.reset();
    m_output.reset();
    Q_EMIT stateChanged(State::disposed);
}
