#pragma once

#include <QString>

#include <stdexcept>

/// A failure that carries only a message. Its text (`what()`) is "Exception: " followed by the message,
/// the form in which callers embed a caught failure into their own texts.
class GeneralException : public std::runtime_error {
public:
    explicit GeneralException(const QString& message)
        : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
