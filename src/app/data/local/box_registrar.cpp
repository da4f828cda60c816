#include "data/local/box_registrar.h"

#include "data/local/building_block_adapter.h"
#include "data/local/transcription_model_adapter.h"

#include "platform/boxstore/box_store.h"

void BoxRegistrar::registerAdapters(BoxStore& store) {
    store.registerAdapter(std::make_shared<BuildingBlockAdapter>());
    store.registerAdapter(std::make_shared<TranscriptionModelAdapter>());
}
