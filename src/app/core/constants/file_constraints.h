#pragma once

#include <QString>
#include <QStringView>

#include <array>

/// Limits that attachments share.
namespace FileConstraints {

/// The largest file an attachment may be: 50 MiB.
inline constexpr qint64 kMaxFileSize = 52'428'800;

/// The MIME types that count as images, in lower case; every other type counts as a document.
inline constexpr std::array<const char*, 7> kImageMimeTypes{
    "image/jpeg", "image/jpg", "image/png", "image/gif", "image/webp", "image/heic", "image/heif"};

/// Whether `mimeType`, lower-cased, is one of kImageMimeTypes.
bool isImageMimeType(QStringView mimeType);
/// Every type that is not an image, an unknown one included.
bool isDocumentMimeType(QStringView mimeType);

/// A byte count as attachments show it: "512 B", "1.5 KB", "50.0 MB" (KiB and MiB with one decimal).
QString formatFileSize(qint64 bytes);
/// kMaxFileSize as formatFileSize writes it: "50.0 MB".
QString maxFileSizeFormatted();

}  // namespace FileConstraints
