/*
 * Takes a recording from the microphone to a transcribed, stored file. startRecording checks
 * permission and storage, opens a temporary WAV file and waits for the first captured buffer; from
 * then on each buffer is appended as it arrives. stopRecordingAndTranscribe closes the file,
 * checks it, has it transcribed and moves it to the final folder, or keeps it there when something
 * fails. Retries go through the recovery service, and failures are sorted into transcription
 * exceptions. Methods that wait hold a QPointer where they need the object afterwards, since it
 * may be destroyed in the meantime.
 */
#include "core/services/transcription/audio_recording_service.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/pending_result.h"
#include "core/services/permission_service.h"
#include "core/services/transcription/audio_compression_service.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/private_files.h"
#include "core/services/transcription/time_limit.h"

#include "platform/media/wav_file_writer.h"
#include "platform/speech/audio_input.h"
#include "platform/time/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using transcription::TranscriptionException;

const QString kRecordingPrefix = QStringLiteral("AudioRecordingService: ");
const QString kMicrophone = QStringLiteral("Microphone");
constexpr double kBytesPerRecordedMB = 1024.0 * 1024.0;
// 16,000 samples a second of 2 bytes, one channel.
constexpr double kWavBytesPerSecond = 32'000.0;
// The limits are compared with "greater than": 46 MB is critical, 45 is high, 40 is moderate, and
// 30 triggers nothing.
constexpr int kCriticalMB = 45;
constexpr int kHighMB = 40;
constexpr int kModerateMB = 30;

// The callers differ in the number of retries and the first delay; the growth factor and the
// longest delay are the same for all of them.
ErrorRecoveryService::RetryConfig retryConfig(int maxRetries, std::chrono::milliseconds initialDelay) {
    ErrorRecoveryService::RetryConfig config;
    config.maxRetries = maxRetries;
    config.initialDelay = initialDelay;
    config.backoffMultiplier = 2.0;
    config.maxDelay = 30s;
    return config;
}

// The writer and the recorder report failures as text; this wraps such a text so that it can be
// the cause inside a typed exception.
std::exception_ptr plainFailure(const QString& text) {
    return std::make_exception_ptr(std::runtime_error(text.toStdString()));
}

// The type behind an exception_ptr can only be found by throwing it again. The pointer must not be
// null.
bool isTranscriptionException(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptionException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Rounded to the nearest, halves away from zero.
int roundedMB(qint64 bytes) {
    return int(std::lround(double(bytes) / kBytesPerRecordedMB));
}

}  // namespace

// A missing clock is replaced by the system clock. A missing recorder is accepted too: the object
// can be built and used for files, and startRecorder reports a hardware failure.
AudioRecordingService::AudioRecordingService(Parts parts, QObject* parent)
    : QObject(parent),
      m_speech(std::move(parts.speech)),
      m_files(std::move(parts.files)),
      m_compression(std::move(parts.compression)),
      m_recovery(std::move(parts.recovery)),
      m_permissions(std::move(parts.permissions)),
      m_recorder(std::move(parts.recorder)),
      m_clock(parts.clock ? *parts.clock : Clock::system()) {
    if (m_recorder) {
        connect(m_recorder.get(), &AudioInput::bufferCaptured, this,
                &AudioRecordingService::onBufferCaptured);
    }
}

AudioRecordingService::~AudioRecordingService() = default;

QCoro::Task<> AudioRecordingService::initialize() {
    logInfo(kRecordingPrefix + QStringLiteral("Initialized successfully"));
    co_return;
}

// Each attempt runs the whole of startAttempt again, which is why that method clears the recording
// state when it fails.
QCoro::Task<bool> AudioRecordingService::startRecording() {
    // Every argument is a variable first: GCC 12 destroys temporaries of a co_await expression twice.
    const std::function<QCoro::Task<bool>()> attempt = [this] { return startAttempt(); };
    QCoro::Task<bool> starting = m_recovery->executeWithRetry<bool>(
        QStringLiteral("AudioRecordingService.startRecording"), attempt, retryConfig(2, 1s));
    const bool started = co_await starting;
    co_return started;
}

