/*
 * Decides whether a file may be attached, going from the cheapest test to the one that opens it.
 * validateFile looks at existence, then size, then the leading bytes, and returns the first
 * failure. Integrity checking reads a short head, and the signature check compares it with what
 * the type derived from the path calls for. Failures come back as results with a message for the
 * user, and a standard exception on the way becomes one as well.
 */
#include "core/services/file_validation_service.h"

#include "core/constants/file_constraints.h"
#include "core/constants/mime_types.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// Every signature below fits in the first 12 bytes.
constexpr qint64 kSignatureBytes = 12;

// Wider than FileConstraints::kImageMimeTypes: it only picks the wording of the size message.
constexpr std::array kSizeMessageImageTypes{"image/jpeg", "image/jpg",  "image/png",
                                            "image/gif",  "image/webp", "image/bmp",
                                            "image/tiff", "image/heic", "image/heif"};

// Brands accepted without a warning, compared with bytes 8 to 11 of the file.
constexpr std::array kKnownHeicBrands{"heic", "mif1", "msf1", "heix", "hevx"};

// The fallback for an unknown path is no image type, so the size message then says "File".
QString signatureMimeType(const QString& path) {
    return MimeTypes::forPath(path).value_or(QStringLiteral("application/octet-stream"));
}

// Counts in units of 1024 * 1024 with one decimal: 62914560 bytes give "60.0".
QString megabytesText(qint64 bytes) {
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

}  // namespace

FileCheckResult FileValidationService::validateFile(const QString& path) const {
    try {
        const QFileInfo info(path);
        // Also true of a directory, which gets the same message.
        if (!info.isFile()) {
            return FileCheckResult::error(QStringLiteral("File does not exist"));
        }
        // Comes before the integrity check, so a file that is too large is never opened.
        const FileCheckResult sizeCheck = validateFileSize(info.size(), signatureMimeType(path));
        if (!sizeCheck.isValid) {
            return sizeCheck;
        }
        const FileCheckResult integrityCheck = validateFileIntegrity(path);
        // A valid outcome is replaced by a plain one, which drops any warning it carried.
        return integrityCheck.isValid ? FileCheckResult::valid() : integrityCheck;
    } catch (const std::exception& failure) {
        return FileCheckResult::error(QStringLiteral("Error validating file: ") +
                                      QString::fromUtf8(failure.what()));
    }
}

// The type affects only the wording of the message; the limit is the same for all files.
FileCheckResult FileValidationService::validateFileSize(qint64 size, QStringView mimeType) const {
    // Catches negative sizes along with 0.
    if (size < 1) {
        return FileCheckResult::error(QStringLiteral("File is empty"));
    }
    // A file of exactly the maximum size passes.
    if (size > FileConstraints::kMaxFileSize) {
        const QString subject = isImageType(mimeType) ? QStringLiteral("Image") : QStringLiteral("File");
        return FileCheckResult::error(subject + QStringLiteral(" size (") + megabytesText(size) +
                                      QStringLiteral("MB) exceeds maximum allowed size of ") +
                                      megabytesText(FileConstraints::kMaxFileSize) + QStringLiteral("MB"));
    }
    return FileCheckResult::valid();
}

FileCheckResult FileValidationService::validateFileIntegrity(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return FileCheckResult::error(QStringLiteral("Unable to read file. File may be corrupted."));
    }
    const QByteArray head = file.read(kSignatureBytes);
    // A failed read can also return no bytes, so the error is tested before the empty head to tell
    // the two apart.
    if (file.error() != QFileDevice::NoError) {
        return FileCheckResult::error(QStringLiteral("Unable to read file. File may be corrupted."));
    }
    // Matters for direct callers and for a file emptied since the size check; validateFile has
    // already turned away empty ones.
    if (head.isEmpty()) {
        return FileCheckResult::error(QStringLiteral("File appears to be corrupted or empty"));
    }
    const std::optional<QString> mimeType = MimeTypes::forPath(path);
    // Without a type there is no signature to compare, so any readable content passes.
    if (!mimeType) {
        return FileCheckResult::valid();
    }
    return validateFileSignature(head, *mimeType);
}

FileCheckResult FileValidationService::validateFileSignature(const QByteArray& head,
                                                             QStringView mimeType) const {
    // Four bytes are the length of the PNG and PDF signatures below. A shorter head gives a
    // warning instead of an error, whatever its type.
    if (head.size() < 4) {
        return FileCheckResult::withWarning(
            QStringLiteral("File is very small, integrity cannot be fully verified"));
    }
    // Lower case makes the comparisons below independent of how the type was written.
    const QString type = mimeType.toString().toLower();
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg")) {
        if (!head.startsWith("\xFF\xD8")) {
            return FileCheckResult::error(QStringLiteral("File does not appear to be a valid JPEG image"));
        }
    } else if (type == QLatin1String("image/png")) {
        // The escape ends at "P", which is no hex digit, so the literal is the byte 89 followed by
        // "PNG". Only these four bytes of the signature are compared.
        if (!head.startsWith("\x89PNG")) {
            return FileCheckResult::error(QStringLiteral("File does not appear to be a valid PNG image"));
        }
    } else if (type == QLatin1String("image/gif")) {
        // A head shorter than six bytes cannot hold either version and fails.
        if (!head.startsWith("GIF87a") && !head.startsWith("GIF89a")) {
            return FileCheckResult::error(QStringLiteral("File does not appear to be a valid GIF image"));
        }
    } else if (type == QLatin1String("image/heic") || type == QLatin1String("image/heif")) {
        // The brand ends at byte 12, so a shorter head skips both tests and counts as valid.
        if (head.size() >= 12) {
            if (head.mid(4, 4) != "ftyp") {
                return FileCheckResult::error(
                    QStringLiteral("File does not appear to be a valid HEIC image"));
            }
            // A head with "ftyp" at byte 4 and "heic" at byte 8 is valid; with "avif" in place of
            // "heic" it gets the warning.
            const QByteArray brand = head.mid(8, 4);
            const bool knownBrand = std::any_of(kKnownHeicBrands.begin(), kKnownHeicBrands.end(),
                                                [&brand](const char* known) { return brand == known; });
            if (!knownBrand) {
                return FileCheckResult::withWarning(
                    QStringLiteral("HEIC file format may not be fully compatible"));
            }
        }
    } else if (type == QLatin1String("application/pdf")) {
        // The marker has to stand at the very first byte; leading white space fails the check.
        if (!head.startsWith("%PDF")) {
            return FileCheckResult::error(QStringLiteral("File does not appear to be a valid PDF document"));
        }
    }
    // Types without a branch above, such as image/webp or image/bmp, arrive here with their
    // content uncompared.
    return FileCheckResult::valid();
}

bool FileValidationService::isImageType(QStringView mimeType) const {
    const QString type = mimeType.toString().toLower();
    return std::any_of(kSizeMessageImageTypes.begin(), kSizeMessageImageTypes.end(),
                       [&type](const char* imageType) { return type == QLatin1String(imageType); });
}
