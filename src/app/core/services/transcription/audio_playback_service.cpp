/*
 * Relays the signals of one AudioPlayer and remembers the last position, duration and state it
 * reported. The remembered state comes from the player's signals alone, and stop() relies on it to
 * decide whether there is anything to stop. dispose() cuts the relay before it shuts the player
 * down.
 */
#include "core/services/transcription/audio_playback_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

namespace {

const QString kPlaybackPrefix = QStringLiteral("AudioPlaybackService: ");

}  // namespace

AudioPlaybackService::AudioPlaybackService(std::unique_ptr<AudioPlayer> player,
                                           std::shared_ptr<AudioPermissionService> permissions)
    : m_player(std::move(player)), m_permissions(std::move(permissions)) {
    connect(m_player.get(), &AudioPlayer::positionChanged, this, [this](qint64 milliseconds) {
        m_positionMs = milliseconds;
        Q_EMIT positionChanged(milliseconds);
    });
    connect(m_player.get(), &AudioPlayer::durationChanged, this, [this](qint64 milliseconds) {
        m_durationMs = milliseconds;
        Q_EMIT durationChanged(milliseconds);
    });
    connect(m_player.get(), &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
        // Stored before the signal goes out, so a slot that calls stop() is judged by the new
        // state.
        m_lastState = state;
        Q_EMIT playerStateChanged(state);
        if (state == AudioPlayer::State::completed) {
            logInfo(kPlaybackPrefix + QStringLiteral("Playback completed"));
            // After a completed playback, listeners get the state first and then a position of 0,
            // which puts a progress display back to the start.
            m_positionMs = 0;
            Q_EMIT positionChanged(0);
        }
    });
    logInfo(kPlaybackPrefix + QStringLiteral("Initialized successfully"));
}

AudioPlaybackService::~AudioPlaybackService() = default;

// Leaves the player alone when it last reported being stopped. The remembered state is not changed
// here; that happens when the player signals it.
bool AudioPlaybackService::stop() {
    if (m_lastState == AudioPlayer::State::stopped) {
        return true;
    }
    try {
        m_player->stop();
        m_currentItem.reset();
        m_positionMs = 0;
        m_durationMs = 0;
        logInfo(kPlaybackPrefix + QStringLiteral("Playback stopped"));
        return true;
    } catch (...) {
        logError(kPlaybackPrefix + QStringLiteral("Error stopping audio: ") +
                 exceptionText(std::current_exception()));
    }
    return false;
}

void AudioPlaybackService::dispose() {
    try {
        // Comes before the stop, so that the state change caused by shutting down is no longer
        // passed on.
        m_player->disconnect(this);
        m_player->stop();
        m_player->release();
        logInfo(kPlaybackPrefix + QStringLiteral("Disposed successfully"));
    } catch (...) {
        logError(kPlaybackPrefix + QStringLiteral("Error during disposal: ") +
                 exceptionText(std::current_exception()));
    }
}
