#pragma once

#include "engine/engine_export.h"

class BinaryMessenger;

/// A host facility offered to the App through channels it sets up on the host messenger.
class QUILLOX_ENGINE_EXPORT Plugin {
public:
    virtual ~Plugin();

    /// Installs the plugin's channel handlers on `messenger`, which outlives the plugin.
    virtual void attach(BinaryMessenger& messenger) = 0;
};
