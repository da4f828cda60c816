#pragma once

#include <QString>

#include <stdexcept>

/// A failure of picking or preparing one picked file; what() reads "FilePickerException: <message>".
class FilePickerException : public std::runtime_error {
public:
    explicit FilePickerException(const QString& message)
        : std::runtime_error((QStringLiteral("FilePickerException: ") + message).toStdString()),
          m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
