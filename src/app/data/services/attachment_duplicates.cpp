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
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return FileFingerprint{.size = info.size(), .sha256 = hash.result()};
}

std::optional<AttachmentModel> AttachmentDuplicates::findSameContent(const QString& path,
                                                                     const QList<AttachmentModel>& pending) {
    const QFileInfo candidate(path);
    if (!candidate.isFile()) {
        return std::nullopt;
    }
    std::optional<FileFingerprint> candidatePrint;
    bool candidateHashed = false;
    for (const AttachmentModel& attachment : pending) {
        const QFileInfo other(attachment.path);
        if (!other.isFile() || other.size() != candidate.size()) {
            continue;
        }
        if (!candidateHashed) {
            candidatePrint = fingerprintOf(path);
            candidateHashed = true;
        }
        if (!candidatePrint) {
            return std::nullopt;
        }
        if (fingerprintOf(attachment.path) == candidatePrint) {
            return attachment;
        }
    }
    return std::nullopt;
}

QString AttachmentDuplicates::alreadyAttachedMessage(const QString& name) {
    return QStringLiteral("File \"") + name + QStringLiteral("\" is already attached");
}
