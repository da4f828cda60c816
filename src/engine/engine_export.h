/*
 * Switches the engine's classes between exported and imported, depending on
 * QUILLOX_ENGINE_LIBRARY.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLOX_ENGINE_LIBRARY)
#define QUILLOX_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define QUILLOX_ENGINE_EXPORT Q_DECL_IMPORT
#endif