QCoro::Task<bool> AudioRecordingService::startAttempt() {
    // Stands outside the try block: the failure handling there clears the recording state, which
    // would lose the recording in progress.
    if (m_isRecording) {
        throw StateError(QStringLiteral("Recording is already in progress"));
    }
    // The service can be destroyed while the coroutine waits for the user or the recorder, so
    // members are used after those waits only when this is still set.
    const QPointer<AudioRecordingService> self(this);
    std::exception_ptr failure;
    try {
        const PermissionStatus status = co_await m_permissions->getMicrophonePermissionStatus();
        if (status != PermissionStatus::granted) {
            // A permanent denial fails at once, as asking again would be pointless; with any other
            // missing permission the user is asked.
            if (status == PermissionStatus::permanentlyDenied) {
                throw transcription::PermissionDeniedException(kMicrophone, true);
            }
            logInfo(kRecordingPrefix + QStringLiteral("Requesting microphone permission"));
            if (!co_await m_permissions->requestMicrophonePermission()) {
                throw transcription::PermissionDeniedException(kMicrophone, false);
            }
        }
        if (!self) {
            co_return false;
        }
        const StorageInfo storage = m_files->getStorageInfo();
        // With a limit of 500 MB, 475 MB in use refuses the recording before a file is made. Being
        // near the limit only leads to a warning.
        if (storage.usageRatio >= 0.95) {
            throw transcription::StorageFullException(storage.totalSizeMB, kStorageLimitMB,
                                                      storage.oldestFiles);
        }
        if (storage.isNearLimit) {
            logWarning(
                kRecordingPrefix +
                QStringLiteral("Storage is near limit (%1%)").arg(std::lround(storage.usageRatio * 100)));
        }
        PrivateFiles::makeFolder(m_files->tempRecordingsFolder());
        const QString path = newPath(m_files->tempRecordingsFolder(), QStringLiteral("temp_recording_"));
        // Returns once the first sound has arrived, so the start time and the ticker below do not
        // include the time the recorder needs to begin.
        co_await startRecorder(path);
        if (!self) {
            co_return false;
        }
        m_lastKeptPath.reset();
        m_isRecording = true;
        m_currentPath = path;
        m_startTime = m_clock.now();
        // The path has to be tracked, and the recording marked as running, before the measurement:
        // it may start a clean-up, which spares the file for these reasons.
        m_trackedFiles.append(path);
        measureMemoryUsage();
        startTicker();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // When the service is gone its state is gone too, but the failure is still passed to the
    // caller.
    if (self) {
        logError(kRecordingPrefix + QStringLiteral("Error starting recording: ") + exceptionText(failure));
        clearRecordingState();
        cleanTracking();
    }
    // Typed failures go on unchanged. The others are sorted by their text, with "permission"
    // tested first, so a text that contains both words becomes a permission failure.
    if (isTranscriptionException(failure)) {
        std::rethrow_exception(failure);
    }
    const QString text = exceptionText(failure).toLower();
    if (text.contains(u"permission")) {
        throw transcription::PermissionDeniedException(kMicrophone, false, failure);
    }
    if (text.contains(u"hardware")) {
        throw transcription::HardwareException(kMicrophone, std::nullopt, failure);
    }
    std::rethrow_exception(failure);
}

// Opens the file, starts the recorder and waits for the first buffer, in this order. Each failure
// undoes the steps before it, so that a retry begins without a writer.
QCoro::Task<> AudioRecordingService::startRecorder(const QString& path) {
    if (!m_recorder) {
        throw transcription::HardwareException(kMicrophone, std::nullopt,
                                               plainFailure(QStringLiteral("No recorder")));
    }
    // Must exist before the recorder starts, since onBufferCaptured ignores buffers while there is
    // no writer.
    m_writer = std::make_unique<WavFileWriter>(AudioInput::kSampleRate, 1);
    m_writeFailed = false;
    if (const std::optional<QString> failure = m_writer->open(path)) {
        m_writer.reset();
        throw transcription::FileSystemException(QStringLiteral("save recording"), plainFailure(*failure));
    }
    if (const std::optional<QString> failure = m_recorder->start()) {
        // Ends the writer before its file is deleted.
        stopRecorder();
        safeDelete(path);
        throw transcription::HardwareException(kMicrophone, std::nullopt, plainFailure(*failure));
    }
    // The recorder has started once its first buffer came.
    const auto firstBuffer = std::make_shared<PendingResult<bool>>();
    // Shared with onBufferCaptured, which resolves it. The local copy stays usable in the handler
    // below even when the service no longer exists.
    m_firstBuffer = firstBuffer;
    const QPointer<AudioRecordingService> self(this);
    try {
        // What the wait fails with when no buffer comes within the time limit.
        const std::exception_ptr overdue = std::make_exception_ptr(
            transcription::TimeoutException(kRecorderTimeLimit, QStringLiteral("start recording")));
        QCoro::Task<bool> waiting =
            withTimeLimit(m_clock, PendingResult<bool>::wait(firstBuffer), kRecorderTimeLimit, overdue);
        co_await waiting;
    } catch (...) {
        // Ends the wait that the time limit gave up on.
        firstBuffer->reject(std::current_exception());
        // Without the service there is no recorder to stop and no member to clear.
        if (self) {
            m_firstBuffer.reset();
            stopRecorder();
            safeDelete(path);
        }
        throw;
    }
}

// Appends the captured samples to the file, removes them from the recorder and, for the first
// buffer, wakes the waiting startRecorder.
void AudioRecordingService::onBufferCaptured() {
    // Buffers that still arrive after stopRecorder find no writer and are ignored.
    if (!m_writer) {
        return;
    }
    if (const std::optional<QString> failure = m_writer->append(m_recorder->samples());
        failure && !m_writeFailed) {
        // Logs a write failure once per recording instead of once per buffer; later buffers are
        // still tried.
        m_writeFailed = true;
        logError(kRecordingPrefix + QStringLiteral("The recording could not be written: ") + *failure);
    }
    // Done after a failed write as well, otherwise the samples would pile up in the recorder for
    // the rest of the recording.
    m_recorder->dropSamples(m_recorder->samples().size());
    // The member is emptied before the wait is resolved, so later buffers find nothing to resolve,
    // and code that resumes at once sees a clean state.
    if (const std::shared_ptr<PendingResult<bool>> firstBuffer = std::exchange(m_firstBuffer, nullptr)) {
        firstBuffer->resolve(true);
    }
}

// The recorder stops first, so that nothing is appended once the writer finishes the file. May be
// called when nothing is being recorded. A failure to finish is only logged.
void AudioRecordingService::stopRecorder() {
    if (m_recorder) {
        m_recorder->stop();
    }
    if (m_writer) {
        if (const std::optional<QString> failure = m_writer->finish()) {
            logError(kRecordingPrefix + QStringLiteral("The recording could not be finished: ") + *failure);
        }
        m_writer.reset();
    }
}

// Returns nothing when no recording runs or when the service is destroyed on the way. Every other
// failure is thrown, after an attempt to keep the recording if its file exists.
QCoro::Task<std::optional<TranscriptionResult>> AudioRecordingService::stopRecordingAndTranscribe() {
    if (!m_isRecording) {
        logWarning(kRecordingPrefix + QStringLiteral("No recording in progress"));
        co_return std::nullopt;
    }
    const QPointer<AudioRecordingService> self(this);
    // The file has to be finished before it is checked and sent below.
    stopRecorder();
    m_isRecording = false;
    stopTicker();
    // Taken from the clock rather than the ticker: a stop 7.4 seconds after the start gives 7.4,
    // while the ticker shows 7. The ticker's value serves only when no start time is set.
    const std::chrono::microseconds duration = m_startTime ? m_clock.now() - *m_startTime : m_currentDuration;
    // From here on the local path is used. The member is free, so the state no longer refers to
    // this recording while the transcription runs.
    const std::optional<QString> path = std::exchange(m_currentPath, std::nullopt);
    m_startTime.reset();
    if (!path || !QFileInfo::exists(*path)) {
        logWarning(kRecordingPrefix + QStringLiteral("No recording file found after stopping"));
        cleanTracking();
        throw transcription::FileSystemException(QStringLiteral("save recording"));
    }
    std::exception_ptr failure;
    try {
        // Checked once and outside the retries, since trying again would not mend a damaged file.
        const FileValidationResult validation = m_files->validateAudioFile(*path);
        if (!validation.isValid) {
            throw transcription::AudioFileCorruptionException(
                plainFailure(validation.error.value_or(QString())));
        }
        // Only the transcription is retried here. Storing the file has its own retries, so a
        // failed move does not send the audio again.
        const std::function<QCoro::Task<QString>()> attempt = [this, file = *path] {
            return transcribeRecording(file);
        };
        QCoro::Task<QString> transcribing = m_recovery->executeWithRetry<QString>(
            QStringLiteral("AudioRecordingService.stopRecordingAndTranscribe"), attempt, retryConfig(2, 2s));
        const QString text = co_await transcribing;
        if (!self) {
            co_return std::nullopt;
        }
        // The file is put in its final place before the result is built, so the result names a
        // path that lasts.
        QCoro::Task<QString> finishing = finishRecording(*path);
        const QString finalPath = co_await finishing;
        if (!self) {
            co_return std::nullopt;
        }
        co_return TranscriptionResult{text, finalPath, duration};
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        logError(kRecordingPrefix + QStringLiteral("Transcription failed: ") + exceptionText(failure));
        // The user's speech is not thrown away with the failed transcription; it is stored and its
        // path remembered in m_lastKeptPath.
        keepRecording(*path);
        logError(kRecordingPrefix + QStringLiteral("Error stopping recording and transcribing: ") +
                 exceptionText(failure));
        cleanTracking();
    }
    std::rethrow_exception(failure);
}

// Makes one attempt and turns every failure into a transcription exception for the retry logic and
// the caller.
QCoro::Task<QString> AudioRecordingService::transcribeRecording(QString path) {
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> transcribing = m_speech->transcribeAudioFile(path);
        const QString text = co_await transcribing;
        // Trimming serves the test only; the text is returned with its spaces. A text of nothing
        // but spaces counts as a failure, so that it is tried again like any other.
        if (!text.trimmed().isEmpty()) {
            co_return text;
        }
        logWarning(kRecordingPrefix + QStringLiteral("Transcription returned empty result"));
        failure = std::make_exception_ptr(transcription::TranscriptionServiceException(
            QString::fromLatin1(GoogleSpeechService::kServiceName),
            std::make_exception_ptr(GeneralException(QStringLiteral("Empty transcription result")))));
    } catch (...) {
        failure = std::current_exception();
    }
    // Also lets through the exception made above for an empty result.
    if (isTranscriptionException(failure)) {
        std::rethrow_exception(failure);
    }
    // An untyped failure whose text mentions the network becomes a network failure; the rest are
    // put down to the service.
    if (exceptionText(failure).toLower().contains(u"network")) {
        throw transcription::TranscriptionNetworkException(failure);
    }
    throw transcription::TranscriptionServiceException(QString::fromLatin1(GoogleSpeechService::kServiceName),
                                                       failure);
}

