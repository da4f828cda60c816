/*
 * Takes a recording from its start through transcription to a stored record, publishing each step
 * as a changed copy of the state. startRecording() opens the recorder and, where possible, a live
 * session; stopRecording() ends them, settles on one transcript and saves it, while
 * cancelRecording() and close() discard the recording. The flags isRecording and isTranscribing
 * decide which of these may act. The live session shares the same state through two callbacks.
 * Coroutines hold a shared_ptr to the cubit while they run, so it must be owned by one.
 */
#include "features/discovery/logic/audio_transcription_cubit.h"

#include "features/discovery/logic/live_transcription.h"

#include "core/errors/detached_task.h"
#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/clipboard/clipboard_writer.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/realtime_transcription_service.h"
#include "core/services/transcription/transcription_storage_service.h"

#include "platform/time/clock.h"

#include <stdexcept>

namespace {

// Ends the live session when one runs and throws the recording away; needs nothing of the holder, so it
// also ends what a closed holder left running.
QCoro::Task<> discardRecording(std::shared_ptr<AudioRecordingService> recording,
                               std::shared_ptr<RealtimeTranscriptionService> realtime, bool live) {
    // The services are taken by value, so the coroutine frame keeps them alive while suspended. A
    // live session that fails to stop is only logged, because the recorder must be cancelled in
    // either case.
    if (live) {
        try {
            co_await realtime->stopRealtimeTranscription();
        } catch (...) {
            logWarning(AudioTranscriptionCubit::kLogPrefix + QStringLiteral("Live session did not stop: ") +
                       exceptionText(std::current_exception()));
        }
    }
    // A failure here does reach the caller; cancelRecording() publishes it as the error.
    co_await recording->cancelRecording();
}

}  // namespace

// Only uuids, clipboard and clock have defaults. The recording and storage services are used
// without a null check, so the caller must supply them.
AudioTranscriptionCubit::AudioTranscriptionCubit(Services services)
    : Cubit(AudioTranscriptionState{}), m_services(std::move(services)) {
    if (!m_services.uuids) {
        m_services.uuids = std::make_shared<UuidGenerator>();
    }
    if (!m_services.clipboard) {
        m_services.clipboard = std::make_shared<QtClipboardWriter>();
    }
    if (m_services.clock == nullptr) {
        m_services.clock = &Clock::system();
    }
    LiveTranscription::Parts live;
    live.service = m_services.realtime;
    // Both callbacks capture a bare this: shared_from_this() doesn't work in a constructor, and a
    // strong pointer inside m_live would keep the cubit alive through its own member.
    live.current = [this] { return liveFieldsOf(state()); };
    // Writes just the live fields onto the state as it is now, so a duration or error published in
    // the meantime is kept.
    live.publish = [this](const LiveTranscriptionFields& fields) {
        update([&fields](AudioTranscriptionState& s) {
            s.realtimeTranscriptionText = fields.realtimeTranscriptionText;
            s.isRealtimeTranscribing = fields.isRealtimeTranscribing;
            s.transcriptionChunks = fields.transcriptionChunks;
            s.currentConfidence = fields.currentConfidence;
            s.hasRealtimeError = fields.hasRealtimeError;
            s.realtimeError = fields.realtimeError;
            s.willFallbackToPostRecording = fields.willFallbackToPostRecording;
        });
    };
    m_live = std::make_unique<LiveTranscription>(std::move(live));
}

// The values are matched by position, so their order must follow the declaration of
// LiveTranscriptionFields. A further live field has to be added both here and in the publish
// callback of the constructor.
LiveTranscriptionFields AudioTranscriptionCubit::liveFieldsOf(const AudioTranscriptionState& state) {
    return {state.realtimeTranscriptionText,  state.isRealtimeTranscribing, state.transcriptionChunks,
            state.currentConfidence,          state.hasRealtimeError,       state.realtimeError,
            state.willFallbackToPostRecording};
}

// Defined here because destroying the unique_ptr needs the full LiveTranscription type, which the
// header only forward-declares.
AudioTranscriptionCubit::~AudioTranscriptionCubit() = default;

// Logs before emitting, so a change made after close still shows in the log although it is no
// longer published.
void AudioTranscriptionCubit::publish(AudioTranscriptionState next) {
    logDebug(kLogPrefix + next.toString());
    safeEmit(std::move(next));
}

// Reads, changes and publishes without suspending in between, so operations that overlap at a
// co_await don't overwrite each other's fields with an old copy.
template <typename Change>
void AudioTranscriptionCubit::update(Change change) {
    AudioTranscriptionState next = state();
    change(next);
    publish(std::move(next));
}

