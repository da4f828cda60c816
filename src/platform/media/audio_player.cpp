/*
 * Keeps the failure's kind beside its message, stored as UTF-8.
 */
#include "platform/media/audio_player.h"

AudioPlayerError::AudioPlayerError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind) {}
