/*
 * Carries out the page's actions outside recording itself: the stored history, storage space,
 * microphone permission, the clipboard and the language. Most actions follow one path: await a
 * service, write the result through update(), and on an exception log it and put a readable
 * message in the state's error. The clipboard actions differ, as they throw a GeneralException to
 * their caller. Storage reports run on a worker thread, and callers that ask while one is running
 * share it through m_storageReport or m_storageFeedback. Coroutines that wait on a service hold a
 * shared pointer to the cubit, so it must be owned by a std::shared_ptr.
 */
#include "features/discovery/logic/audio_transcription_cubit.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/clipboard/clipboard_writer.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/transcription_storage_service.h"
#include "start/router/zuno_router.h"

#include <QCoroFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrent>

namespace {

// The recorder walks its folders on a worker thread; a failure there comes back
// as nothing.
template <typename T, typename Work>
QFuture<std::optional<T>> offTheUiThread(Work work) {
    // The work is moved into the pool's task, so whatever it captured lives until the run ends.
    // Exceptions are caught on the worker because the future would otherwise pass them on to the
    // waiter; the log call in the handler therefore also runs on that worker.
    return QtConcurrent::run([work = std::move(work)]() -> std::optional<T> {
        try {
            return work();
        } catch (...) {
            logError(AudioTranscriptionCubit::kLogPrefix + QStringLiteral("Storage report failed: ") +
                     exceptionText(std::current_exception()));
            return std::nullopt;
        }
    });
}

QFuture<std::optional<StorageInfo>> measureStorage(const std::shared_ptr<AudioRecordingService>& recording) {
    // Capturing the shared pointer by value keeps the recorder alive for the whole walk, even if
    // the cubit is released meanwhile.
    return offTheUiThread<StorageInfo>([recording] { return recording->getStorageInfo(); });
}

}  // namespace

// A failure ends up in the state and is not passed on, so callers that await this, such as
// cleanupOldFiles, cannot tell from the task whether the load worked.
QCoro::Task<> AudioTranscriptionCubit::loadTranscriptionHistory() {
    // Holds the cubit until the coroutine ends. Without it, the last owner could let go during a
    // co_await and the code after it would use a dead object.
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Loading transcription history"));
    try {
        update([](AudioTranscriptionState& s) {
            s.isLoading = true;
            s.error.reset();
        });
        const QList<TranscriptionModel> history = co_await m_services.storage->getTranscriptionHistory();
        update([&history](AudioTranscriptionState& s) {
            s.isLoading = false;
            s.transcriptionHistory = history;
        });
        logInfo(kLogPrefix + QStringLiteral("Loaded %1 transcriptions from history").arg(history.size()));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error loading transcription history: ") +
                 exceptionText(failure));
        // The history already shown is left as it was; only the loading flag and the error change.
        update([&failure](AudioTranscriptionState& s) {
            s.isLoading = false;
            s.error = getErrorMessage(failure, QStringLiteral("Failed to load transcription history"));
        });
    }
}

// The id is taken by value because a reference could dangle once the coroutine is suspended. The
// result is true only if the storage really removed something.
QCoro::Task<bool> AudioTranscriptionCubit::deleteTranscription(QString id) {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Deleting transcription: ") + id);
    try {
        // An unknown id is not treated as an error: the result is false, and neither the list nor
        // the error in the state changes.
        if (!co_await m_services.storage->deleteTranscription(id)) {
            logWarning(kLogPrefix + QStringLiteral("Transcription not found for deletion: ") + id);
            co_return false;
        }
        // The shown list is changed only after the storage has confirmed, so a failed deletion
        // does not hide a record that still exists. Filtering by id also avoids a second load.
        update([&id](AudioTranscriptionState& s) {
            s.transcriptionHistory.removeIf(
                [&id](const TranscriptionModel& record) { return record.id == id; });
        });
        logInfo(kLogPrefix +
                QStringLiteral("%1 transcriptions left").arg(state().transcriptionHistory.size()));
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error deleting transcription: ") + exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.error = getErrorMessage(failure, QStringLiteral("Failed to delete transcription"));
        });
        co_return false;
    }
}

