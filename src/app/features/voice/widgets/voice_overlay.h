#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class NativeVoiceService;

/// An invisible widget that feeds dictation into the chat: text into the input bar, a screenshot
/// as an attachment. It finds the chat and attachment holders through the holders' scope above it
/// and asks the host to stop dictating when it goes.
class VoiceOverlay : public QWidget {
    Q_OBJECT

public:
    using TextCallback = std::function<void(const QString&)>;

    /// Listens to `voice` for as long as this widget lives; `onTextRecognized` gets every text.
    VoiceOverlay(NativeVoiceService& voice, TextCallback onTextRecognized, QWidget* parent = nullptr);
    ~VoiceOverlay() override;

private:
    void handleStatus(const QString& status);
    void handleText(const QString& text);
    void handleScreenshot(const QString& path);
    void triggerInputCommit();

    QPointer<NativeVoiceService> m_voice;
    TextCallback m_onTextRecognized;
};
