/*
 * Exports marked classes where QUILLOX_SPEECH_LIBRARY is defined, and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLOX_SPEECH_LIBRARY)
#define QUILLOX_SPEECH_EXPORT Q_DECL_EXPORT
#else
#define QUILLOX_SPEECH_EXPORT Q_DECL_IMPORT
#endif
