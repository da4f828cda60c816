#pragma once

#include <QString>

/// Limits that attachments share.
namespace FileConstraints {

/// The largest file an attachment may be: 50 MiB.
inline constexpr qint64 kMaxFileSize = 52'428'800;

/// A byte count as attachments show it: "512 B", "1.5 KB", "50.0 MB" (KiB and MiB with one decimal).
QString formatFileSize(qint64 bytes);
/// kMaxFileSize as formatFileSize writes it: "50.0 MB".
QString maxFileSizeFormatted();

}  // namespace FileConstraints
