#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <string>

/// An error answer from the other side of a channel: a machine-readable code, a text and any details.
class QUILLOX_ENGINE_EXPORT PlatformException : public std::exception {
public:
    explicit PlatformException(QString code, QString message = {}, QVariant details = {});

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }
    /// "PlatformException(code, message, details)".
    const char* what() const noexcept override;

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    std::string m_what;
};
