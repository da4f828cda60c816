/*
 * Creates folders with owner-only access and verifies them before use. An existing folder is
 * accepted only after the same checks as a new one, and its mode is reported, not repaired.
 * runtimeFolder tries the session's folder first and its own temporary one second.
 */
#include "host/general/private_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kFolderMode = 0700;

QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

std::optional<QString> PrivateFolder::make(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), kFolderMode) != 0 && errno != EEXIST) {
        return systemError(QStringLiteral("Cannot make the folder"), path);
    }
    struct stat folder {};
    if (::lstat(name.constData(), &folder) != 0) {
        return systemError(QStringLiteral("Cannot read the folder"), path);
    }
    // Another user may have made it first, in a place everyone writes to, to read or swap what goes in.
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid()) {
        return QStringLiteral("%1 is not a folder of this user").arg(path);
    }
    // Tests the group and other bits: 0755 & 077 leaves 055 and is refused, 0700 leaves 0.
    if ((folder.st_mode & 077) != 0) {
        return QStringLiteral("%1 is open to other users").arg(path);
    }
    return std::nullopt;
}

QString PrivateFolder::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // make returns a reason on failure, so an empty optional, hence `!make(...)`, means success.
    if (!runtime.isEmpty() && !make(runtime)) {
        return runtime;
    }
    const QString fallback = QDir::tempPath() + QStringLiteral("/quillox-%1").arg(::geteuid());
    return make(fallback) ? QString() : fallback;
}
