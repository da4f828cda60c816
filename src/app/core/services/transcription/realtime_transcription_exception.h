#pragma once

#include <QString>

#include <stdexcept>

/// A failure of a live transcription session, as its listeners receive it. Prints as
/// "RealtimeTranscriptionException: " and the message.
class RealtimeTranscriptionException : public std::runtime_error {
public:
    explicit RealtimeTranscriptionException(const QString& message)
        : std::runtime_error((QStringLiteral("RealtimeTranscriptionException: ") + message).toStdString()),
          m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
