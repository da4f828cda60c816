/*
 * Defines the failures of the transcription feature, most of which pass fixed texts to
 * TranscriptionException: a technical message, a sentence for the user, a suggestion and whether a
 * retry makes sense. The subclasses choose these in their constructors and keep further facts in
 * fields of their own. The base passes the cause through asException(), so a stored cause is
 * either null or a std::exception that is not a std::logic_error. StorageException stands apart
 * from this hierarchy.
 */
#include "core/exceptions/transcription_exceptions.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"

namespace transcription {

// Normalises a caught failure by rethrowing it to learn its type. Null stays null, and an ordinary
// std::exception comes back as the same pointer with its type intact. A std::logic_error, such as
// StateError, or a thrown value of another type is replaced by a GeneralException that keeps only
// its text.
std::exception_ptr asException(const std::exception_ptr& failure) {
    if (!failure) {
        return nullptr;
    }
    // The std::logic_error handler must stand before the one for std::exception, its base, or it
    // would never be chosen. It is empty so that control falls through to the wrapping below.
    try {
        std::rethrow_exception(failure);
    } catch (const std::logic_error&) {
    } catch (const std::exception&) {
        return failure;
    } catch (...) {
    }
    return std::make_exception_ptr(GeneralException(exceptionText(failure)));
}

// The base class is initialised before the members, so the prefixed what() text is built from
// `message` before it is moved into m_message. message() therefore lacks the
// "TranscriptionException: " prefix that what() has.
TranscriptionException::TranscriptionException(QString message, QString userMessage,
                                               QString recoverySuggestion, bool isRetryable,
                                               std::exception_ptr cause)
    : std::runtime_error((QStringLiteral("TranscriptionException: ") + message).toStdString()),
      m_message(std::move(message)),
      m_userMessage(std::move(userMessage)),
      m_recoverySuggestion(std::move(recoverySuggestion)),
      m_isRetryable(isRetryable),
      m_cause(asException(cause)) {}

// One flag steers both user texts and the retry: a permanent denial can only be lifted in the
// settings, so it is not retryable. "Microphone" with true gives "Microphone permission denied" as
// message and "Microphone access has been permanently denied. Please enable it in app settings."
// for the user.
PermissionDeniedException::PermissionDeniedException(const QString& permissionType, bool isPermanentlyDenied,
                                                     std::exception_ptr cause)
    : TranscriptionException(
          permissionType + QStringLiteral(" permission denied"),
          isPermanentlyDenied
              ? permissionType +
                    QStringLiteral(" access has been permanently denied. Please enable it in app settings.")
              : permissionType + QStringLiteral(" access is required. Please grant permission to continue."),
          isPermanentlyDenied ? QStringLiteral("Open app settings to enable permission")
                              : QStringLiteral("Grant permission when prompted"),
          !isPermanentlyDenied, std::move(cause)),
      m_permissionType(permissionType),
      m_isPermanentlyDenied(isPermanentlyDenied) {}

// The device info is only stored; none of the texts mention it.
HardwareException::HardwareException(const QString& hardwareType, std::optional<QString> deviceInfo,
                                     std::exception_ptr cause)
    : TranscriptionException(hardwareType + QStringLiteral(" hardware error"),
                             QStringLiteral("Unable to access ") + hardwareType +
                                 QStringLiteral(". Please check your device and try again."),
                             QStringLiteral("Check device hardware and restart the app if needed"), true,
                             std::move(cause)),
      m_hardwareType(hardwareType),
      m_deviceInfo(std::move(deviceInfo)) {}

// Not retryable, since a new attempt would meet the same full storage until something is deleted.
// The figures and file names are stored as given and do not appear in the texts.
StorageFullException::StorageFullException(int usedMB, int limitMB, QStringList oldestFiles,
                                           std::exception_ptr cause)
    : TranscriptionException(QStringLiteral("Storage is full"),
                             QStringLiteral("Storage is full. Please delete old recordings to continue."),
                             QStringLiteral("Delete old recordings or increase storage limit"), false,
                             std::move(cause)),
      m_usedMB(usedMB),
      m_limitMB(limitMB),
      m_oldestFiles(std::move(oldestFiles)) {}

TranscriptionNetworkException::TranscriptionNetworkException(std::exception_ptr cause)
    : TranscriptionException(
          QStringLiteral("Network error during transcription"),
          QStringLiteral("Transcription service is temporarily unavailable. Please try again."),
          QStringLiteral("Wait a moment and try again"), true, std::move(cause)) {}

// The service name goes into the technical message only; the user's sentence stays neutral.
TranscriptionServiceException::TranscriptionServiceException(const QString& serviceName,
                                                             std::exception_ptr cause)
    : TranscriptionException(serviceName + QStringLiteral(" transcription failed"),
                             QStringLiteral("Transcription failed. Please try recording again."),
                             QStringLiteral("Try recording again with clearer audio"), true,
                             std::move(cause)) {}

AudioFileCorruptionException::AudioFileCorruptionException(std::exception_ptr cause)
    : TranscriptionException(QStringLiteral("Audio file is corrupted"),
                             QStringLiteral("Audio file is corrupted and cannot be recovered."),
                             QStringLiteral("Record a new audio file"), false, std::move(cause)) {}

// The operation appears in the technical message, while the user's sentence does not name it.
FileSystemException::FileSystemException(const QString& operation, std::exception_ptr cause)
    : TranscriptionException(QStringLiteral("File system error during ") + operation,
                             QStringLiteral("File system error occurred. Please try again."),
                             QStringLiteral("Try again or restart the app"), true, std::move(cause)) {}

// Unlike FileSystemException, the message leaves out the operation; it and the timeout must be
// read from the fields.
TimeoutException::TimeoutException(std::chrono::milliseconds timeout, const QString& operation,
                                   std::exception_ptr cause)
    : TranscriptionException(QStringLiteral("Operation timed out"),
                             QStringLiteral("Operation timed out. Please try again."),
                             QStringLiteral("Try again with a shorter recording or check your connection"),
                             true, std::move(cause)),
      m_timeout(timeout),
      m_operation(operation) {}

// `canRecover` picks both user texts and is also passed on as the retry flag, so what the user
// reads and what callers may retry cannot drift apart.
DatabaseCorruptionException::DatabaseCorruptionException(bool canRecover, std::exception_ptr cause)
    : TranscriptionException(
          QStringLiteral("Database corruption detected"),
          canRecover
              ? QStringLiteral("Database corruption detected. Attempting automatic recovery...")
              : QStringLiteral("Database corruption detected. Your transcription history may be lost."),
          canRecover ? QStringLiteral("Automatic recovery will be attempted")
                     : QStringLiteral("Database will be reset. Previous transcriptions may be lost."),
          canRecover, std::move(cause)) {}

// Derives directly from std::runtime_error, so a handler for TranscriptionException does not catch
// it, and it carries no user sentence, suggestion or cause.
StorageException::StorageException(const QString& message)
    : std::runtime_error((QStringLiteral("StorageException: ") + message).toStdString()),
      m_message(message) {}

}  // namespace transcription
