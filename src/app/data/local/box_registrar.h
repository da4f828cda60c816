#pragma once

class BoxStore;

/// Registers the record adapters of the app's boxes.
class BoxRegistrar {
public:
    /// In this order: BuildingBlock (20122), CachedPublicChat (7), OfflineVoteOperation (2),
    /// PublicChatCacheMetadata (1), TranscriptionModel (10), VoteOperationType (3). PublicChat (4) comes
    /// from PublicChatBoxService::initialize. Throws BoxError (adapter) when a type id is taken already.
    static void registerAdapters(BoxStore& store);
};
