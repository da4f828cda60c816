#pragma once

#include "core/services/file_check_result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

/// Checks one local file before it joins the pending attachments: it must exist, must be neither empty
/// nor larger than 50 MB, and its first bytes must match the format its extension claims. Reads the
/// size from the file's status and at most the first 12 bytes of the content.
class FileValidationService {
public:
    /// The check of the file at `path`; a warning of the signature check never reaches the caller.
    FileCheckResult validateFile(const QString& path) const;
    /// "File is empty" below 1 byte, the size message above 50 MB, else valid.
    FileCheckResult validateFileSize(qint64 size, QStringView mimeType) const;
    /// The signature check of the file's first bytes against the MIME type of its extension.
    FileCheckResult validateFileIntegrity(const QString& path) const;

private:
    FileCheckResult validateFileSignature(const QByteArray& head, QStringView mimeType) const;
    bool isImageType(QStringView mimeType) const;
};