// Stores the temporary recording in the final folder and returns its path. Both names come from
// newPath and end in .wav, so compressAudioFile takes its route for files of one format.
QCoro::Task<QString> AudioRecordingService::finishRecording(QString temporaryPath) {
    const QPointer<AudioRecordingService> self(this);
    PrivateFiles::makeFolder(m_files->recordingsFolder());
    const QString finalPath = newPath(m_files->recordingsFolder(), QStringLiteral("recording_"));
    QCoro::Task<CompressionResult> compressing = m_compression->compressAudioFile(temporaryPath, finalPath);
    const CompressionResult compressed = co_await compressing;
    // The compression result is not acted upon without the service, as deleting and moving need
    // its members.
    if (!self) {
        co_return finalPath;
    }
    if (compressed.success) {
        // The temporary file goes only after the final one is known to exist.
        safeDelete(temporaryPath);
        // From 2,000,000 to 1,500,000 bytes the log shows 25.0% and 0.48 MB; an unchanged copy
        // shows zeros.
        const double saved = double(compressed.inputSize - compressed.compressedSize);
        logInfo(
            kRecordingPrefix +
            QStringLiteral("Audio compressed: %1% smaller, %2 MB saved")
                .arg(compressed.inputSize > 0 ? saved / double(compressed.inputSize) * 100 : 0.0, 0, 'f', 1)
                .arg(saved / kBytesPerRecordedMB, 0, 'f', 2));
        co_return compressed.outputPath;
    }
    // A failed compression is not fatal: the recording is moved as it is. Only when that fails too
    // does the caller see an exception.
    QCoro::Task<> moving = moveWithRetry(temporaryPath, finalPath);
    co_await moving;
    // Uses no members, so no check for the service is needed after the wait.
    logWarning(kRecordingPrefix + QStringLiteral("Audio compression failed: ") +
               compressed.error.value_or(QString()));
    co_return finalPath;
}

