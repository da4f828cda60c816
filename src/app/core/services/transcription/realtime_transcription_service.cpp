/*
 * Bridges the speech service's live output to this object's own signals, one session at a time,
 * with m_active as the gate. Starting clears the last session's results, waits for the speech
 * service and then connects four signals; text and chunks are stored and re-emitted, while
 * failures go through handleFailure. Stopping waits for the speech service with those connections
 * still live, then disconnects, settles the final text and resets the session. Both coroutines can
 * outlive the object, so they check a QPointer after each wait before touching members.
 */
#include "core/services/transcription/realtime_transcription_service.h"

#include "core/exceptions/state_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_exception.h"

#include "platform/time/clock.h"

#include <QPointer>

namespace {

const QString kRealtimePrefix = QStringLiteral("RealtimeTranscriptionService: ");

}  // namespace

RealtimeTranscriptionService::RealtimeTranscriptionService(std::shared_ptr<GoogleSpeechService> speech,
                                                           Clock& clock, QObject* parent)
    : QObject(parent), m_speech(std::move(speech)), m_clock(clock) {}

// Disconnects while the members still exist; QObject's own destructor would cut the connections
// only after m_runningText and m_chunks are gone.
RealtimeTranscriptionService::~RealtimeTranscriptionService() {
    unsubscribe();
}

QCoro::Task<> RealtimeTranscriptionService::startRealtimeTranscription(QString languageCode) {
    // Thrown outside the try block, so the cleanup in the handler cannot tear down the session
    // that is already running.
    if (m_active) {
        throw StateError(
            QStringLiteral("Real-time transcription is already active. Stop current session first."));
    }
    const QPointer<RealtimeTranscriptionService> self(this);
    try {
        m_runningText.clear();
        m_chunks.clear();
        // Set before the wait, so a second start made while the first is still pending is refused.
        m_active = true;
        m_sessionStart = m_clock.monotonic();
        QCoro::Task<> starting = m_speech->startRealtimeTranscription(languageCode);
        co_await starting;
        // The object was destroyed during the wait; from here on no member may be touched.
        if (!self) {
            co_return;
        }
        GoogleSpeechService* speech = m_speech.get();
        // Connected only after the start has succeeded, so a failed start has no subscriptions to
        // undo.
        m_textSubscription =
            connect(speech, &GoogleSpeechService::textChanged, this, [this](const QString& text) {
                // Stored before the signal goes out, so a slot that reads runningText() already
                // sees the new text.
                m_runningText = text;
                Q_EMIT textChanged(text);
            });
        m_textFailureSubscription = connect(speech, &GoogleSpeechService::textFailed, this,
                                            &RealtimeTranscriptionService::handleFailure);
        m_chunkSubscription = connect(speech, &GoogleSpeechService::chunkReceived, this,
                                      [this](const TranscriptionChunk& chunk) {
                                          m_chunks.append(chunk);
                                          Q_EMIT chunkReceived(chunk);
                                      });
        m_chunkFailureSubscription = connect(speech, &GoogleSpeechService::chunkFailed, this,
                                             &RealtimeTranscriptionService::handleFailure);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            logError(kRealtimePrefix + QStringLiteral("Error starting real-time transcription: ") +
                     exceptionText(failure));
            cleanupSession();
        }
        // The caller gets the original exception, not the wrapped kind that handleFailure emits,
        // even when the object is gone.
        throw;
    }
}

// Serves both failure signals of the speech service: one failure on either gives one emission on
// chunkFailed and one on textFailed. The session stays active.
void RealtimeTranscriptionService::handleFailure(const std::exception_ptr& failure) {
    logError(kRealtimePrefix + QStringLiteral("Real-time transcription error: ") + exceptionText(failure));
    // dispose() does not wait for its stop, so failures can still arrive afterwards; they are
    // logged but no longer emitted.
    if (m_disposed) {
        return;
    }
    const auto wrapped = std::make_exception_ptr(RealtimeTranscriptionException(
        QStringLiteral("Real-time transcription failed: ") + exceptionText(failure)));
    Q_EMIT chunkFailed(wrapped);
    Q_EMIT textFailed(wrapped);
}

QCoro::Task<QString> RealtimeTranscriptionService::stopRealtimeTranscription() {
    if (!m_active) {
        logWarning(kRealtimePrefix + QStringLiteral("No active transcription session to stop"));
        co_return m_runningText;
    }
    const QPointer<RealtimeTranscriptionService> self(this);
    // The speech service publishes the open window's final result before its stop ends, so the
    // subscriptions stay until then.
    QString text = co_await m_speech->stopRealtimeTranscription();
    if (!self) {
        co_return text;
    }
    unsubscribe();
    // Emits only when the final text adds something: after a running "hello wor", a final "hello
    // world" is emitted, while a repeat of the running text is not.
    if (!text.isEmpty() && text != m_runningText) {
        m_runningText = text;
        Q_EMIT textChanged(text);
    }
    // Taken before cleanupSession, which resets the start time and would make the duration zero.
    // Whole seconds only: 2.9 s is logged as 2.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sessionDuration()).count();
    const auto chunks = m_chunks.size();
    cleanupSession();
    logInfo(kRealtimePrefix +
            QStringLiteral("Real-time transcription session stopped. Duration: %1s, Chunks: %2, "
                           "Final text length: %3")
                .arg(seconds)
                .arg(chunks)
                .arg(text.size()));
    co_return text;
}

std::chrono::microseconds RealtimeTranscriptionService::sessionDuration() const {
    return m_sessionStart ? m_clock.monotonic() - *m_sessionStart : std::chrono::microseconds(0);
}

bool RealtimeTranscriptionService::isRealtimeTranscriptionAvailable() const {
    return m_speech->testStreamingAvailability();
}

bool RealtimeTranscriptionService::shouldFallbackToPostRecording() const {
    return m_speech->shouldFallbackToPostRecording();
}

// May run repeatedly, as it does in a normal stop: disconnecting an empty or already cut
// connection does nothing.
void RealtimeTranscriptionService::unsubscribe() {
    disconnect(m_textSubscription);
    disconnect(m_textFailureSubscription);
    disconnect(m_chunkSubscription);
    disconnect(m_chunkFailureSubscription);
}

// Leaves m_runningText and m_chunks alone, so they can be read after the session until the next
// start clears them.
void RealtimeTranscriptionService::cleanupSession() {
    m_active = false;
    unsubscribe();
    m_sessionStart.reset();
}

void RealtimeTranscriptionService::dispose() {
    logInfo(kRealtimePrefix + QStringLiteral("Disposing"));
    if (m_active) {
        // Not awaited: the stop runs up to its first suspension here and finishes later, possibly
        // after "Disposed" is logged.
        stopRealtimeTranscription();
    }
    m_disposed = true;
    logInfo(kRealtimePrefix + QStringLiteral("Disposed"));
}
