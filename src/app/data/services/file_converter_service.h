#pragma once

#include "data/models/file_conversion_result.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

class BackendClient;

/// Has the backend's `file-converter` function turn an uploaded document into prompt text, and decides
/// which files need that: images, PDFs and text files are sent as they are.
class FileConverterService {
public:
    static constexpr char kFunctionName[] = "file-converter";

    explicit FileConverterService(BackendClient& client);

    /// False for images, PDFs, Markdown and the text and source-code files, by the name's extension;
    /// true for every other name, one without an extension included.
    bool needsConversion(const QString& fileName) const;
    /// As above, and false as well for a name of unknown extension (or none) whose file at `filePath`
    /// starts with UTF-8 text without NUL bytes.
    bool needsConversion(const QString& fileName, const QString& filePath) const;

    /// The text of the file uploaded at `storagePath`, or success without content when the file needs
    /// no conversion. Never throws: every failure is an unsuccessful result with its text.
    QCoro::Task<FileConversionResult> convertFromStorageUrl(QString fileName, QString mimeType,
                                                            QString storagePath);

private:
    QPointer<BackendClient> m_client;
};
