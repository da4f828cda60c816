#pragma once

class BinaryMessenger;
class Engine;
class EngineView;

/// The App's hold on the engine that loaded it: the messenger towards the host and the view it fills.
class AppBinding {
public:
    /// Keeps `engine` for the life of the process; must run before any channel call.
    static void ensureInitialized(Engine& engine);
    static bool isInitialized();
    static BinaryMessenger& messenger();
    static EngineView& view();
};