QCoro::Task<> AudioTranscriptionCubit::clearTranscriptionHistory() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Clearing transcription history"));
    try {
        co_await m_services.storage->clearHistory();
        // Emptied only once the storage has finished; if clearHistory() throws, the old list stays
        // visible along with the error.
        update([](AudioTranscriptionState& s) { s.transcriptionHistory = {}; });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error clearing transcription history: ") +
                 exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.error = getErrorMessage(failure, QStringLiteral("Failed to clear transcription history"));
        });
    }
}

// Measures, deletes old recordings, measures again and then asks the recovery service to deal with
// what is left. The returned text is set only on success; otherwise the result is empty and the
// explanation is in the state's error.
QCoro::Task<std::optional<QString>> AudioTranscriptionCubit::handleStorageFull() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Handling storage full"));
    std::optional<QString> outcome;
    try {
        update([](AudioTranscriptionState& s) {
            s.isLoading = true;
            s.error.reset();
        });
        // If the measurement fails, a default StorageInfo takes its place, so the cleanup still
        // goes ahead.
        const StorageInfo before = (co_await measureStorage(m_services.recording)).value_or(StorageInfo{});
        m_services.recording->cleanupOldRecordings();
        // This must follow the cleanup, since the recovery call needs the remaining size and
        // files. It measures directly instead of through getStorageInfo(), which could join a walk
        // begun before the cleanup.
        const StorageInfo after = (co_await measureStorage(m_services.recording)).value_or(StorageInfo{});
        const StorageRecoveryResult recovery = co_await m_services.recovery->recoverFromStorageFull(
            after.totalSizeMB, AudioRecordingService::kStorageLimitMB, after.oldestFiles, true);
        if (recovery.success) {
            co_await loadTranscriptionHistory();
            update([](AudioTranscriptionState& s) { s.isLoading = false; });
            // With 480 MB before and 350 MB after, the text says 130 MB. If the folder grew in
            // between, say from 480 to 500, qMax turns -20 into 0.
            outcome = QStringLiteral("Storage cleanup completed. Freed %1MB of space.")
                          .arg(qMax(0, before.totalSizeMB - after.totalSizeMB));
        } else {
            QString advice = QStringLiteral("Storage is full. Please try:");
            // Up to three suggestions follow the lead sentence, each adding its own line break and
            // bullet; with none, the lead sentence stands alone.
            for (const QString& suggestion : recovery.suggestions.mid(0, 3)) {
                advice += QStringLiteral("\n• ") + suggestion;
            }
            update([&advice](AudioTranscriptionState& s) {
                s.isLoading = false;
                s.error = advice;
            });
        }
        logInfo(kLogPrefix + QStringLiteral("Storage full handling completed"));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error handling storage full: ") + exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.isLoading = false;
            s.error = ErrorRecoveryService::getErrorMessageWithGuidance(failure);
        });
    }
    co_return outcome;
}

QCoro::Task<StorageInfo> AudioTranscriptionCubit::getStorageInfo() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    // A measurement already under way is reused, so several callers at once cause a single walk
    // through the folders.
    if (!m_storageReport) {
        m_storageReport = measureStorage(m_services.recording);
    }
    // A copy of the future is awaited because another caller waiting on the same report may reset
    // the member first; copies share one result.
    const QFuture<std::optional<StorageInfo>> report = *m_storageReport;
    const std::optional<StorageInfo> info = co_await report;
    // Dropping the finished report makes a later call measure afresh instead of getting an old
    // figure.
    m_storageReport.reset();
    co_return info.value_or(StorageInfo{});
}

QCoro::Task<QString> AudioTranscriptionCubit::getStorageFeedbackMessage() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    // Sharing works as in getStorageInfo(), but with a separate future, so a running size report
    // does not hold this one back.
    if (!m_storageFeedback) {
        m_storageFeedback = offTheUiThread<QString>(
            [recording = m_services.recording] { return recording->getStorageFeedbackMessage(); });
    }
    const QFuture<std::optional<QString>> feedback = *m_storageFeedback;
    const std::optional<QString> message = co_await feedback;
    m_storageFeedback.reset();
    // Used when the worker's call threw; the cause is in the log only.
    co_return message.value_or(QStringLiteral("Unable to check storage information."));
}

