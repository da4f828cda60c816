#pragma once

#include "host/general/voice_control.h"

#include "engine/event_sink.h"
#include "platform/speech/speech_model_store.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AudioInput;
class Clock;
class EventChannel;
class MethodChannel;
class SpeechEngine;
class TextPaster;
class DictationOverlay;
class QImage;
class VoiceOverlayViewModel;
struct TranscriptionSegment;

/// The host's dictation: serves the voice channels, loads the speech model, records and transcribes
/// the microphone while a session listens, streams the text to the App and, for a whisperFlow session,
/// pastes it into the application in front at the stop. Everything runs on the main thread; engine
/// passes run on the speech worker over copies of the samples.
class VoiceManager : public QObject, public VoiceControl {
    Q_OBJECT

public:
    static constexpr char kMethodChannel[] = "com.halvorix.voice/methods";
    static constexpr char kEventChannel[] = "com.halvorix.voice/events";
    static constexpr char kModelName[] = "openai_whisper-base";
    static constexpr int kSampleRate = 16000;

    enum class ModelState { unloaded, loading, loaded };
    enum class VoiceMode { standard, whisperFlow };

    struct Parts {
        Clock* clock = nullptr;
        /// A new engine for each load; null when none can be made.
        std::function<std::unique_ptr<SpeechEngine>()> createEngine;
        std::unique_ptr<AudioInput> audio;
        std::unique_ptr<TextPaster> paster;
        SpeechModelStore models;
        /// The overlay window over the view model, made one event-loop turn after construction; without
        /// one dictation shows nothing.
        std::function<std::unique_ptr<DictationOverlay>(VoiceOverlayViewModel&)> createOverlay;
    };

    /// The process's dictation on the real engine, microphone and clipboard, created on first use.
    static VoiceManager& shared();

    /// Starts the silent model load on the next turn of the event loop.
    explicit VoiceManager(Parts parts, QObject* parent = nullptr);
    ~VoiceManager() override;

    void setup(BinaryMessenger& messenger) override;
    void startListeningNatively() override;
    void stopListeningNatively() override;

    /// Starts a session; true, or fails with PlatformException "INTERNAL_ERROR", "PERMISSION_DENIED"
    /// or "RECORDING_ERROR". A start while the model loads is queued with its mode.
    QCoro::Task<QVariant> startListening(std::optional<QVariantMap> arguments);
    /// Stops the session and the queued start; "stopped" follows, after the paste for whisperFlow.
    void stopListening();
    /// Gives up the running download of the speech model: the load ends with the status
    /// "model_download_cancelled" and drops the queued start.
    void cancelModelDownload();
    /// Writes `line` to the host's log and, while the App listens, sends it as a log event.
    void log(const QString& line);
    /// Shows the overlay window over the display under the pointer; logs when it is not made yet.
    void showOverlay();
    /// Orders the overlay window out.
    void hideOverlay();
    /// Captures `rect` of the overlay's view with the overlay kept out of the picture, then saves it;
    /// refused in whisperFlow mode.
    void takeScreenshot(const QRectF& rect);
    /// Writes `image` as a PNG, sends its path to the App and stops dictation; on a failed write only logs.
    void saveScreenshot(const QImage& image);

    VoiceOverlayViewModel* overlayViewModel() const { return m_overlayViewModel.get(); }
    DictationOverlay* overlayWindow() const { return m_overlayWindow.get(); }

    ModelState modelState() const { return m_modelState; }
    VoiceMode currentMode() const { return m_currentMode; }
    bool pendingStartRequest() const { return m_pendingStartRequest; }
    bool isRecording() const { return m_isRecording; }
    const QString& currentText() const { return m_currentText; }
    const QString& confirmedText() const { return m_confirmedText; }

Q_SIGNALS:
    void passFinished();
    void sessionFinished();

private:
    class Stream;

    void setupOverlay();
    QCoro::Task<> captureScreenshot(QRectF rect);
    void fetchModels();
    QCoro::Task<> loadModel(bool silent);
    void beginRecording(VoiceMode mode);
    QCoro::Task<> runRealtimeLoop(quint64 session);
    QCoro::Task<> transcribeLatestAudio();
    QCoro::Task<> transcribePass();
    QCoro::Task<> finishSession(bool paste);
    void keepWithinBound(const std::vector<TranscriptionSegment>& segments, double seconds);
    void emitText(const QString& text);
    /// Sends the status event, with `details` as further keys.
    void emitStatus(const QString& status, QVariantMap details = {});
    /// The status "stopped" with the mode of the dictation it ends, so the App knows whether the text
    /// went into the application in front.
    void emitStopped(VoiceMode mode);
    void emitEvent(const QVariantMap& event);
    void refreshAudioLevel();
    QCoro::Task<> pasteText();
    void logDictated(const QString& prefix, const QString& text);
    QString engineName() const;

    Clock& m_clock;
    std::function<std::unique_ptr<SpeechEngine>()> m_createEngine;
    std::unique_ptr<AudioInput> m_audio;
    std::unique_ptr<TextPaster> m_paster;
    SpeechModelStore m_models;
    std::function<std::unique_ptr<DictationOverlay>(VoiceOverlayViewModel&)> m_createOverlay;
    // The window draws from the view model, so it goes first.
    std::unique_ptr<VoiceOverlayViewModel> m_overlayViewModel;
    std::unique_ptr<DictationOverlay> m_overlayWindow;

    std::unique_ptr<MethodChannel> m_methodChannel;
    std::unique_ptr<EventChannel> m_eventChannel;
    std::shared_ptr<Stream> m_stream;
    std::optional<EventSink> m_eventSink;
    std::unique_ptr<SpeechEngine> m_speechEngine;

    bool m_isRecording = false;
    ModelState m_modelState = ModelState::unloaded;
    VoiceMode m_currentMode = VoiceMode::standard;
    bool m_pendingStartRequest = false;
    // A start came while this load ran: its user hears of a failure even when the start was stopped since.
    bool m_startQueuedDuringLoad = false;
    VoiceMode m_pendingMode = VoiceMode::standard;
    bool m_loadRunning = false;
    bool m_listed = false;
    bool m_passRunning = false;
    bool m_passCancelled = false;
    bool m_finishing = false;
    // Counts sessions, so a loop of an ended session stops at its next check.
    quint64 m_session = 0;
    qint64 m_lastBufferSize = 0;
    QString m_currentText;
    QString m_confirmedText;
    QString m_hypothesisText;
    QStringList m_localModels;
    QStringList m_availableModels;
};

/// The text form of a model state, as log lines print it.
QString toString(VoiceManager::ModelState state);