// Moves by copying and then deleting, so the source stays in place until a copy exists and a
// failed attempt can be repeated.
QCoro::Task<> AudioRecordingService::moveWithRetry(QString from, QString to) {
    // Held in a named variable because a coroutine lambda reads its captures from the closure,
    // which must live as long as the attempts do.
    const std::function<QCoro::Task<>()> attempt = [this, from, to]() -> QCoro::Task<> {
        try {
            PrivateFiles::makeFolder(QFileInfo(to).absolutePath());
            PrivateFiles::copy(from, to);
        } catch (...) {
            throw transcription::FileSystemException(QStringLiteral("copy file"), std::current_exception());
        }
        if (!QFileInfo::exists(to)) {
            throw transcription::FileSystemException(QStringLiteral("copy file"));
        }
        // A source that cannot be deleted is only logged; the move still counts as done.
        safeDelete(from);
        co_return;
    };
    QCoro::Task<> moving =
        m_recovery->executeWithRetry<void>(QStringLiteral("moveFile"), attempt, retryConfig(3, 500ms));
    co_await moving;
}

// Saves the recording after a failure and never throws, so that the original failure reaches the
// caller. Does nothing when the file is already gone.
void AudioRecordingService::keepRecording(const QString& temporaryPath) {
    if (!QFileInfo::exists(temporaryPath)) {
        return;
    }
    try {
        PrivateFiles::makeFolder(m_files->recordingsFolder());
        const QString kept = newPath(m_files->recordingsFolder(), QStringLiteral("recording_"));
        PrivateFiles::copy(temporaryPath, kept);
        safeDelete(temporaryPath);
        m_lastKeptPath = kept;
        logWarning(kRecordingPrefix + QStringLiteral("The recording was kept as ") + kept);
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("The recording could not be kept, it stays at ") +
                 temporaryPath + QStringLiteral(": ") + exceptionText(std::current_exception()));
        // When the copy fails, the temporary file is the one that remains, so its path is
        // remembered instead.
        m_lastKeptPath = temporaryPath;
    }
}

