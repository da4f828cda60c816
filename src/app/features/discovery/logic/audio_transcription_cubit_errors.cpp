/*
 * Turns a caught exception, carried as a std::exception_ptr, into text the user can read. There
 * are three ways in: getErrorMessage picks a short message by type and then by keyword,
 * handleRecordingError waits for advice from the recovery service, and handleTranscriptionError
 * appends advice fixed in the code. The format helpers join an exception's own message with the
 * advice that came back for it. No function here changes the cubit's state; callers put the
 * returned text where they need it. A null pointer must not be passed in, since
 * std::rethrow_exception requires a real exception.
 */
#include "features/discovery/logic/audio_transcription_cubit.h"

#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/recovery_results.h"

#include <stdexcept>

using namespace transcription;

namespace {

// The first three of `items` as bullet lines after `lead` and `heading`.
QString withBullets(const QString& lead, const char* heading, const QStringList& items) {
    // The heading must end with a bullet, because join puts one only between items: a, b, c, d
    // after "Steps:\n• " gives bullets for a, b and c, and d is dropped. An empty list would leave
    // a bare bullet, so callers test for that first.
    return lead + QString::fromUtf8(heading) + items.mid(0, 3).join(QStringLiteral("\n• "));
}

}  // namespace

QString AudioTranscriptionCubit::getErrorMessage(const std::exception_ptr& failure, const QString& fallback) {
    const QString text = exceptionText(failure);
    // This test comes first so that a storage failure keeps its own wording instead of the general
    // "storage" sentence further down. "StorageException: Disk full" becomes "Disk full"; without
    // the colon and space the text is returned whole.
    if (text.contains(QLatin1String("StorageException"))) {
        QString message = text;
        const qsizetype at = message.indexOf(QLatin1String("StorageException: "));
        if (at >= 0) {
            message.remove(at, qsizetype(sizeof("StorageException: ") - 1));
        }
        return message;
    }
    // Rethrowing is the way to get the type back from an exception_ptr. Types not named here are
    // swallowed by the last handler and go on to the keyword tests.
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return error.message();
    } catch (const std::logic_error& error) {
        // Types derived from std::logic_error, such as std::invalid_argument, also end here and
        // show their what() text unchanged, so that text reaches the user.
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    // The lower-case copy makes the keyword tests ignore capitals. Their order decides when
    // several words match: "Connection timeout" gives the network message, not the timeout one,
    // and "Storage permission denied" gives the permission message.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("permission"))) {
        return QStringLiteral("Permission denied. Please grant microphone access to record audio.");
    }
    if (lower.contains(QLatin1String("storage"))) {
        return QStringLiteral("Storage error occurred. Please check available space and try again.");
    }
    if (lower.contains(QLatin1String("network")) || lower.contains(QLatin1String("connection"))) {
        return QStringLiteral(
            "Network error occurred during transcription. Please "
            "check your connection and try again.");
    }
    if (lower.contains(QLatin1String("timeout"))) {
        return QStringLiteral("Operation timed out. Please try again.");
    }
    return fallback;
}

QString AudioTranscriptionCubit::formatHardwareError(const HardwareException& exception,
                                                     const HardwareRecoveryResult& recovery) {
    // Steps are shown only if the recovery reports success and has at least one; otherwise the
    // exception's message stands alone.
    if (recovery.success && !recovery.troubleshootingSteps.isEmpty()) {
        return withBullets(exception.userMessage(), "\n\nTroubleshooting steps:\n• ",
                           recovery.troubleshootingSteps);
    }
    return exception.userMessage();
}

QString AudioTranscriptionCubit::formatPermissionError(const PermissionDeniedException& exception,
                                                       const PermissionRecoveryResult& recovery) {
    if (recovery.success && !recovery.steps.isEmpty()) {
        return withBullets(exception.userMessage(), "\n\nTo fix this:\n• ", recovery.steps);
    }
    return exception.userMessage();
}