QCoro::Task<> AudioTranscriptionCubit::cleanupOldFiles() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Cleaning up old files"));
    try {
        update([](AudioTranscriptionState& s) {
            s.isLoading = true;
            s.error.reset();
        });
        // This runs on the calling thread, unlike the measurements. The history is reloaded
        // afterwards so that the list reflects what the storage now holds.
        m_services.recording->cleanupOldRecordings();
        co_await loadTranscriptionHistory();
        // Only the loading flag is touched, so an error set by a failed history load stays
        // visible.
        update([](AudioTranscriptionState& s) { s.isLoading = false; });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error cleaning up old files: ") + exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.isLoading = false;
            s.error = ErrorRecoveryService::getErrorMessageWithGuidance(failure);
        });
    }
}

// Reads the current status first and asks the user only if the answer is still open. True means
// recording may go ahead; on false, the state holds a message saying why.
QCoro::Task<bool> AudioTranscriptionCubit::requestMicrophonePermission() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    logInfo(kLogPrefix + QStringLiteral("Requesting microphone permission"));
    try {
        const PermissionStatus status = co_await m_services.recording->getMicrophonePermissionStatus();
        if (status == PermissionStatus::granted) {
            logInfo(kLogPrefix + QStringLiteral("Permission already granted"));
            update([](AudioTranscriptionState& s) {
                s.permissionStatus = PermissionStatus::granted;
                s.error.reset();
            });
            co_return true;
        }
        // No request is made in this case; the user gets the message that points to the app
        // settings.
        if (status == PermissionStatus::permanentlyDenied) {
            logWarning(kLogPrefix + QStringLiteral("Permission permanently denied, directing to settings"));
            handlePermissionError(status);
            co_return false;
        }
        const bool granted = co_await m_services.recording->requestMicrophonePermission();
        // The status is read again because the request itself yields only yes or no. A refusal may
        // have turned "denied" into "permanentlyDenied", which needs a different message. The yes
        // or no decides the result, while this status goes into the state.
        const PermissionStatus answered = co_await m_services.recording->getMicrophonePermissionStatus();
        if (!granted) {
            logWarning(kLogPrefix + QStringLiteral("Microphone permission denied"));
            handlePermissionError(answered);
            co_return false;
        }
        logInfo(kLogPrefix + QStringLiteral("Microphone permission granted"));
        update([answered](AudioTranscriptionState& s) {
            s.permissionStatus = answered;
            s.error.reset();
        });
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(kLogPrefix + QStringLiteral("Error requesting microphone permission: ") +
                 exceptionText(failure));
        update([&failure](AudioTranscriptionState& s) {
            s.error = getErrorMessage(failure, QStringLiteral("Failed to request microphone permission"));
        });
        co_return false;
    }
}

// Not a coroutine itself: it hands on the task, so results and failures are exactly those of
// requestMicrophonePermission().
QCoro::Task<bool> AudioTranscriptionCubit::requestMicrophonePermissionWithHandling() {
    return requestMicrophonePermission();
}

void AudioTranscriptionCubit::handlePermissionError(PermissionStatus status) {
    logWarning(kLogPrefix + QStringLiteral("Handling permission error: ") + toString(status));
    QString message;
    // There is no default branch, so a status added to the enum needs its own case here; without
    // one, the error would be set to an empty text.
    switch (status) {
        case PermissionStatus::denied:
            message = QStringLiteral(
                "Microphone access is required to record audio. "
                "Please grant permission to continue.");
            break;
        case PermissionStatus::restricted:
            message = QStringLiteral(
                "Microphone access is restricted on this device "
                "and cannot be granted.");
            break;
        case PermissionStatus::limited:
            message = QStringLiteral("Limited microphone access granted. Recording may not work properly.");
            break;
        case PermissionStatus::permanentlyDenied:
            message = QStringLiteral(
                "Microphone access has been permanently denied. Please "
                "enable it in app settings to record audio.");
            break;
        case PermissionStatus::provisional:
            message = QStringLiteral(
                "Provisional microphone access granted. Please "
                "confirm full access when prompted.");
            break;
        // Can be reached when the request returned false but the status read afterwards says
        // granted; the user still gets a message, as the request did not succeed.
        case PermissionStatus::granted:
            message = QStringLiteral("Microphone permission is required to record audio.");
            break;
    }
    // Status and message go out in one update, so an observer does not see the new status with the
    // old message.
    update([status, &message](AudioTranscriptionState& s) {
        s.permissionStatus = status;
        s.error = message;
    });
}

