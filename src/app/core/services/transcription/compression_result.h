#pragma once

#include <QString>

#include <optional>

/// What one compression wrote.
struct CompressionResult {
    QString outputPath;
    /// 0 when the input could not be read.
    qint64 inputSize = 0;
    /// 0 unless the output was written.
    qint64 compressedSize = 0;
    bool success = false;
    std::optional<QString> error;

    bool operator==(const CompressionResult&) const = default;
};
