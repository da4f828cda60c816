#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

/// The failures of the voice-transcription stack.
namespace transcription {

/// `failure` when it is a recoverable failure; a programming error (std::logic_error) or a thrown value
/// that is no std::exception becomes a plain GeneralException carrying its text. Null stays null.
std::exception_ptr asException(const std::exception_ptr& failure);

/// A failure of the transcription stack, with a text for the user, a hint of what to do and whether the
/// failed step may run again. Every member prints as "TranscriptionException: " and the message.
class TranscriptionException : public std::runtime_error {
public:
    const QString& message() const { return m_message; }
    const QString& userMessage() const { return m_userMessage; }
    const QString& recoverySuggestion() const { return m_recoverySuggestion; }
    bool isRetryable() const { return m_isRetryable; }
    /// The failure this one replaces, as asException() keeps it; null when there was none.
    const std::exception_ptr& cause() const { return m_cause; }

protected:
    TranscriptionException(QString message, QString userMessage, QString recoverySuggestion, bool isRetryable,
                           std::exception_ptr cause);

private:
    QString m_message;
    QString m_userMessage;
    QString m_recoverySuggestion;
    bool m_isRetryable;
    std::exception_ptr m_cause;
};

class PermissionDeniedException : public TranscriptionException {
public:
    PermissionDeniedException(const QString& permissionType, bool isPermanentlyDenied,
                              std::exception_ptr cause = nullptr);

    const QString& permissionType() const { return m_permissionType; }
    bool isPermanentlyDenied() const { return m_isPermanentlyDenied; }

private:
    QString m_permissionType;
    bool m_isPermanentlyDenied;
};

class HardwareException : public TranscriptionException {
public:
    explicit HardwareException(const QString& hardwareType, std::optional<QString> deviceInfo = std::nullopt,
                               std::exception_ptr cause = nullptr);

    const QString& hardwareType() const { return m_hardwareType; }
    const std::optional<QString>& deviceInfo() const { return m_deviceInfo; }

private:
    QString m_hardwareType;
    std::optional<QString> m_deviceInfo;
};

class StorageFullException : public TranscriptionException {
public:
    StorageFullException(int usedMB, int limitMB, QStringList oldestFiles,
                         std::exception_ptr cause = nullptr);

    int usedMB() const { return m_usedMB; }
    int limitMB() const { return m_limitMB; }
    const QStringList& oldestFiles() const { return m_oldestFiles; }

private:
    int m_usedMB;
    int m_limitMB;
    QStringList m_oldestFiles;
};

class TranscriptionNetworkException : public TranscriptionException {
public:
    explicit TranscriptionNetworkException(std::exception_ptr cause = nullptr);
};

class TranscriptionServiceException : public TranscriptionException {
public:
    explicit TranscriptionServiceException(const QString& serviceName, std::exception_ptr cause = nullptr);
};

class AudioFileCorruptionException : public TranscriptionException {
public:
    explicit AudioFileCorruptionException(std::exception_ptr cause = nullptr);
};

/// A file operation of the transcription stack failed; not the platform's file-system error.
class FileSystemException : public TranscriptionException {
public:
    explicit FileSystemException(const QString& operation, std::exception_ptr cause = nullptr);
};

/// An operation of the transcription stack ran past its limit.
class TimeoutException : public TranscriptionException {
public:
    TimeoutException(std::chrono::milliseconds timeout, const QString& operation,
                     std::exception_ptr cause = nullptr);

    std::chrono::milliseconds timeout() const { return m_timeout; }
    const QString& operation() const { return m_operation; }

private:
    std::chrono::milliseconds m_timeout;
    QString m_operation;
};

class DatabaseCorruptionException : public TranscriptionException {
public:
    explicit DatabaseCorruptionException(bool canRecover, std::exception_ptr cause = nullptr);
};

/// A failure of the transcription history store that is neither damage nor a full store. Prints as
/// "StorageException: " and the message.
class StorageException : public std::runtime_error {
public:
    explicit StorageException(const QString& message);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace transcription
