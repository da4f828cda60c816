#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>

/// What the voice overlay shows and where its gestures go: the live text, the audio level, and the two
/// callbacks the dictation sets. The fields change only on the main thread.
class VoiceOverlayViewModel : public QObject {
    Q_OBJECT

public:
    using ScreenshotCallback = std::function<void(const QRectF&)>;
    using StopCallback = std::function<void()>;

    explicit VoiceOverlayViewModel(QObject* parent = nullptr);

    const QString& transcribedText() const { return m_transcribedText; }
    double audioLevel() const { return m_audioLevel; }

    /// Sets the text at once; main thread only.
    void setTranscribedText(const QString& text);
    /// From any thread: the text is set on the main thread, after every update called before it.
    void updateTranscribedText(const QString& text);
    /// From any thread, as updateTranscribedText; the level is neither clamped nor scaled.
    void updateAudioLevel(float level);

    /// Called with the normalised rectangle when a drag ends; may be empty.
    ScreenshotCallback onScreenshotTaken;
    /// Called when a press ends without a drag; may be empty.
    StopCallback onStopListening;

Q_SIGNALS:
    void transcribedTextChanged();
    void audioLevelChanged();

private:
    QString m_transcribedText;
    double m_audioLevel = 0;
};
