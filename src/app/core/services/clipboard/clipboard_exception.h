#pragma once

#include <QString>

#include <exception>
#include <string>

/// A copy to the clipboard that did not happen; the user has already been told by a toast.
class ClipboardException : public std::exception {
public:
    explicit ClipboardException(QString message);

    const QString& message() const { return m_message; }
    /// "ClipboardException: " followed by the message.
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};
