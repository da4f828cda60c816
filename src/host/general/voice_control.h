#pragma once

class BinaryMessenger;

/// The host's dictation as the shell drives it: binds the voice channels on a messenger and starts and
/// stops listening when the CapsLock hold begins and ends.
class VoiceControl {
public:
    virtual ~VoiceControl() = default;

    /// Binds the voice channels on `messenger`, again after the engine's view moved windows.
    virtual void setup(BinaryMessenger& messenger) = 0;
    virtual void startListeningNatively() = 0;
    virtual void stopListeningNatively() = 0;
};
