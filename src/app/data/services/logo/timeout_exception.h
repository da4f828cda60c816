#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>

/// A logo search that got no answer in time. Its text is "TimeoutException: <message> (timeout: <n>s)".
class TimeoutException : public std::runtime_error {
public:
    TimeoutException(const QString& message, std::chrono::seconds timeout)
        : std::runtime_error(QStringLiteral("TimeoutException: %1 (timeout: %2s)")
                                 .arg(message)
                                 .arg(timeout.count())
                                 .toStdString()),
          m_message(message),
          m_timeout(timeout) {}

    const QString& message() const { return m_message; }
    std::chrono::seconds timeout() const { return m_timeout; }

private:
    QString m_message;
    std::chrono::seconds m_timeout;
};
