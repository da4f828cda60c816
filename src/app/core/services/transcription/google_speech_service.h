#pragma once

#include "data/models/transcription_chunk.h"

#include "platform/speech/speech_model_store.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioInput;
class Clock;
class SpeechEngine;
struct SpeechResponse;
struct TranscriptionSegment;
template <typename T>
class PendingResult;

/// Speech recognition on the device's own engine: the speech model loaded once, a live session over
/// a PCM recorder that turns the speech into a running text and recognition results, and the
/// transcription of a recorded WAV file. UI thread only; engine passes run on the engine's worker.
class GoogleSpeechService : public QObject {
    Q_OBJECT

public:
    static constexpr char kServiceName[] = "Google Speech";
    /// Relative energy above which a captured buffer holds voice.
    static constexpr float kVoiceThreshold = 0.3f;
    /// A live result window is final after this much quiet following speech…
    static constexpr std::chrono::milliseconds kQuietForFinal{800};
    /// …or once it holds this much audio.
    static constexpr std::chrono::seconds kMaxWindow{28};
    /// An interim result needs this much audio that the last pass did not see.
    static constexpr std::chrono::seconds kNewAudioForInterim{1};
    /// A file is transcribed in windows of this length…
    static constexpr std::chrono::seconds kFileWindow{30};
    /// …each within this time.
    static constexpr std::chrono::seconds kFileWindowTimeLimit{120};

    struct Parts {
        Clock* clock = nullptr;
        std::unique_ptr<SpeechEngine> engine;
        /// The live session's recorder of 16 kHz mono PCM.
        std::unique_ptr<AudioInput> recorder;
        /// Where the model is found or downloaded to.
        std::optional<SpeechModelStore> models;
    };

    explicit GoogleSpeechService(Parts parts, QObject* parent = nullptr);
    ~GoogleSpeechService() override;

    /// Loads and prewarms the speech model, downloading it first when it is not on disk; a call while a
    /// load runs waits for that load. Fails with SpeechEngineError saying why.
    QCoro::Task<> initialize();
    /// True once the model is loaded and prewarmed.
    bool isInitialized() const { return m_initialized; }
    /// The language of file transcriptions and of the next live session ("en-US" until set).
    void setLanguageCode(const QString& languageCode) { m_languageCode = languageCode; }
    const QString& languageCode() const { return m_languageCode; }

    /// Starts a live session in `languageCode`; fails with std::logic_error while not initialised, and
    /// with the recorder's failure when it cannot record. A start during a session does nothing.
    QCoro::Task<> startRealtimeTranscription(QString languageCode);
    /// Ends the live session after the final result of its open window; the session's final text.
    /// Never fails.
    QCoro::Task<QString> stopRealtimeTranscription();
    bool isStreaming() const { return m_streaming; }
    /// The text of the WAV file at `path` in the current language; waits for a load in progress.
    /// Fails with TranscriptionServiceException (its cause saying why) without a model or on a file
    /// it cannot read, with the transcription TimeoutException when a window takes too long.
    QCoro::Task<QString> transcribeAudioFile(QString path);

    /// True when initialised.
    bool testConnection() const;
    bool testStreamingAvailability() const;
    bool shouldFallbackToPostRecording() const;
    void dispose();

    /// The engine's language for a speech locale: "en-US" gives "en"; empty (detection) for a
    /// language the engine does not know.
    static QString engineLanguage(const QString& languageCode);

Q_SIGNALS:
    /// The running text: the final results so far, each after a line break, and the interim one.
    void textChanged(const QString& text);
    void textFailed(const std::exception_ptr& failure);
    /// One per recognition result.
    void chunkReceived(const TranscriptionChunk& chunk);
    void chunkFailed(const std::exception_ptr& failure);

private:
    QCoro::Task<> load();
    void onBufferCaptured();
    void drainWindow();
    QCoro::Task<> runPass(bool final, quint64 session);
    void handleResponse(const SpeechResponse& response);
    void handleRecognitionFailure(const std::exception_ptr& failure);
    void cleanup();
    std::chrono::microseconds sinceSessionStart() const;

    Clock& m_clock;
    std::unique_ptr<SpeechEngine> m_engine;
    std::unique_ptr<AudioInput> m_recorder;
    std::optional<SpeechModelStore> m_models;
    std::shared_ptr<PendingResult<bool>> m_loading;
    std::exception_ptr m_loadFailure;
    bool m_initialized = false;
    QString m_languageCode = QStringLiteral("en-US");

    bool m_streaming = false;
    quint64 m_session = 0;
    bool m_stopping = false;
    // The running pass, settled when it ends; null between passes.
    std::shared_ptr<PendingResult<bool>> m_pass;
    bool m_heardSpeech = false;
    // Samples of the open window that the last pass covered.
    std::size_t m_passedSamples = 0;
    std::optional<std::chrono::microseconds> m_sessionStart;
    QString m_accumulatedText;
    int m_sequenceNumber = 0;
};
