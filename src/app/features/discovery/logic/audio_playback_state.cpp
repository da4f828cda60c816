/*
 * Renders a playback state as one log line, with null for an absent id or error.
 */
#include "features/discovery/logic/audio_playback_state.h"

QString AudioPlaybackState::toString() const {
    const QString none = QStringLiteral("null");
    // The leading :: reaches the free toString, which the member of that name hides.
    return QStringLiteral(
               "AudioPlaybackState(currentlyPlayingId: %1, playbackStatus: %2, currentPosition: %3ms, "
               "totalDuration: %4ms, isLoading: %5, error: %6)")
        .arg(currentlyPlayingId.value_or(none), ::toString(playbackStatus))
        .arg(currentPosition.count())
        .arg(totalDuration.count())
        .arg(isLoading ? QStringLiteral("true") : QStringLiteral("false"), error.value_or(none));
}
