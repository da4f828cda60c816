#pragma once

#include "core/enums/permission_status.h"
#include "core/services/transcription/file_validation_result.h"
#include "core/services/transcription/storage_info.h"
#include "core/services/transcription/transcription_result.h"

#include "platform/time/timestamp.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class AudioCompressionService;
class AudioFileManager;
class AudioInput;
class Clock;
class ErrorRecoveryService;
class GoogleSpeechService;
class PermissionService;
class ScheduledCall;
class WavFileWriter;
template <typename T>
class PendingResult;

/// Records the microphone into 16 kHz mono WAV files (owner-only) in "temp_recordings" and turns a
/// finished recording into a transcript and a final file in "recordings". Publishes the recording's
/// length once a second, keeps the temporary files within their memory budget and answers the
/// microphone permission questions. Failures are the transcription exceptions. UI thread only.
class AudioRecordingService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kRecorderTimeLimit{10};
    static constexpr std::chrono::seconds kCleanupDelay{30};
    static constexpr int kStorageLimitMB = 500;

    struct Parts {
        std::shared_ptr<GoogleSpeechService> speech;
        std::shared_ptr<AudioFileManager> files;
        std::shared_ptr<AudioCompressionService> compression;
        std::shared_ptr<ErrorRecoveryService> recovery;
        std::shared_ptr<PermissionService> permissions;
        /// The recorder of the WAV files.
        std::unique_ptr<AudioInput> recorder;
        Clock* clock = nullptr;
    };

    explicit AudioRecordingService(Parts parts, QObject* parent = nullptr);
    ~AudioRecordingService() override;

    /// Only logs.
    QCoro::Task<> initialize();
    /// True once the recorder writes a new temporary file. Fails with std::logic_error while recording,
    /// with PermissionDeniedException, StorageFullException, HardwareException (no usable input),
    /// TimeoutException (the recorder gives no audio) or FileSystemException; retries what is retryable.
    QCoro::Task<bool> startRecording();
    /// Stops the recording and transcribes it into a final recording; nothing when no recording runs.
    /// When a step after the recorder's stop fails, the recording is kept in "recordings" (see
    /// lastKeptRecordingPath) and the last failure is passed on as a transcription exception.
    QCoro::Task<std::optional<TranscriptionResult>> stopRecordingAndTranscribe();
    /// Stops the recording and deletes its file; never fails.
    QCoro::Task<> cancelRecording();
    /// The transcript of the stored recording at `path`, its length estimated from its size; nothing
    /// when the text is empty. Fails with GeneralException "Audio file not found: …" or the speech
    /// service's failure.
    QCoro::Task<std::optional<TranscriptionResult>> retryTranscription(QString path);

    bool isRecording() const { return m_isRecording; }
    /// The file of the recording in progress.
    const std::optional<QString>& currentRecordingPath() const { return m_currentPath; }
    /// The recording that the last failed stop kept in "recordings"; cleared by the next start.
    const std::optional<QString>& lastKeptRecordingPath() const { return m_lastKeptPath; }
    /// The ticker's last value.
    std::chrono::microseconds currentDuration() const { return m_currentDuration; }
    /// The tracked temporary files' total, as last measured, in whole MB.
    int memoryUsageMB() const { return m_memoryUsageMB; }
    const QStringList& trackedFiles() const { return m_trackedFiles; }

    /// False on any failure.
    QCoro::Task<bool> hasMicrophonePermission();
    /// Denied on any failure.
    QCoro::Task<PermissionStatus> getMicrophonePermissionStatus();
    /// True when the answer is granted; false on any failure.
    QCoro::Task<bool> requestMicrophonePermission();
    /// False on any failure.
    QCoro::Task<bool> isMicrophonePermissionPermanentlyDenied();
    /// Opens the desktop's sound settings; false when it cannot.
    bool openSettings();

    StorageInfo getStorageInfo() const;
    QString getStorageFeedbackMessage() const;
    /// Deletes old recordings; failures are only logged.
    void cleanupOldRecordings();
    FileValidationResult validateAudioFile(const QString& path) const;
    /// Ends the ticker and the clean-up timers and releases the recorder.
    void dispose();

Q_SIGNALS:
    /// Zero at each start, then once a second.
    void recordingDurationChanged(std::chrono::microseconds duration);

private:
    QCoro::Task<bool> startAttempt();
    QCoro::Task<> startRecorder(const QString& path);
    void stopRecorder();
    void onBufferCaptured();
    QCoro::Task<QString> transcribeRecording(QString path);
    QCoro::Task<QString> finishRecording(QString temporaryPath);
    QCoro::Task<> moveWithRetry(QString from, QString to);
    void keepRecording(const QString& temporaryPath);
    QString newPath(const QString& folder, const QString& prefix) const;
    void safeDelete(const QString& path) const;
    void clearRecordingState();
    void startTicker();
    void scheduleTick();
    void stopTicker();
    void measureMemoryUsage(bool mayCleanUp = true);
    void scheduleCleanup();
    void preventiveCleanup();
    void forcedCleanup();
    void cleanTracking(bool mayCleanUp = true);

    std::shared_ptr<GoogleSpeechService> m_speech;
    std::shared_ptr<AudioFileManager> m_files;
    std::shared_ptr<AudioCompressionService> m_compression;
    std::shared_ptr<ErrorRecoveryService> m_recovery;
    std::shared_ptr<PermissionService> m_permissions;
    std::unique_ptr<AudioInput> m_recorder;
    std::unique_ptr<WavFileWriter> m_writer;
    std::shared_ptr<PendingResult<bool>> m_firstBuffer;
    Clock& m_clock;

    bool m_isRecording = false;
    bool m_writeFailed = false;
    std::optional<QString> m_currentPath;
    std::optional<QString> m_lastKeptPath;
    std::optional<Timestamp> m_startTime;
    std::chrono::microseconds m_currentDuration{0};
    std::unique_ptr<ScheduledCall> m_ticker;
    QStringList m_trackedFiles;
    int m_memoryUsageMB = 0;
    std::map<quint64, std::unique_ptr<ScheduledCall>> m_cleanupTimers;
    quint64 m_nextCleanupTimer = 0;
};
