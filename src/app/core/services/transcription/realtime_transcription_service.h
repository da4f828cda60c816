#pragma once

#include "data/models/transcription_chunk.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class Clock;
class GoogleSpeechService;

/// One live transcription session at a time over the speech service: keeps the session's running text
/// and results and republishes them; the speech service's failures arrive as
/// RealtimeTranscriptionException. UI thread only.
class RealtimeTranscriptionService : public QObject {
    Q_OBJECT

public:
    RealtimeTranscriptionService(std::shared_ptr<GoogleSpeechService> speech, Clock& clock,
                                 QObject* parent = nullptr);
    ~RealtimeTranscriptionService() override;

    /// Starts a session in `languageCode`; fails with std::logic_error while a session runs (which goes
    /// on) and with the speech service's failure to start.
    QCoro::Task<> startRealtimeTranscription(QString languageCode);
    /// Ends the session; its final text, or the running text when no session runs.
    QCoro::Task<QString> stopRealtimeTranscription();
    bool isActive() const { return m_active; }
    /// Since the session's start; zero without a session.
    std::chrono::microseconds sessionDuration() const;
    /// The speech service's streaming availability.
    virtual bool isRealtimeTranscriptionAvailable() const;
    virtual bool shouldFallbackToPostRecording() const;
    const QString& runningText() const { return m_runningText; }
    const QList<TranscriptionChunk>& chunks() const { return m_chunks; }
    void dispose();

Q_SIGNALS:
    /// The whole live text so far.
    void textChanged(const QString& text);
    /// A RealtimeTranscriptionException.
    void textFailed(const std::exception_ptr& failure);
    void chunkReceived(const TranscriptionChunk& chunk);
    /// A RealtimeTranscriptionException.
    void chunkFailed(const std::exception_ptr& failure);

private:
    void handleFailure(const std::exception_ptr& failure);
    void unsubscribe();
    void cleanupSession();

    std::shared_ptr<GoogleSpeechService> m_speech;
    Clock& m_clock;
    bool m_active = false;
    bool m_disposed = false;
    QString m_runningText;
    QList<TranscriptionChunk> m_chunks;
    QMetaObject::Connection m_textSubscription;
    QMetaObject::Connection m_textFailureSubscription;
    QMetaObject::Connection m_chunkSubscription;
    QMetaObject::Connection m_chunkFailureSubscription;
    std::optional<std::chrono::microseconds> m_sessionStart;
};
