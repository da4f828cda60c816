// The one symbol the host resolves in libApp.

#include "start/app_main.h"

#include "engine/app_entry.h"
#include "engine/engine.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void quilloxAppMain(Engine* engine) {
    // Start-up runs on the event loop from here; the task finishes on its own.
    appMain(*engine);
}
