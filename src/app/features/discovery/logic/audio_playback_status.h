#pragma once

#include <QString>

enum class AudioPlaybackStatus { stopped, playing, paused, error };

/// "AudioPlaybackStatus." and the value's name.
QString toString(AudioPlaybackStatus status);
