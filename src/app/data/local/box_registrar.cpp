/*
 * Gives a store the adapters it needs for the app's own record types. BoxStorageService calls this
 * while it starts the store and adds the duration adapter afterwards.
 */
#include "data/local/box_registrar.h"

#include "data/local/building_block_adapter.h"
#include "data/local/cached_public_chat_adapter.h"
#include "data/local/offline_vote_operation_adapter.h"
#include "data/local/public_chat_cache_metadata_adapter.h"
#include "data/local/transcription_model_adapter.h"
#include "data/local/vote_operation_type_adapter.h"

#include "platform/boxstore/box_store.h"

void BoxRegistrar::registerAdapters(BoxStore& store) {
    // The calls run in sequence, so a type id that is already taken ends the registration there
    // and the adapters after it are not added.
    store.registerAdapter(std::make_shared<BuildingBlockAdapter>());
    store.registerAdapter(std::make_shared<CachedPublicChatAdapter>());
    store.registerAdapter(std::make_shared<OfflineVoteOperationAdapter>());
    store.registerAdapter(std::make_shared<PublicChatCacheMetadataAdapter>());
    store.registerAdapter(std::make_shared<TranscriptionModelAdapter>());
    store.registerAdapter(std::make_shared<VoteOperationTypeAdapter>());
}
