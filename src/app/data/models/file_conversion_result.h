#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// What the `file-converter` function reports about one conversion.
struct FileConversionMetadata {
    /// The stored file's size as the function saw it.
    qint64 originalSize = 0;
    /// Characters of the extracted text.
    qint64 contentLength = 0;
    std::optional<QString> mimeType{};
    std::optional<QString> extractedFrom{};
    /// The function cut the text.
    bool truncated = false;

    /// Missing or null keys take the defaults above. Throws JsonReadError for a value of the wrong kind.
    static FileConversionMetadata fromJson(const QJsonObject& json);
    /// All five keys, absent texts as null.
    QJsonObject toJson() const;

    bool operator==(const FileConversionMetadata&) const = default;
};

/// The outcome of a server-side conversion: the text on success (none when no conversion was needed),
/// the failure text otherwise.
struct FileConversionResult {
    /// The conversion succeeded or was not needed.
    bool success = false;
    std::optional<QString> content{};
    std::optional<QString> error{};
    std::optional<FileConversionMetadata> metadata{};

    bool operator==(const FileConversionResult&) const = default;
};
