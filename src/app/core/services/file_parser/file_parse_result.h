#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

/// What the document parser made of one file: the text for the prompt, or why it could not be read.
struct FileParseResult {
    bool success = false;
    /// The failure message; set only when success is false.
    std::optional<QString> error{};
    /// The text for the prompt; on failure a text that names the failure.
    QString content{};
    /// Facts about the file in snake-case keys (file_name, content_type, total_size, files_count).
    QVariantMap metadata{};
    /// True only for the summary of a binary file.
    bool isBinary = false;

    /// The unsuccessful result whose texts name `failure`.
    static FileParseResult failed(const QString& failure) {
        return {.success = false,
                .error = QStringLiteral("Failed to parse file: ") + failure,
                .content = QStringLiteral("Error parsing file: ") + failure,
                .metadata = {},
                .isBinary = false};
    }

    bool operator==(const FileParseResult&) const = default;
};
