// A stand-in App library: its entry records each call so the loader tests can check them.

#include "engine/app_entry.h"

#include <QtGlobal>

namespace {

int calls = 0;
Engine* lastEngine = nullptr;

}  // namespace

extern "C" Q_DECL_EXPORT void quilloxAppMain(Engine* engine) {
    ++calls;
    lastEngine = engine;
}

extern "C" Q_DECL_EXPORT int quilloxTestAppCalls() {
    return calls;
}

extern "C" Q_DECL_EXPORT Engine* quilloxTestAppEngine() {
    return lastEngine;
}
