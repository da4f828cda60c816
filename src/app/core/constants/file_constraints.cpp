/*
 * Sorts MIME types into images and documents and turns byte counts into readable text.
 */
#include "core/constants/file_constraints.h"

bool FileConstraints::isImageMimeType(QStringView mimeType) {
    for (const char* imageType : kImageMimeTypes) {
        if (mimeType.compare(QLatin1String(imageType), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool FileConstraints::isDocumentMimeType(QStringView mimeType) {
    // An empty or unknown type ends up here too, since it matches no image type.
    return !isImageMimeType(mimeType);
}

// Units step by 1024: 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
QString FileConstraints::formatFileSize(qint64 bytes) {
    constexpr qint64 kKibibyte = 1024;
    constexpr qint64 kMebibyte = 1024 * 1024;
    if (bytes < kKibibyte) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes >= kMebibyte) {
        return QString::number(double(bytes) / kMebibyte, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / kKibibyte, 'f', 1) + QStringLiteral(" KB");
}

QString FileConstraints::maxFileSizeFormatted() {
    return formatFileSize(kMaxFileSize);
}
