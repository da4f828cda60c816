/*
 * Gives each playback status its qualified name as text.
 */
#include "features/discovery/logic/audio_playback_status.h"

QString toString(AudioPlaybackStatus status) {
    switch (status) {
        case AudioPlaybackStatus::stopped:
            return QStringLiteral("AudioPlaybackStatus.stopped");
        case AudioPlaybackStatus::playing:
            return QStringLiteral("AudioPlaybackStatus.playing");
        case AudioPlaybackStatus::paused:
            return QStringLiteral("AudioPlaybackStatus.paused");
        case AudioPlaybackStatus::error:
            return QStringLiteral("AudioPlaybackStatus.error");
    }
    // Reached only by a value outside the four enumerators, which yields a null string.
    return {};
}
