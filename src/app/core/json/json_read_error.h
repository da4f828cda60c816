#pragma once

#include <QString>

#include <stdexcept>

/// Thrown by the JSON and row readers of records when a value is missing, of the wrong kind, or an
/// enumeration text names no value. `what()` is the message.
class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};