// A failed check counts as no permission. It is only logged, and the state is left alone.
QCoro::Task<bool> AudioTranscriptionCubit::checkMicrophonePermission() {
    const std::shared_ptr<AudioTranscriptionCubit> keep = shared_from_this();
    try {
        co_return co_await m_services.recording->hasMicrophonePermission();
    } catch (...) {
        logError(kLogPrefix + QStringLiteral("Error checking microphone permission: ") +
                 exceptionText(std::current_exception()));
        co_return false;
    }
}

// A throw and a plain false from openSettings() are handled alike. Success clears the error but
// leaves permissionStatus as it was, because opening the settings does not show what the user
// changes there.
QCoro::Task<bool> AudioTranscriptionCubit::openAppSettings() {
    const QString failed = QStringLiteral(
        "Unable to open app settings. Please manually enable "
        "microphone permission in your device settings.");
    logInfo(kLogPrefix + QStringLiteral("Opening app settings for permission configuration"));
    bool opened = false;
    try {
        opened = m_services.recording->openSettings();
    } catch (...) {
        logError(kLogPrefix + QStringLiteral("Error opening app settings: ") +
                 exceptionText(std::current_exception()));
    }
    if (!opened) {
        logWarning(kLogPrefix + QStringLiteral("Failed to open app settings"));
    }
    update([opened, &failed](AudioTranscriptionState& s) {
        if (opened) {
            s.error.reset();
        } else {
            s.error = failed;
        }
    });
    co_return opened;
}

QCoro::Task<bool> AudioTranscriptionCubit::openAppSettingsWithHandling() {
    return openAppSettings();
}

// The caller gets a general message, and the original cause is only in the log. As this is a
// coroutine, the exception surfaces when the task is awaited, not at the call.
QCoro::Task<> AudioTranscriptionCubit::copyToClipboard(QString text) {
    try {
        m_services.clipboard->setText(text);
    } catch (...) {
        logError(kLogPrefix + QStringLiteral("Error copying to clipboard: ") +
                 exceptionText(std::current_exception()));
        throw GeneralException(QStringLiteral("Failed to copy text to clipboard"));
    }
    co_return;
}

// The router is held by reference and must outlive the task.
QCoro::Task<> AudioTranscriptionCubit::copyAndNavigateToChat(QString text, ZunoRouter& router) {
    logInfo(kLogPrefix + QStringLiteral("Copying text and navigating to chat"));
    try {
        // Copying comes first: if it throws, the navigation is skipped and the user stays on the
        // page.
        co_await copyToClipboard(text);
        // Encoding keeps the text from being read as part of the query: "a&b c" becomes
        // "a%26b%20c". The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
        router.go(QStringLiteral("/home?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
    } catch (...) {
        logError(kLogPrefix + QStringLiteral("Error copying and navigating: ") +
                 exceptionText(std::current_exception()));
        throw GeneralException(QStringLiteral("Failed to copy text and navigate to chat"));
    }
}

void AudioTranscriptionCubit::setSelectedLanguage(const QString& code) {
    logInfo(kLogPrefix + QStringLiteral("Setting selected language to ") + code);
    // The speech service may be absent. The choice is stored in the state either way, and the code
    // is not checked against a list.
    if (m_services.speech) {
        m_services.speech->setLanguageCode(code);
    }
    update([&code](AudioTranscriptionState& s) { s.selectedLanguageCode = code; });
}
