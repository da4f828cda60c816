#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

/// Whether a recorded file can be transcribed, and why not.
struct FileValidationResult {
    bool isValid = false;
    std::optional<QString> error;
    std::optional<qint64> fileSize;
    std::optional<QDateTime> lastModified;

    bool operator==(const FileValidationResult&) const = default;
};
