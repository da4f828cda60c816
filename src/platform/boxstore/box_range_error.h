#pragma once

#include <QString>

#include <stdexcept>

/// Thrown by a reader asked for more bytes than its input holds: the input was cut short.
class BoxRangeError : public std::out_of_range {
public:
    explicit BoxRangeError(const QString& message) : std::out_of_range(message.toStdString()) {}
};
