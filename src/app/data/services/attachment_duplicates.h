#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// What makes two files the same content, whatever their names and ids: their size and SHA-256.
struct FileFingerprint {
    qint64 size = 0;
    QByteArray sha256{};

    bool operator==(const FileFingerprint&) const = default;
};

/// Tells a pending attachment whose file holds the same bytes as a new one. Every pick makes a fresh
/// id, so picking one file twice is only recognised by its content. fingerprintOf reads the whole file
/// and shares no state: run it on a worker thread (QtConcurrent::run), never on the UI thread.
namespace AttachmentDuplicates {

/// The fingerprint of the regular file at `path`; nothing when it is missing or cannot be read.
std::optional<FileFingerprint> fingerprintOf(const QString& path);

/// "File \"<name>\" is already attached".
QString alreadyAttachedMessage(const QString& name);

}  // namespace AttachmentDuplicates
