#pragma once

#include "features/discovery/logic/live_transcription_fields.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class RealtimeTranscriptionService;

/// The live transcription of the transcription page's state holder: whether to transcribe live,
/// starting the live session once the recorder runs, following its text and results into the live
/// fields, its failures (the recording always goes on) and ending the session at the stop. It reads
/// the holder's current live fields and hands every change back to it. None of the operations fails
/// towards its caller. UI thread only.
class LiveTranscription {
public:
    struct Parts {
        std::shared_ptr<RealtimeTranscriptionService> service;
        /// The live fields of the holder's current state.
        std::function<LiveTranscriptionFields()> current;
        /// Publishes the holder's state with these live fields.
        std::function<void(const LiveTranscriptionFields&)> publish;
    };

    explicit LiveTranscription(Parts parts);
    ~LiveTranscription();
    LiveTranscription(const LiveTranscription&) = delete;
    LiveTranscription& operator=(const LiveTranscription&) = delete;

    /// Yes when streaming can be used and the service does not advise the file transcript instead.
    QCoro::Task<bool> shouldUseRealtimeTranscription();
    /// Starts the live session in `languageCode` and follows it; whether it runs at the end.
    QCoro::Task<bool> startRealtimeTranscriptionWithActualAudio(QString languageCode);
    /// Follows the session's text and results (anew when already following).
    void subscribeToRealtimeTranscription();
    /// Falls back to the file transcript: the live session is given up, the recording goes on.
    QCoro::Task<> handleRealtimeTranscriptionError(std::exception_ptr failure);
    /// Notes an error event of either stream; the session goes on.
    void handleRealtimeStreamError(std::exception_ptr failure);
    /// Ends the live session; its final transcript, or the last live text when ending failed.
    QCoro::Task<QString> stopRealtimeTranscriptionAndGetText();
    /// Stops following the session's text and results.
    void cancelSubscriptions();

private:
    void publish(const std::function<void(LiveTranscriptionFields&)>& change);

    std::shared_ptr<RealtimeTranscriptionService> m_service;
    std::function<LiveTranscriptionFields()> m_current;
    std::function<void(const LiveTranscriptionFields&)> m_publish;
    QMetaObject::Connection m_textSubscription;
    QMetaObject::Connection m_textErrors;
    QMetaObject::Connection m_chunkSubscription;
    QMetaObject::Connection m_chunkErrors;
    bool m_subscribeFailed = false;
    // Coroutines check it after each wait: the holder may have gone meanwhile.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