// Builds a name from the current time in milliseconds: at 5,000,999 microseconds the name is
// "recording_5000.wav", and if that exists "recording_5000_1.wav". The file is not created here,
// so the caller has to create it before asking for another name.
QString AudioRecordingService::newPath(const QString& folder, const QString& prefix) const {
    const qint64 milliseconds = m_clock.now().microsecondsSinceEpoch() / 1000;
    QString path = QDir(folder).filePath(prefix + QString::number(milliseconds) + QStringLiteral(".wav"));
    // Two files made within one millisecond must not share a name.
    for (int n = 1; QFileInfo::exists(path); ++n) {
        path = QDir(folder).filePath(prefix + QString::number(milliseconds) + u'_' + QString::number(n) +
                                     QStringLiteral(".wav"));
    }
    return path;
}

// A missing file is fine. A failed deletion is logged and not reported to the caller, so use it
// only where a leftover file does no harm.
void AudioRecordingService::safeDelete(const QString& path) const {
    QFile file(path);
    if (file.exists() && !file.remove()) {
        logWarning(kRecordingPrefix + QStringLiteral("Could not delete ") + path + QStringLiteral(": ") +
                   file.errorString());
    }
}

// Stops the recorder, deletes the unfinished file and clears the state. It waits for nothing, so
// the service cannot vanish halfway.
QCoro::Task<> AudioRecordingService::cancelRecording() {
    if (!m_isRecording) {
        logWarning(kRecordingPrefix + QStringLiteral("No recording in progress to cancel"));
        co_return;
    }
    try {
        stopRecorder();
        if (m_currentPath) {
            safeDelete(*m_currentPath);
        }
        logInfo(kRecordingPrefix + QStringLiteral("Recording cancelled"));
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error cancelling recording: ") +
                 exceptionText(std::current_exception()));
    }
    // Runs after a failure as well, so that a new recording can be started.
    clearRecordingState();
    cleanTracking();
}

