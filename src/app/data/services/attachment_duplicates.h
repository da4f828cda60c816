#pragma once

#include "data/models/attachment_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// What makes two files the same content, whatever their names and ids: their size and SHA-256.
struct FileFingerprint {
    qint64 size = 0;
    QByteArray sha256{};

    bool operator==(const FileFingerprint&) const = default;
};

/// Finds a pending attachment whose file holds the same bytes as a new one. Every pick makes a fresh
/// id, so picking one file twice is only recognised by its content. These functions read whole files
/// and share no state: run them on a worker thread (QtConcurrent::run), never on the UI thread.
namespace AttachmentDuplicates {

/// The fingerprint of the regular file at `path`; nothing when it is missing or cannot be read.
std::optional<FileFingerprint> fingerprintOf(const QString& path);

/// The first of `pending` whose file has the size and SHA-256 of the file at `path`. Sizes are compared
/// first, so only files of equal size are hashed. Nothing when none matches or `path` cannot be read;
/// a pending attachment whose file is gone matches nothing.
std::optional<AttachmentModel> findSameContent(const QString& path, const QList<AttachmentModel>& pending);

/// "File \"<name>\" is already attached".
QString alreadyAttachedMessage(const QString& name);

}  // namespace AttachmentDuplicates