QCoro::Task<> AudioTranscriptionCubit::initialize() {
    // Keeps the cubit alive until the coroutine ends, even if the page drops its reference during
    // a co_await. The other operations here do the same.
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    try {
        update([](AudioTranscriptionState& s) {
            s.isLoading = true;
            s.error.reset();
        });
        if (!m_services.storage->isReady()) {
            co_await m_services.storage->initialize();
        }
        co_await loadTranscriptionHistory();
        // Loading ends only once the history is in; the handler below clears the flag too, so a
        // failure can't leave the page loading.
        update([](AudioTranscriptionState& s) { s.isLoading = false; });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error initializing: ") + exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.isLoading = false;
            s.error = getErrorMessage(failure, QStringLiteral("Failed to initialize audio transcription"));
        });
    }
}

QCoro::Task<> AudioTranscriptionCubit::startRecording() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    if (state().isRecording) {
        logWarning(kLogPrefix + QStringLiteral("Recording already in progress"));
        co_return;
    }
    // C++ forbids co_await inside a catch handler, and handleRecordingError() is awaited, so the
    // failure is carried out of the handler first. The same holds for firstStart below.
    std::exception_ptr failure;
    try {
        // Clears what the previous recording left behind. isRecording stays false until the
        // recorder has really started.
        update([](AudioTranscriptionState& s) {
            s.transcriptionResult.reset();
            s.error.reset();
            s.currentAudioPath.reset();
            s.realtimeError.reset();
            s.realtimeTranscriptionText.clear();
            s.transcriptionChunks = {};
            s.currentConfidence = 0.0;
            s.hasRealtimeError = false;
        });
        bool started = false;
        // True only if a live session did start. It becomes isRealtimeTranscribing, by which
        // stopRecording() later chooses its path.
        bool live = false;
        if (co_await m_live->shouldUseRealtimeTranscription()) {
            std::exception_ptr firstStart;
            try {
                started = co_await m_services.recording->startRecording();
            } catch (...) {
                firstStart = std::current_exception();
            }
            // Only an exception leads to a second start, and that one runs without a live session.
            // A plain false is not retried and ends in the throw below.
            if (firstStart) {
                logWarning(kLogPrefix +
                           QStringLiteral("Starting with live transcription failed, starting again: ") +
                           exceptionText(firstStart));
                started = co_await m_services.recording->startRecording();
            } else if (started) {
                // The live session opens only once the recorder runs. If it doesn't start, the
                // recording goes on and is transcribed from its file at the stop.
                live =
                    co_await m_live->startRealtimeTranscriptionWithActualAudio(state().selectedLanguageCode);
            }
        } else {
            started = co_await m_services.recording->startRecording();
        }
        if (!started) {
            throw GeneralException(QStringLiteral("Failed to start recording"));
        }
        // While the start was pending, close() saw isRecording still false and cancelled nothing,
        // so the discard has to happen here.
        if (isClosed()) {
            // The page went while the recorder started: nobody is left to stop it.
            detach(discardRecording(m_services.recording, m_services.realtime, live));
            co_return;
        }
        update([this, live](AudioTranscriptionState& s) {
            s.isRecording = true;
            s.recordingDuration = std::chrono::microseconds{0};
            s.currentAudioPath = m_services.recording->currentRecordingPath();
            s.isRealtimeTranscribing = live;
        });
        // Comes after isRecording is published, because the duration handler ignores reports while
        // that flag is false.
        followRecordingDuration();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logError(kLogPrefix + QStringLiteral("Error starting recording: ") + exceptionText(failure));
        const QString message = co_await handleRecordingError(failure);
        update([&message](AudioTranscriptionState& s) {
            s.isRecording = false;
            s.recordingDuration = std::chrono::microseconds{0};
            s.error = message;
            s.currentAudioPath.reset();
            s.realtimeError.reset();
            s.isRealtimeTranscribing = false;
            s.hasRealtimeError = false;
        });
        cancelSubscriptions();
    }
}

void AudioTranscriptionCubit::followRecordingDuration() {
    // Drops the connection of an earlier recording, otherwise each report would arrive once per
    // start. Disconnecting an empty handle does nothing.
    QObject::disconnect(m_durationSubscription);
    m_durationSubscription =
        connect(m_services.recording.get(), &AudioRecordingService::recordingDurationChanged, this,
                [this](std::chrono::microseconds duration) {
                    // A late report after the recording ended would otherwise replace the duration
                    // that was reset to 0.
                    if (state().isRecording) {
                        update([duration](AudioTranscriptionState& s) { s.recordingDuration = duration; });
                    }
                });
}