// Transcribes a stored file once, without the retries and without moving or deleting it. Unlike
// stopRecordingAndTranscribe, an empty text gives no result instead of an exception.
QCoro::Task<std::optional<TranscriptionResult>> AudioRecordingService::retryTranscription(QString path) {
    try {
        const QFileInfo file(path);
        if (!file.exists()) {
            throw GeneralException(QStringLiteral("Audio file not found: ") + path);
        }
        // Estimated from the size as if the file were a WAV recording of this service: 320,044
        // bytes give 10 seconds, the header being lost in the rounding.
        const std::chrono::seconds duration(std::lround(double(file.size()) / kWavBytesPerSecond));
        QCoro::Task<QString> transcribing = m_speech->transcribeAudioFile(path);
        const QString text = co_await transcribing;
        if (text.trimmed().isEmpty()) {
            logWarning(kRecordingPrefix + QStringLiteral("Retry transcription returned empty result"));
            co_return std::nullopt;
        }
        co_return TranscriptionResult{text, path, duration};
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error retrying transcription: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
}

// Leaves the files on disk and the list of tracked files alone; callers deal with those.
void AudioRecordingService::clearRecordingState() {
    m_isRecording = false;
    m_currentPath.reset();
    m_startTime.reset();
    stopTicker();
}

void AudioRecordingService::startTicker() {
    // Ends a ticker that is still running, so that two never count at once.
    stopTicker();
    m_currentDuration = std::chrono::microseconds(0);
    // Listeners get 0 right away instead of after the first second.
    Q_EMIT recordingDurationChanged(m_currentDuration);
    scheduleTick();
}

// Each tick plans the next one. The duration is counted up in whole seconds for display and not
// read from the clock.
void AudioRecordingService::scheduleTick() {
    m_ticker = m_clock.schedule(1s, [this] {
        m_currentDuration = std::chrono::duration_cast<std::chrono::seconds>(m_currentDuration) + 1s;
        // Planned before the signal goes out: a slot that stops the recording then cancels the
        // next tick. In the other order the ticker would start again after being stopped.
        scheduleTick();
        Q_EMIT recordingDurationChanged(m_currentDuration);
    });
}

// Dropping the handle is what cancels the pending tick.
void AudioRecordingService::stopTicker() {
    m_ticker.reset();
}

// Adds up the sizes of the tracked files on disk, forgets those that no longer exist, and starts
// the clean-up that fits the total. With `mayCleanUp` false it only updates the numbers.
void AudioRecordingService::measureMemoryUsage(bool mayCleanUp) {
    try {
        int usage = 0;
        QStringList existing;
        for (const QString& path : std::as_const(m_trackedFiles)) {
            const QFileInfo file(path);
            if (file.exists()) {
                // Each file is rounded by itself, so one below half a megabyte, about 16 seconds
                // of sound, adds 0.
                usage += roundedMB(file.size());
                existing.append(path);
            }
        }
        m_trackedFiles = existing;
        m_memoryUsageMB = usage;
    } catch (...) {
        logWarning(kRecordingPrefix + QStringLiteral("Error measuring memory usage: ") +
                   exceptionText(std::current_exception()));
        return;
    }
    // The closing measurement of a clean-up only reports, so clean-ups never chain.
    if (!mayCleanUp) {
        return;
    }
    if (m_memoryUsageMB > kCriticalMB) {
        logError(kRecordingPrefix + QStringLiteral("Critical memory usage: %1MB").arg(m_memoryUsageMB));
        forcedCleanup();
    } else if (m_memoryUsageMB > kHighMB) {
        logWarning(kRecordingPrefix +
                   QStringLiteral("High memory usage: %1MB - cleaning up").arg(m_memoryUsageMB));
        preventiveCleanup();
    } else if (m_memoryUsageMB > kModerateMB) {
        logInfo(kRecordingPrefix +
                QStringLiteral("Moderate memory usage: %1MB - scheduling cleanup").arg(m_memoryUsageMB));
        scheduleCleanup();
    }
}

// Several clean-ups can be pending at once, so each has its own number under which its timer is
// kept until it fires or dispose() drops it.
void AudioRecordingService::scheduleCleanup() {
    const quint64 id = ++m_nextCleanupTimer;
    m_cleanupTimers[id] = m_clock.schedule(kCleanupDelay, [this, id] {
        m_cleanupTimers.erase(id);
        // Tested again because files may have gone during the delay.
        if (m_memoryUsageMB > kModerateMB) {
            preventiveCleanup();
        }
    });
}

// Empties the temporary folder except for tracked files, so the recording in progress and earlier
// tracked ones stay.
void AudioRecordingService::preventiveCleanup() {
    const QDir folder(m_files->tempRecordingsFolder());
    if (folder.exists()) {
        int deleted = 0;
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            // Compares plain text. That works because newPath joins folder and name in the same
            // way as the listing does.
            if (m_trackedFiles.contains(file.filePath())) {
                continue;
            }
            if (QFile::remove(file.filePath())) {
                ++deleted;
            } else {
                logWarning(kRecordingPrefix + QStringLiteral("Could not delete ") + file.filePath());
            }
        }
        if (deleted > 0) {
            logInfo(kRecordingPrefix + QStringLiteral("Preventive cleanup deleted %1 files").arg(deleted));
        }
    }
    measureMemoryUsage(false);
}

