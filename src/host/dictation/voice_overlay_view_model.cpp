#include "host/dictation/voice_overlay_view_model.h"

VoiceOverlayViewModel::VoiceOverlayViewModel(QObject* parent) : QObject(parent) {}

void VoiceOverlayViewModel::setTranscribedText(const QString& text) {
    m_transcribedText = text;
    Q_EMIT transcribedTextChanged();
}

void VoiceOverlayViewModel::updateTranscribedText(const QString& text) {
    // Always queued, also on the main thread: posted calls to one receiver run in the order they came.
    QMetaObject::invokeMethod(
        this, [this, text] { setTranscribedText(text); }, Qt::QueuedConnection);
}

void VoiceOverlayViewModel::updateAudioLevel(float level) {
    QMetaObject::invokeMethod(
        this,
        [this, level] {
            m_audioLevel = double(level);
            Q_EMIT audioLevelChanged();
        },
        Qt::QueuedConnection);
}
