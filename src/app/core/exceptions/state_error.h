#pragma once

#include <QString>

#include <stdexcept>

/// An operation called in a state that does not allow it (after a disposal, for instance). Its text
/// (`what()`) is "Bad state: " followed by the message.
class StateError : public std::logic_error {
public:
    explicit StateError(const QString& message)
        : std::logic_error((QStringLiteral("Bad state: ") + message).toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