// Goes further than preventiveCleanup: tracked files are deleted too, and only the recording in
// progress is spared.
void AudioRecordingService::forcedCleanup() {
    const QDir folder(m_files->tempRecordingsFolder());
    if (folder.exists()) {
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            // The recording in progress is still being written.
            if (m_isRecording && m_currentPath == file.filePath()) {
                continue;
            }
            if (QFile::remove(file.filePath())) {
                logInfo(kRecordingPrefix + QStringLiteral("Deleted ") + file.fileName());
            } else {
                logWarning(kRecordingPrefix + QStringLiteral("Could not delete ") + file.filePath());
            }
        }
    }
    // Must not start another clean-up: a spared recording of 50 MB is still above the critical
    // limit afterwards, and the two methods would call each other without end.
    cleanTracking(false);
    logInfo(kRecordingPrefix +
            QStringLiteral("Memory cleanup completed. Current usage: %1MB").arg(m_memoryUsageMB));
}

void AudioRecordingService::cleanTracking(bool mayCleanUp) {
    // Measuring is enough, because it drops the files that no longer exist from the list.
    measureMemoryUsage(mayCleanUp);
}

// This and the permission methods below turn an exception into a log entry and a plain answer, so
// callers need no handler. Here a failed check counts as not granted.
QCoro::Task<bool> AudioRecordingService::hasMicrophonePermission() {
    try {
        co_return co_await m_permissions->getMicrophonePermissionStatus() == PermissionStatus::granted;
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error checking microphone permission: ") +
                 exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<PermissionStatus> AudioRecordingService::getMicrophonePermissionStatus() {
    try {
        co_return co_await m_permissions->getMicrophonePermissionStatus();
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error getting microphone permission status: ") +
                 exceptionText(std::current_exception()));
    }
    // After a failed check the answer is a plain denial, not a permanent one, so the caller may
    // still ask for the permission.
    co_return PermissionStatus::denied;
}

QCoro::Task<bool> AudioRecordingService::requestMicrophonePermission() {
    try {
        co_return co_await m_permissions->requestMicrophonePermission();
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error requesting microphone permission: ") +
                 exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> AudioRecordingService::isMicrophonePermissionPermanentlyDenied() {
    try {
        co_return co_await m_permissions->getMicrophonePermissionStatus() ==
            PermissionStatus::permanentlyDenied;
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error checking microphone permission: ") +
                 exceptionText(std::current_exception()));
    }
    // An error is not taken as a permanent denial.
    co_return false;
}

bool AudioRecordingService::openSettings() {
    try {
        return m_permissions->openSettings();
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error opening settings: ") +
                 exceptionText(std::current_exception()));
    }
    return false;
}

StorageInfo AudioRecordingService::getStorageInfo() const {
    return m_files->getStorageInfo();
}

QString AudioRecordingService::getStorageFeedbackMessage() const {
    // Reads both folders again, so the message fits the files as they are now.
    return m_files->getStorageFeedbackMessage(getStorageInfo());
}

void AudioRecordingService::cleanupOldRecordings() {
    try {
        logInfo(kRecordingPrefix +
                QStringLiteral("Cleaned up %1 old recordings").arg(m_files->performAutoCleanup()));
    } catch (...) {
        logError(kRecordingPrefix + QStringLiteral("Error cleaning up old recordings: ") +
                 exceptionText(std::current_exception()));
    }
}

FileValidationResult AudioRecordingService::validateAudioFile(const QString& path) const {
    return m_files->validateAudioFile(path);
}

// Ends everything that could call back into this object, then lets go of the recorder. Files on
// disk stay where they are.
void AudioRecordingService::dispose() {
    stopTicker();
    m_cleanupTimers.clear();
    // Needs the recorder, so it comes before the reset below; a recording in progress gets its
    // file finished.
    stopRecorder();
    if (m_recorder) {
        // Cut before the recorder is destroyed, so that no late buffer reaches this object.
        disconnect(m_recorder.get(), nullptr, this, nullptr);
        m_recorder.reset();
    }
    m_files->dispose();
    m_trackedFiles.clear();
    m_memoryUsageMB = 0;
    logInfo(kRecordingPrefix + QStringLiteral("Disposed successfully"));
}
