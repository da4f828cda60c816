/*
 * Keeps one process-wide pointer to the engine, set by ensureInitialized and read by the
 * accessors. Until it is set, messenger and view throw std::logic_error.
 */
#include "core/binding/app_binding.h"

#include "engine/engine.h"

#include <stdexcept>

namespace {

Engine* boundEngine = nullptr;

Engine& engine() {
    if (!boundEngine) {
        throw std::logic_error("AppBinding::ensureInitialized must run before the engine is used");
    }
    return *boundEngine;
}

}  // namespace

void AppBinding::ensureInitialized(Engine& engine) {
    // Only the address is kept, so the engine must outlive its use here.
    boundEngine = &engine;
}

bool AppBinding::isInitialized() {
    return boundEngine != nullptr;
}

BinaryMessenger& AppBinding::messenger() {
    return engine().appMessenger();
}

EngineView& AppBinding::view() {
    return engine().view();
}
