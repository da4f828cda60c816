// The one symbol the host resolves in libApp.

#include "start/app_main.h"

#include "engine/app_entry.h"
#include "engine/engine.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT void quilloxAppMain(Engine* engine) {
    // Start-up goes on from the event loop; the task finishes on its own.
    appMain(*engine);
}

static_assert(std::is_same_v<decltype(&quilloxAppMain), AppEntryFunction>);
