/*
 * Follows a live transcription while a recording runs and passes its text, chunks and errors to
 * the owner of the fields. The object keeps no copy of those fields: it reads them through
 * m_current, changes them and hands them back through m_publish. Starting the service leads to
 * four signal connections, which stay until a stop, a fatal failure or destruction cuts them. A
 * fatal failure ends the live part and marks the recording for transcription from its file, while
 * a stream error is only reported.
 */
#include "features/discovery/logic/live_transcription.h"

#include "core/errors/detached_task.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/realtime_transcription_exception.h"
#include "core/services/transcription/realtime_transcription_service.h"

#include <QObject>

namespace {

// The most specific source wins: the service's own message, then the word "network" in the text,
// then the timeout type, then a general sentence. A timeout whose text mentions "network"
// therefore gets the network message, which is why the exception is rethrown a second time after
// the text test.
QString liveFailureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RealtimeTranscriptionException& exception) {
        return exception.message();
    } catch (...) {
    }
    if (exceptionText(failure).contains(u"network")) {
        return QStringLiteral(
            "Real-time transcription failed due to network issues. Recording continues, will use "
            "post-recording transcription.");
    }
    try {
        std::rethrow_exception(failure);
    } catch (const transcription::TimeoutException&) {
        return QStringLiteral(
            "Real-time transcription timed out. Recording continues, will use post-recording transcription.");
    } catch (...) {
    }
    return QStringLiteral(
        "Real-time transcription failed. Recording continues, will use post-recording transcription.");
}

}  // namespace

LiveTranscription::LiveTranscription(Parts parts)
    : m_service(std::move(parts.service)),
      m_current(std::move(parts.current)),
      m_publish(std::move(parts.publish)) {}

LiveTranscription::~LiveTranscription() {
    // The connected lambdas hold a bare this and have no context object, so Qt would not drop them
    // by itself; a later signal would then call into a destroyed object.
    cancelSubscriptions();
}

// Reads the latest fields just before the change, so a change to one field does not undo newer
// values in the others.
void LiveTranscription::publish(const std::function<void(LiveTranscriptionFields&)>& change) {
    LiveTranscriptionFields fields = m_current();
    change(fields);
    m_publish(fields);
}