void AudioTranscriptionCubit::cancelSubscriptions() {
    QObject::disconnect(m_durationSubscription);
    m_live->cancelSubscriptions();
}

// With a live text of 12 units, a file text of 12 wins the tie, while one of 9 loses to the live
// text. If both are empty the result is empty, which stopRecording() treats as a failure.
QString AudioTranscriptionCubit::chooseTranscript(const QString& liveText, const QString& fileText) {
    return liveText.isEmpty() || fileText.size() >= liveText.size() ? fileText : liveText;
}

QCoro::Task<> AudioTranscriptionCubit::stopRecording() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    // isTranscribing is set below before the first co_await, so a second stop on the UI thread
    // ends here and can't save the recording twice.
    if (!state().isRecording || state().isTranscribing) {
        logWarning(kLogPrefix + QStringLiteral("No recording to stop"));
        co_return;
    }
    try {
        update([](AudioTranscriptionState& s) { s.isTranscribing = true; });
        QString text;
        QString audioPath;
        std::chrono::microseconds duration{0};
        // With a live session there are two transcripts, and either can carry the record. A
        // failure of the file's is therefore held in fileFailure until it is known whether live
        // text exists to replace it.
        if (state().isRealtimeTranscribing) {
            // The live text puts a line break before each final result; the transcript starts with none.
            const QString liveText = (co_await m_live->stopRealtimeTranscriptionAndGetText()).trimmed();
            std::optional<TranscriptionResult> result;
            std::exception_ptr fileFailure;
            try {
                result = co_await m_services.recording->stopRecordingAndTranscribe();
            } catch (...) {
                fileFailure = std::current_exception();
            }
            // Nothing is left to fall back on, so the original exception goes to the handler
            // below, which builds its message from it.
            if (fileFailure && liveText.isEmpty()) {
                std::rethrow_exception(fileFailure);
            }
            // Also taken when the recorder returned no result without throwing; if the live text
            // is empty as well, the empty check further down ends the stop as a failure.
            if (fileFailure || !result) {
                // The live text stands in for the file's, with the recording the failed stop kept.
                const std::optional<QString> path = fileFailure
                                                        ? m_services.recording->lastKeptRecordingPath()
                                                        : m_services.recording->currentRecordingPath();
                text = liveText;
                audioPath = path.value_or(QString());
                // Without a result, the last reported duration is the one to store.
                duration = state().recordingDuration;
            } else {
                text = chooseTranscript(liveText, result->text);
                audioPath = result->audioPath;
                duration = result->duration;
            }
        } else {
            const std::optional<TranscriptionResult> result =
                co_await m_services.recording->stopRecordingAndTranscribe();
            // Without a live session a missing result has no substitute.
            if (!result) {
                throw GeneralException(QStringLiteral("Recording and transcription failed"));
            }
            text = result->text;
            audioPath = result->audioPath;
            duration = result->duration;
        }
        // Ends the reports before the save, so that none changes the state while the record is
        // being written.
        cancelSubscriptions();
        // An empty transcript counts as a failure even when both stops succeeded, so no empty
        // record is stored.
        if (text.isEmpty()) {
            throw GeneralException(QStringLiteral("Recording and transcription failed"));
        }
        TranscriptionModel record;
        record.id = m_services.uuids->v4();
        record.text = text;
        record.createdAt = m_services.clock->now();
        record.recordingDuration = duration;
        // Counts UTF-16 code units, so an emoji outside the basic plane adds 2.
        record.textLength = text.size();
        record.audioFilePath = audioPath;
        // The transcript is published only after it is stored. If saving throws, the handler below
        // publishes an error and no result.
        co_await m_services.storage->saveTranscription(record);
        update([&](AudioTranscriptionState& s) {
            s.isRecording = false;
            s.isTranscribing = false;
            s.recordingDuration = std::chrono::microseconds{0};
            s.transcriptionResult = text;
            s.currentAudioPath = audioPath;
            s.error.reset();
            s.realtimeError.reset();
            s.isRealtimeTranscribing = false;
            s.hasRealtimeError = false;
        });
        // Reloaded after the save so that the history can include the new record.
        co_await loadTranscriptionHistory();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error stopping recording: ") + exceptionText(failure));
        const QString message = handleTranscriptionError(failure);
        // The kept recording becomes currentAudioPath, which is what retryTranscription() reads.
        // Without one, a retry ends in its "No audio file" error.
        const std::optional<QString> kept = m_services.recording->lastKeptRecordingPath();
        update([&](AudioTranscriptionState& s) {
            s.isRecording = false;
            s.isTranscribing = false;
            s.recordingDuration = std::chrono::microseconds{0};
            s.error = message;
            s.transcriptionResult.reset();
            s.currentAudioPath = kept;
            s.realtimeError.reset();
            s.isRealtimeTranscribing = false;
            s.hasRealtimeError = false;
        });
        cancelSubscriptions();
    }
}

