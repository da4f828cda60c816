#pragma once

class BoxStore;

/// Registers the record adapters of the app's boxes.
class BoxRegistrar {
public:
    /// BuildingBlock (20122) and TranscriptionModel (10). Throws BoxError (adapter) when a type id is
    /// taken already.
    static void registerAdapters(BoxStore& store);
};
