#pragma once

#include "features/discovery/logic/audio_transcription_state.h"
#include "features/discovery/logic/live_transcription_fields.h"

#include "core/services/transcription/storage_info.h"
#include "core/state/cubit.h"

#include <QCoroTask>
#include <QFuture>
#include <QMetaObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class AudioRecordingService;
class ClipboardWriter;
class Clock;
class ErrorRecoveryService;
class GoogleSpeechService;
class LiveTranscription;
class RealtimeTranscriptionService;
class TranscriptionStorageService;
class UuidGenerator;
class ZunoRouter;
struct HardwareRecoveryResult;
struct PermissionRecoveryResult;
struct StorageRecoveryResult;

namespace transcription {
class HardwareException;
class PermissionDeniedException;
class StorageFullException;
}  // namespace transcription

/// The transcription page's state: records through the recording service,
/// transcribes each finished recording (live while recording when the speech
/// service streams), saves the transcript in the history store, and answers the
/// page's history, storage, permission, clipboard and language questions. No
/// operation fails towards the page except the two clipboard ones; every other
/// failure ends as the published `error`. Closing it cancels a recording still
/// running; a stop under way finishes and saves its record, and nothing is
/// published after close. UI thread only.
class AudioTranscriptionCubit final : public Cubit<AudioTranscriptionState>,
                                      public std::enable_shared_from_this<AudioTranscriptionCubit> {
    Q_OBJECT

public:
    /// Begins every log line of the holder.
    static inline const QString kLogPrefix = QStringLiteral("AudioTranscriptionCubit: ");

    struct Services {
        std::shared_ptr<AudioRecordingService> recording;
        std::shared_ptr<TranscriptionStorageService> storage;
        std::shared_ptr<RealtimeTranscriptionService> realtime;
        /// Takes the picked language.
        std::shared_ptr<GoogleSpeechService> speech;
        std::shared_ptr<ErrorRecoveryService> recovery;
        std::shared_ptr<UuidGenerator> uuids;
        std::shared_ptr<ClipboardWriter> clipboard;
        Clock* clock = nullptr;
    };

    explicit AudioTranscriptionCubit(Services services);
    ~AudioTranscriptionCubit() override;

    /// Opens the history store when it is not ready and loads the history.
    QCoro::Task<> initialize();
    /// Starts a recording, with a live session when the speech service streams.
    QCoro::Task<> startRecording();
    /// Ends the recording, takes the better of the live and the file transcript
    /// and saves it. Does nothing while not recording or while a stop or retry
    /// transcribes.
    QCoro::Task<> stopRecording();
    /// Ends the recording and throws it away; does nothing while not recording or
    /// while transcribing.
    QCoro::Task<> cancelRecording();
    /// Transcribes the file at `currentAudioPath` again and saves the result as a
    /// new record.
    QCoro::Task<> retryTranscription();
    void clearError();
    /// Clears `transcriptionResult` and `currentAudioPath`.
    void clearTranscriptionResult();
    void close() override;

    QCoro::Task<> loadTranscriptionHistory();
    /// True when a record with `id` was deleted.
    QCoro::Task<bool> deleteTranscription(QString id);
    QCoro::Task<> clearTranscriptionHistory();
    /// Cleans up old recordings; the text naming the MB freed when usage is back
    /// within 70 % of the budget, else nothing and the advice as `error`.
    QCoro::Task<std::optional<QString>> handleStorageFull();
    /// The recorder's storage report, measured off the UI thread; a request while
    /// one is on its way joins it. The empty report when it cannot be made.
    QCoro::Task<StorageInfo> getStorageInfo();
    /// The recorder's advice on its storage, measured off the UI thread like the
    /// report.
    QCoro::Task<QString> getStorageFeedbackMessage();
    QCoro::Task<> cleanupOldFiles();
    /// True when the microphone may be used; asks the user unless it is
    /// permanently denied.
    QCoro::Task<bool> requestMicrophonePermission();
    QCoro::Task<bool> requestMicrophonePermissionWithHandling();
    /// False on any failure; publishes nothing.
    QCoro::Task<bool> checkMicrophonePermission();
    /// True when the system settings opened.
    QCoro::Task<bool> openAppSettings();
    QCoro::Task<bool> openAppSettingsWithHandling();
    /// Throws GeneralException "Failed to copy text to clipboard".
    QCoro::Task<> copyToClipboard(QString text);
    /// Copies `text` and goes to the chat with it as the input bar's text. Throws
    /// GeneralException "Failed to copy text and navigate to chat".
    QCoro::Task<> copyAndNavigateToChat(QString text, ZunoRouter& router);
    /// Any code is kept as given; the speech service takes it as its language
    /// too.
    void setSelectedLanguage(const QString& code);

    /// The text for a failure of the operations that have no own wording: the
    /// store's message, a state error's message, a text for permission, storage,
    /// network or timeout words, else `fallback`.
    static QString getErrorMessage(const std::exception_ptr& failure, const QString& fallback);
    /// The text for a failed stop: the exception's user message with guidance by
    /// its kind.
    static QString handleTranscriptionError(const std::exception_ptr& failure);
    static QString formatHardwareError(const transcription::HardwareException& exception,
                                       const HardwareRecoveryResult& recovery);
    static QString formatPermissionError(const transcription::PermissionDeniedException& exception,
                                         const PermissionRecoveryResult& recovery);
    static QString formatStorageError(const transcription::StorageFullException& exception,
                                      const StorageRecoveryResult& recovery);
    /// The transcript a live stop saves: the file's when the live one is empty or the file's is at least
    /// as long (in UTF-16 code units), else the live one.
    static QString chooseTranscript(const QString& liveText, const QString& fileText);

private:
    /// The text for a failed start, with the recovery service's advice.
    QCoro::Task<QString> handleRecordingError(std::exception_ptr failure);
    void handlePermissionError(PermissionStatus status);
    void followRecordingDuration();
    void cancelSubscriptions();
    void publish(AudioTranscriptionState next);
    template <typename Change>
    void update(Change change);

    static LiveTranscriptionFields liveFieldsOf(const AudioTranscriptionState& state);

    Services m_services;
    std::unique_ptr<LiveTranscription> m_live;
    QMetaObject::Connection m_durationSubscription;
    std::optional<QFuture<std::optional<StorageInfo>>> m_storageReport;
    std::optional<QFuture<std::optional<QString>>> m_storageFeedback;
};
