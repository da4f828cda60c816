/*
 * Keeps the boxes of one folder and hands out a shared Box per name. Each name is checked and
 * lowercased into a key, which serves both as the file name and as the entry in the table of open
 * boxes. init has to set the folder before a path can be built, and opening a box first limits its
 * files to the owner, then constructs the Box, then records it. Closing removes the entry from the
 * table, and setting a box aside closes it before its files are renamed.
 */
#include "platform/boxstore/box_store.h"

#include "platform/boxstore/box_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString kExtension = QStringLiteral(".box");
// SQLite keeps these beside the main file while a box is open or after a crash.
const QStringList kCompanionSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal")};

void requireValidName(const QString& name) {
    // Without a slash in the allowed characters or a dot at the start, a name cannot lead out of
    // the box folder.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,199}$"));
    if (!valid.match(name).hasMatch()) {
        throw BoxError(BoxError::Kind::invalidArgument, QStringLiteral("\"%1\" is not a box name").arg(name));
    }
}

// The box file, made when missing, and the files SQLite keeps beside it only for this user: SQLite gives
// the files it makes the main file's mode.
void restrictToOwner(const QString& path) {
    // The empty suffix stands for the box file itself, which comes first.
    for (const QString& suffix : QStringList{QString()} + kCompanionSuffixes) {
        // Only the box file is created here. O_NOFOLLOW makes the open fail when the last part of
        // the path is a symbolic link, so the mode of a link's target is not changed.
        const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (suffix.isEmpty() ? O_CREAT : 0);
        const int file = ::open(QFile::encodeName(path + suffix).constData(), flags, 0600);
        // A missing companion file is normal, but the box file has to open.
        if (file < 0 && (errno != ENOENT || suffix.isEmpty())) {
            throw BoxError(BoxError::Kind::io, QStringLiteral("%1 cannot be opened").arg(path + suffix));
        }
        if (file >= 0) {
            // The mode given to open counts only for a file it creates, so an existing one is
            // changed here. The result is kept so that the descriptor is closed before the throw.
            const bool restricted = ::fchmod(file, 0600) == 0;
            ::close(file);
            if (!restricted) {
                throw BoxError(BoxError::Kind::io,
                               QStringLiteral("%1 cannot be made private").arg(path + suffix));
            }
        }
    }
}

}  // namespace

BoxStore::~BoxStore() {
    closeAll();
}

BoxStore& BoxStore::global() {
    static BoxStore store;
    return store;
}

void BoxStore::init(const QString& homePath) {
    const QFileInfo info(homePath);
    if (homePath.isEmpty() || !QDir().mkpath(homePath) || !info.isDir() || !info.isWritable() ||
        ::chmod(QFile::encodeName(homePath).constData(), 0700) != 0) {
        throw BoxError(BoxError::Kind::io,
                       QStringLiteral("the box folder %1 cannot be made or written").arg(homePath));
    }
    // Set only after all checks have passed, so a failed init leaves the earlier folder in place.
    // The absolute form keeps the boxes where they are if the working directory changes.
    m_homePath = info.absoluteFilePath();
}

void BoxStore::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    m_adapters.registerAdapter(std::move(adapter));
}

// "Notes" and "notes" give the same key, so they mean one box even on a file system that tells
// case apart.
QString BoxStore::fileKey(const QString& name) {
    requireValidName(name);
    return name.toLower();
}

QString BoxStore::pathFor(const QString& fileName) const {
    if (!isInitialized()) {
        throw BoxError(BoxError::Kind::invalidArgument, QStringLiteral("the box store has no folder yet"));
    }
    return QDir(m_homePath).filePath(fileName + kExtension);
}

QString BoxStore::boxPath(const QString& name) const {
    return pathFor(fileKey(name));
}

bool BoxStore::boxExists(const QString& name) const {
    return QFileInfo::exists(boxPath(name));
}

std::shared_ptr<Box> BoxStore::openBox(const QString& name, std::optional<BoxCipher> cipher) {
    const QString key = fileKey(name);
    if (const auto it = m_open.constFind(key); it != m_open.constEnd()) {
        // Only whether a key was given is compared; the cipher passed for a box that is already
        // open is not used.
        if ((*it)->isEncrypted() != cipher.has_value()) {
            throw BoxError(BoxError::Kind::cipherMismatch,
                           QStringLiteral("the box %1 is already open %2")
                               .arg(name, (*it)->isEncrypted() ? QStringLiteral("with a key")
                                                               : QStringLiteral("without a key")));
        }
        return *it;
    }
    const QString path = pathFor(key);
    // Has to come before the Box opens the file: closing any descriptor of a file drops the POSIX
    // locks the process holds on it, and SQLite relies on those.
    restrictToOwner(path);
    auto box = std::make_shared<Box>(name, path, std::move(cipher), m_adapters);
    // Recorded only once the constructor has succeeded, so a box that fails to open leaves no
    // entry and can be tried again.
    m_open.insert(key, box);
    return box;
}

bool BoxStore::isBoxOpen(const QString& name) const {
    return m_open.contains(fileKey(name));
}

std::shared_ptr<Box> BoxStore::box(const QString& name) const {
    return m_open.value(fileKey(name));
}

void BoxStore::closeBox(const QString& name) {
    // The entry goes first, then the box is closed even if others still hold the pointer; they
    // keep a closed Box. A name that is not open gives null and nothing happens.
    if (const std::shared_ptr<Box> box = m_open.take(fileKey(name))) {
        box->close();
    }
}

void BoxStore::closeAll() {
    for (const std::shared_ptr<Box>& box : std::as_const(m_open)) {
        box->close();
    }
    m_open.clear();
}

QString BoxStore::setBoxAside(const QString& name) {
    closeBox(name);
    const QString from = boxPath(name);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString asideName = QStringLiteral("%1.unreadable-%2").arg(name, stamp);
    // The stamp counts whole seconds, so a second box of this name set aside within the same
    // second gets "-2", the next one "-3".
    for (int n = 2; QFileInfo::exists(boxPath(asideName)); ++n) {
        asideName = QStringLiteral("%1.unreadable-%2-%3").arg(name, stamp).arg(n);
    }
    const QString to = boxPath(asideName);

    QStringList moved;
    const auto undo = [&moved, &from, &to] {
        for (const QString& suffix : std::as_const(moved)) {
            QFile::rename(to + suffix, from + suffix);
        }
    };
    // The companions move along because SQLite looks for them by the main file's name, and the
    // "-wal" file can hold committed data that the main file does not have yet.
    for (const QString& suffix : QStringList{QString()} + kCompanionSuffixes) {
        if (!QFileInfo::exists(from + suffix)) {
            continue;
        }
        if (!QFile::rename(from + suffix, to + suffix)) {
            // Moves back the files already renamed, so the box is not left split between two
            // names.
            undo();
            throw BoxError(BoxError::Kind::io,
                           QStringLiteral("%1 cannot be renamed to %2").arg(from + suffix, to + suffix));
        }
        moved.append(suffix);
    }
    return asideName;
}