// A throw during the check counts as no, so the recording can go on without live text.
QCoro::Task<bool> LiveTranscription::shouldUseRealtimeTranscription() {
    try {
        if (!m_service->isRealtimeTranscriptionAvailable()) {
            co_return false;
        }
        if (m_service->shouldFallbackToPostRecording()) {
            logInfo(QStringLiteral(
                "Real-time transcription is available, but the recording's file transcript is advised"));
            co_return false;
        }
        co_return true;
    } catch (...) {
        logError(QStringLiteral("Checking real-time transcription failed: ") +
                 exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> LiveTranscription::startRealtimeTranscriptionWithActualAudio(QString languageCode) {
    // The coroutine does not keep this object alive. The weak pointer expires when the object
    // releases m_alive, so it has to be tested after each wait on the service, before a member is
    // touched.
    const std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<> starting = m_service->startRealtimeTranscription(languageCode);
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        co_return false;
    }
    // Handled here because co_await is not allowed inside a catch block.
    if (failure) {
        logError(QStringLiteral("Starting real-time transcription failed: ") + exceptionText(failure));
        QCoro::Task<> handling = handleRealtimeTranscriptionError(failure);
        co_await handling;
        co_return false;
    }
    subscribeToRealtimeTranscription();
    // The subscribing function returns nothing and reports a failure through this flag.
    // isRealtimeTranscribing is not raised here; until the owner of the fields raises it, incoming
    // text and chunks are ignored.
    co_return !m_subscribeFailed;
}

void LiveTranscription::subscribeToRealtimeTranscription() {
    m_subscribeFailed = false;
    try {
        RealtimeTranscriptionService* service = m_service.get();
        // Old connections are cut first. Otherwise a second subscription would overwrite the
        // handles, leave the old connections active and append each chunk twice.
        QObject::disconnect(m_textSubscription);
        QObject::disconnect(m_textErrors);
        m_textSubscription = QObject::connect(service, &RealtimeTranscriptionService::textChanged,
                                              [this](const QString& text) {
                                                  // Text that arrives when no live transcription is
                                                  // marked as running is dropped, so it cannot
                                                  // overwrite the final text.
                                                  if (m_current().isRealtimeTranscribing) {
                                                      publish([&text](LiveTranscriptionFields& fields) {
                                                          fields.realtimeTranscriptionText = text;
                                                      });
                                                  }
                                              });
        m_textErrors = QObject::connect(
            service, &RealtimeTranscriptionService::textFailed, [this](const std::exception_ptr& failure) {
                logError(QStringLiteral("Real-time text stream error: ") + exceptionText(failure));
                handleRealtimeStreamError(failure);
            });
        QObject::disconnect(m_chunkSubscription);
        QObject::disconnect(m_chunkErrors);
        m_chunkSubscription = QObject::connect(
            service, &RealtimeTranscriptionService::chunkReceived, [this](const TranscriptionChunk& chunk) {
                if (!m_current().isRealtimeTranscribing) {
                    return;
                }
                publish([&chunk](LiveTranscriptionFields& fields) {
                    QList<TranscriptionChunk> chunks = fields.transcriptionChunks;
                    chunks.append(chunk);
                    fields.transcriptionChunks = chunks;
                    // This is the confidence of the latest chunk, not an average: after 0.9 and
                    // then 0.6 it is 0.6.
                    fields.currentConfidence = chunk.confidence;
                });
            });
        m_chunkErrors = QObject::connect(
            service, &RealtimeTranscriptionService::chunkFailed, [this](const std::exception_ptr& failure) {
                logError(QStringLiteral("Real-time chunk stream error: ") + exceptionText(failure));
                handleRealtimeStreamError(failure);
            });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(QStringLiteral("Following real-time transcription failed: ") + exceptionText(failure));
        // The flag tells startRealtimeTranscriptionWithActualAudio to return false. The handler is
        // detached because this function cannot await; it also removes connections made before the
        // throw.
        m_subscribeFailed = true;
        detach(handleRealtimeTranscriptionError(failure));
    }
}

// The end of the live part: all four connections are cut and the fallback is marked. The text
// gathered so far is kept.
QCoro::Task<> LiveTranscription::handleRealtimeTranscriptionError(std::exception_ptr failure) {
    const QString message = liveFailureMessage(failure);
    publish([&message](LiveTranscriptionFields& fields) {
        fields.isRealtimeTranscribing = false;
        fields.hasRealtimeError = true;
        fields.realtimeError = message;
        fields.willFallbackToPostRecording = true;
    });
    cancelSubscriptions();
    co_return;
}

// The exception is unused because the callers have already logged it. isRealtimeTranscribing and
// the connections stay as they are, so later text is still taken.
void LiveTranscription::handleRealtimeStreamError(std::exception_ptr) {
    publish([](LiveTranscriptionFields& fields) {
        fields.hasRealtimeError = true;
        fields.realtimeError = QStringLiteral("Real-time transcription stream error. Recording continues.");
    });
}

QCoro::Task<QString> LiveTranscription::stopRealtimeTranscriptionAndGetText() {
    // Without a running transcription the service is not called; the caller gets the last known
    // text, which may be empty.
    if (!m_current().isRealtimeTranscribing) {
        logWarning(QStringLiteral("No real-time transcription to stop"));
        co_return m_current().realtimeTranscriptionText;
    }
    const std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> stopping = m_service->stopRealtimeTranscription();
        const QString text = co_await stopping;
        // The text belongs to the coroutine, so it can still be returned when the object is gone;
        // publishing it cannot be done any more.
        if (alive.expired()) {
            co_return text;
        }
        // Disconnecting before publishing keeps a late partial result from replacing the final
        // text.
        cancelSubscriptions();
        publish([&text](LiveTranscriptionFields& fields) {
            fields.realtimeTranscriptionText = text;
            fields.isRealtimeTranscribing = false;
            fields.hasRealtimeError = false;
            fields.realtimeError.reset();
        });
        co_return text;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        // The object is gone, so its last text can no longer be read and an empty one is returned.
        co_return QString();
    }
    logError(QStringLiteral("Stopping real-time transcription failed: ") + exceptionText(failure));
    QCoro::Task<> handling = handleRealtimeTranscriptionError(failure);
    co_await handling;
    // After a failed stop the caller still gets the partial text, which the handler left in place.
    co_return m_current().realtimeTranscriptionText;
}

// May be called repeatedly: disconnecting a handle that is unset or already cut does nothing.
void LiveTranscription::cancelSubscriptions() {
    QObject::disconnect(m_textSubscription);
    QObject::disconnect(m_textErrors);
    QObject::disconnect(m_chunkSubscription);
    QObject::disconnect(m_chunkErrors);
}
