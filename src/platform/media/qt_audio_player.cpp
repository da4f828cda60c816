/*
 * Drives the playback object made by the multimedia module and passes its events on as this
 * player's signals. When the module gives no playback, construction still completes and stop()
 * throws the stored reason.
 */
#include "platform/media/qt_audio_player.h"

#include "platform/multimedia/multimedia_module.h"

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent) {
    MediaPlayback::Events events;
    // The callbacks hold a bare `this`, so the playback must not outlive the player that owns it.
    events.positionChanged = [this](qint64 milliseconds) { Q_EMIT positionChanged(milliseconds); };
    events.durationChanged = [this](qint64 milliseconds) { Q_EMIT durationChanged(milliseconds); };
    events.stateChanged = [this](State state) { Q_EMIT stateChanged(state); };
    m_playback = MultimediaModule::createMediaPlayback(std::move(events), m_loadFailure);
}

// Defined here because unique_ptr needs the complete MediaPlayback to delete it.
QtAudioPlayer::~QtAudioPlayer() = default;

void QtAudioPlayer::stop() {
    if (m_released) {
        throw AudioPlayerError(AudioPlayerError::Kind::other, QStringLiteral("the player was released"));
    }
    if (!m_playback) {
        throw AudioPlayerError(AudioPlayerError::Kind::other, m_loadFailure);
    }
    if (const std::optional<MediaPlayback::Failure> failure = m_playback->stop()) {
        throw AudioPlayerError(failure->kind, failure->message);
    }
}

void QtAudioPlayer::release() {
    if (m_released) {
        return;
    }
    // The flag makes a second release() do nothing and lets stop() tell a released player from one
    // that never loaded.
    m_released = true;
    m_playback.reset();
    Q_EMIT stateChanged(State::disposed);
}
