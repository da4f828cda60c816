/*
 * Reduces a file's content to its size and SHA-256 for comparison, and words the duplicate
 * message.
 */
#include "data/services/attachment_duplicates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

std::optional<FileFingerprint> AttachmentDuplicates::fingerprintOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The hash reads the file in pieces to its end; a read error yields nothing rather than the
    // hash of a partial file.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return FileFingerprint{.size = info.size(), .sha256 = hash.result()};
}

QString AttachmentDuplicates::alreadyAttachedMessage(const QString& name) {
    return QStringLiteral("File \"") + name + QStringLiteral("\" is already attached");
}
