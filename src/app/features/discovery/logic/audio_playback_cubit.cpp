/*
 * Turns the reports of an audio playback service into one published AudioPlaybackState and passes
 * stop requests back to that service. After initialize() has connected the three signals, a
 * position, duration or player-state report copies the current state, changes its own fields and
 * emits the copy. stopAudio() publishes its own outcome as well, either a reset state or an error
 * text from playbackFailureMessage(). close() stops first, then drops the connections and ends the
 * base holder.
 */
#include "features/discovery/logic/audio_playback_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/services/transcription/audio_playback_service.h"

namespace {

// Rethrows the stored exception to learn its type, since an exception_ptr can't be inspected
// directly. An AudioPlayerError of another kind, like any other exception, falls through to the
// search in its text.
QString playbackFailureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AudioPlayerError& error) {
        if (error.kind() == AudioPlayerError::Kind::resource) {
            return QStringLiteral("Audio file not found or inaccessible");
        }
        if (error.kind() == AudioPlayerError::Kind::format) {
            return QStringLiteral("Unsupported audio format");
        }
    } catch (...) {
    }
    const QString text = exceptionText(failure);
    // Permission is tested before network, so a text with both words gives the permission message.
    // Case doesn't matter: "Network unreachable" gives "Network error during playback".
    if (text.toLower().contains(QLatin1String("permission"))) {
        return QStringLiteral("Audio permission required");
    }
    if (text.toLower().contains(QLatin1String("network"))) {
        return QStringLiteral("Network error during playback");
    }
    return QStringLiteral("Audio playback error: ") + text;
}

}  // namespace

AudioPlaybackCubit::AudioPlaybackCubit(std::shared_ptr<AudioPlaybackService> service,
                                       std::shared_ptr<AudioPermissionService> permissions)
    : Cubit(AudioPlaybackState{}), m_service(std::move(service)), m_permissions(std::move(permissions)) {}

void AudioPlaybackCubit::initialize() {
    // The handles are kept for close(). A second call would overwrite them and have each report
    // delivered twice.
    m_position =
        connect(m_service.get(), &AudioPlaybackService::positionChanged, this, [this](qint64 milliseconds) {
            AudioPlaybackState next = state();
            next.currentPosition = std::chrono::milliseconds(milliseconds);
            safeEmit(next);
        });
    m_duration =
        connect(m_service.get(), &AudioPlaybackService::durationChanged, this, [this](qint64 milliseconds) {
            AudioPlaybackState next = state();
            next.totalDuration = std::chrono::milliseconds(milliseconds);
            safeEmit(next);
        });
    m_playerState = connect(m_service.get(), &AudioPlaybackService::playerStateChanged, this,
                            &AudioPlaybackCubit::publishPlayerState);
    logInfo(QStringLiteral("AudioPlaybackCubit initialized successfully"));
}

// Any report from the player ends loading and clears an earlier error, whatever the new state is.
void AudioPlaybackCubit::publishPlayerState(AudioPlayer::State playerState) {
    AudioPlaybackState next = state();
    next.isLoading = false;
    next.error.reset();
    switch (playerState) {
        case AudioPlayer::State::playing:
            next.playbackStatus = AudioPlaybackStatus::playing;
            break;
        case AudioPlayer::State::paused:
            next.playbackStatus = AudioPlaybackStatus::paused;
            break;
        case AudioPlayer::State::stopped:
        case AudioPlayer::State::completed:
        case AudioPlayer::State::disposed:
            next.currentlyPlayingId.reset();
            next.playbackStatus = AudioPlaybackStatus::stopped;
            next.currentPosition = std::chrono::milliseconds(0);
            // Only a disposed player loses its length: a 90000 ms recording that completes is
            // published with position 0 and total 90000.
            if (playerState == AudioPlayer::State::disposed) {
                next.totalDuration = std::chrono::milliseconds(0);
            }
            break;
    }
    safeEmit(next);
    if (playerState == AudioPlayer::State::completed) {
        logInfo(QStringLiteral("Audio playback completed"));
    }
}

void AudioPlaybackCubit::stopAudio() {
    // The error status passes this check, so a failed stop can be tried again.
    if (state().playbackStatus == AudioPlaybackStatus::stopped) {
        return;
    }
    logInfo(QStringLiteral("Stopping audio playback"));
    // Copied before the service call, so a failed stop still publishes the id, position and length
    // from before it.
    AudioPlaybackState next = state();
    try {
        if (m_service->stop()) {
            next.currentlyPlayingId.reset();
            next.playbackStatus = AudioPlaybackStatus::stopped;
            next.currentPosition = std::chrono::milliseconds(0);
            next.totalDuration = std::chrono::milliseconds(0);
            next.error.reset();
            safeEmit(next);
            logInfo(QStringLiteral("Audio playback stopped successfully"));
            return;
        }
        next.playbackStatus = AudioPlaybackStatus::error;
        next.error = QStringLiteral("Failed to stop audio playback");
    } catch (...) {
        logError(QStringLiteral("Error stopping audio: ") + exceptionText(std::current_exception()));
        next.playbackStatus = AudioPlaybackStatus::error;
        next.error = playbackFailureMessage(std::current_exception());
    }
    safeEmit(next);
}

void AudioPlaybackCubit::close() {
    if (isClosed()) {
        return;
    }
    // Runs before Cubit::close() so that the outcome of the stop can still be published.
    stopAudio();
    disconnect(m_position);
    disconnect(m_duration);
    disconnect(m_playerState);
    logInfo(QStringLiteral("AudioPlaybackCubit closed successfully"));
    Cubit::close();
}