QCoro::Task<> AudioTranscriptionCubit::cancelRecording() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    // Once a stop is transcribing, the recording belongs to that stop and can no longer be
    // cancelled.
    if (!state().isRecording || state().isTranscribing) {
        logWarning(kLogPrefix + QStringLiteral("No recording to cancel"));
        co_return;
    }
    // The reset shared by both outcomes below; only a successful cancel also drops
    // transcriptionResult.
    const auto cleared = [](AudioTranscriptionState& s) {
        s.isRecording = false;
        s.recordingDuration = std::chrono::microseconds{0};
        s.error.reset();
        s.currentAudioPath.reset();
        s.realtimeError.reset();
        s.realtimeTranscriptionText.clear();
        s.isRealtimeTranscribing = false;
        s.transcriptionChunks = {};
        s.currentConfidence = 0.0;
        s.hasRealtimeError = false;
    };
    try {
        co_await discardRecording(m_services.recording, m_services.realtime, state().isRealtimeTranscribing);
        cancelSubscriptions();
        update([&cleared](AudioTranscriptionState& s) {
            cleared(s);
            s.transcriptionResult.reset();
        });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error cancelling recording: ") + exceptionText(failure));
        update([&](AudioTranscriptionState& s) {
            // Must come before the message is set, because it clears the error.
            cleared(s);
            s.error = getErrorMessage(failure, QStringLiteral("Failed to cancel recording"));
        });
        cancelSubscriptions();
    }
}

QCoro::Task<> AudioTranscriptionCubit::retryTranscription() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    try {
        // Copied out of the state, since the state is replaced several times before the retry is
        // done.
        const std::optional<QString> path = state().currentAudioPath;
        if (!path) {
            throw GeneralException(QStringLiteral("No audio file available for retry"));
        }
        update([](AudioTranscriptionState& s) {
            s.isTranscribing = true;
            // Counts attempts since the last success: two failed retries leave 2, a third makes it
            // 3, and its success sets it back to 0.
            s.retryCount += 1;
            s.error.reset();
        });
        const std::optional<TranscriptionResult> result =
            co_await m_services.recording->retryTranscription(*path);
        // As with a stop, an empty transcript is a failure and is not saved.
        if (!result || result->text.isEmpty()) {
            throw GeneralException(QStringLiteral("Retry transcription failed"));
        }
        TranscriptionModel record;
        record.id = m_services.uuids->v4();
        record.text = result->text;
        record.createdAt = m_services.clock->now();
        record.recordingDuration = result->duration;
        record.textLength = result->text.size();
        record.audioFilePath = result->audioPath;
        co_await m_services.storage->saveTranscription(record);
        // currentAudioPath is left as it is, so the same file can be transcribed once more.
        update([&result](AudioTranscriptionState& s) {
            s.isTranscribing = false;
            s.transcriptionResult = result->text;
            s.retryCount = 0;
            s.error.reset();
        });
        co_await loadTranscriptionHistory();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error retrying transcription: ") + exceptionText(failure));
        // The path and the count stay, so the page can offer another retry.
        update([&failure](AudioTranscriptionState& s) {
            s.isTranscribing = false;
            s.error = getErrorMessage(failure, QStringLiteral("Failed to retry transcription"));
        });
    }
}

void AudioTranscriptionCubit::clearError() {
    update([](AudioTranscriptionState& s) { s.error.reset(); });
}

// Dropping the path also ends the chance to retry: retryTranscription() then fails until another
// recording sets one.
void AudioTranscriptionCubit::clearTranscriptionResult() {
    update([](AudioTranscriptionState& s) {
        s.transcriptionResult.reset();
        s.currentAudioPath.reset();
    });
}

void AudioTranscriptionCubit::close() {
    cancelSubscriptions();
    // A stop under way is left alone; it holds its own reference to the cubit and goes on to save
    // its record.
    if (state().isRecording && !state().isTranscribing) {
        logInfo(kLogPrefix + QStringLiteral("Closed while recording: the recording is cancelled"));
        // close() can't wait for a coroutine, so the discard runs detached with its own references
        // to the services.
        detach(discardRecording(m_services.recording, m_services.realtime, state().isRealtimeTranscribing));
    }
    Cubit::close();
}
