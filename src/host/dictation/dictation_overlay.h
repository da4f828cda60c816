#pragma once

#include <QString>

/// What dictation shows while it listens: the overlay window over the display under the pointer, the
/// live text and the level. The default shows nothing.
class DictationOverlay {
public:
    virtual ~DictationOverlay() = default;

    virtual void showOverlay() {}
    /// Orders the window out at once, without animation.
    virtual void hideOverlay() {}
    /// Sets the shown text directly, as a fresh session does.
    virtual void setTranscribedText(const QString&) {}
    virtual void updateTranscribedText(const QString&) {}
    virtual void updateAudioLevel(float) {}
};
