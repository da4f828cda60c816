/*
 * Exports factories with C linkage, so the loader can find each by the plain symbol name that
 * multimedia_entry.h spells out.
 */
#include "platform/multimedia/multimedia_entry.h"

#include "platform/multimedia/qt_audio_capture.h"
#include "platform/multimedia/qt_media_playback.h"

extern "C" Q_DECL_EXPORT AudioCapture* quilloxCreateAudioCapture() {
    return new QtAudioCapture();
}

extern "C" Q_DECL_EXPORT MediaPlayback* quilloxCreateMediaPlayback(MediaPlayback::Events events) {
    return new QtMediaPlayback(std::move(events));
}
