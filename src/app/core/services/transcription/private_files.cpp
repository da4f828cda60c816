/*
 * Creates folders and files with owner-only permissions and turns each Qt failure into an
 * exception naming the path.
 */
#include "core/services/transcription/private_files.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

// A folder needs the execute bit as well, or its owner could not enter it.
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

}  // namespace

void PrivateFiles::makeFolder(const QString& path) {
    // mkpath() also succeeds on an existing folder, whose permissions are then narrowed.
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, kOwnerFolder)) {
        fail(QStringLiteral("the folder %1 cannot be made").arg(path));
    }
}

void PrivateFiles::createEmpty(const QString& path) {
    QFile file(path);
    // Passing the permissions to open() means the file never exists with wider ones.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile)) {
        fail(QStringLiteral("%1 cannot be made: %2").arg(path, file.errorString()));
    }
}

void PrivateFiles::copy(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.copy(to)) {
        fail(QStringLiteral("%1 cannot be copied to %2: %3").arg(from, to, source.errorString()));
    }
    // QFile::copy() carries the source's permissions over, so they are replaced afterwards.
    if (!QFile::setPermissions(to, kOwnerFile)) {
        fail(QStringLiteral("the permissions of %1 cannot be set").arg(to));
    }
}