QString AudioTranscriptionCubit::formatStorageError(const StorageFullException& exception,
                                                    const StorageRecoveryResult& recovery) {
    // Unlike the hardware and permission variants, this does not look at recovery.success:
    // suggestions for freeing space are shown even when the recovery did not succeed.
    if (!recovery.suggestions.isEmpty()) {
        return withBullets(exception.userMessage(), "\n\nTo free up space:\n• ", recovery.suggestions);
    }
    return exception.userMessage();
}

// The failure is taken by value so that the coroutine holds its own reference to the exception
// while it waits. An exception thrown by the recovery service is not caught here and reaches
// whoever awaits this task.
QCoro::Task<QString> AudioTranscriptionCubit::handleRecordingError(std::exception_ptr failure) {
    // The local copy of the pointer keeps the service alive until its answer has arrived.
    const std::shared_ptr<ErrorRecoveryService> recovery = m_services.recovery;
    // The advice is awaited outside the handlers, where a coroutine may wait.
    std::optional<HardwareException> hardware;
    std::optional<PermissionDeniedException> permission;
    std::optional<StorageFullException> storage;
    // One handler runs at most, so no more than one of the three optionals is filled. The copies
    // outlive the handler and supply the arguments for the recovery call below.
    try {
        std::rethrow_exception(failure);
    } catch (const HardwareException& exception) {
        hardware = exception;
    } catch (const PermissionDeniedException& exception) {
        permission = exception;
    } catch (const StorageFullException& exception) {
        storage = exception;
    } catch (...) {
    }
    if (hardware) {
        co_return formatHardwareError(*hardware, co_await recovery->recoverFromHardwareError(
                                                     hardware->hardwareType(), hardware->deviceInfo()));
    }
    if (permission) {
        co_return formatPermissionError(
            *permission, co_await recovery->recoverFromPermissionError(permission->permissionType(),
                                                                       permission->isPermanentlyDenied()));
    }
    if (storage) {
        co_return formatStorageError(
            *storage, co_await recovery->recoverFromStorageFull(storage->usedMB(), storage->limitMB(),
                                                                storage->oldestFiles()));
    }
    // Reached when none of the three types matched; this guidance is produced without waiting.
    co_return ErrorRecoveryService::getErrorMessageWithGuidance(failure);
}

// Nothing is awaited here, so the message can be built inside each handler while the exception is
// still at hand. Handlers are tried from top to bottom, which matters if a new type derives from
// one already listed.
QString AudioTranscriptionCubit::handleTranscriptionError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptionServiceException& exception) {
        return exception.userMessage() + QStringLiteral(
                                             "\n\nWhat you can do:\n• Try recording again with "
                                             "clearer audio\n• Speak closer to "
                                             "the microphone\n• Reduce background noise");
    } catch (const AudioFileCorruptionException& exception) {
        return exception.userMessage() + QStringLiteral(
                                             "\n\nWhat you can do:\n• Try recording again\n• "
                                             "Ensure your device has enough "
                                             "storage\n• Restart the app if the problem persists");
    } catch (const TimeoutException& exception) {
        return exception.userMessage() + QStringLiteral(
                                             "\n\nWhat you can do:\n• Try recording a shorter audio clip\n• "
                                             "Check your internet "
                                             "connection\n• Try again when the connection is more stable");
    } catch (const TranscriptionNetworkException& exception) {
        return exception.userMessage() + QStringLiteral(
                                             "\n\nWhat you can do:\n• Check your internet "
                                             "connection\n• Try again in a few "
                                             "moments\n• Ensure you have a stable connection");
    } catch (const DatabaseCorruptionException& exception) {
        return exception.userMessage() + QStringLiteral(
                                             "\n\nWhat you can do:\n• The app will attempt "
                                             "automatic recovery\n• Your current "
                                             "transcription may be lost\n• Previous "
                                             "transcriptions should be preserved");
    } catch (...) {
    }
    return ErrorRecoveryService::getErrorMessageWithGuidance(failure);
}
