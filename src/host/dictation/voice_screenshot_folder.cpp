/*
 * Stores a screenshot as a file only this user can open, in a folder that makePrivate() creates
 * and checks again before each write. write() stops when that fails; otherwise it reports success
 * only once the mode is set, all bytes are written and the close has succeeded. On failure both
 * methods fill in the error text, so `error` must not be null.
 */
#include "host/dictation/voice_screenshot_folder.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Reads errno, so call it before anything that may overwrite it, such as close().
QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

QString VoiceScreenshotFolder::defaultPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        return runtime + QStringLiteral("/quillox/voice-screenshots");
    }
    // The effective user id keeps users of one temporary folder apart and is the one makePrivate()
    // checks owners against.
    return QDir::tempPath() + QStringLiteral("/quillox-%1/voice-screenshots").arg(geteuid());
}

QString VoiceScreenshotFolder::fileName(double secondsSinceEpoch) {
    char digits[32];
    // 1700000000.25 gives "1700000000.25", but a whole 1700000000 gives the shorter "1.7e+09". A
    // double needs at most 24 characters here, so 32 are enough.
    const auto end = std::to_chars(digits, digits + sizeof(digits), secondsSinceEpoch).ptr;
    return QStringLiteral("screenshot_") + QString::fromLatin1(digits, end - digits) + QStringLiteral(".png");
}

VoiceScreenshotFolder::VoiceScreenshotFolder(QString path) : m_path(std::move(path)) {}

bool VoiceScreenshotFolder::makePrivate(QString* error) const {
    // Each missing level is made 0700. Above the first folder of ours only folders of the system's may
    // stand, not open to others unless sticky (/tmp); from there down every level is a real folder of
    // ours, so no other user can swap one for a link, or read what goes in.
    const QStringList levels = m_path.split(u'/', Qt::SkipEmptyParts);
    // The walk starts at the root, so m_path must be absolute.
    QString path;
    bool inOurs = false;
    for (const QString& level : levels) {
        path += u'/' + level;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), kFolderMode) != 0 && errno != EEXIST) {
            *error = systemError(QStringLiteral("Cannot make the folder"), path);
            return false;
        }
        struct stat status {};
        // lstat() does not follow a link, so a link at any level fails S_ISDIR below.
        if (::lstat(name.constData(), &status) != 0) {
            *error = systemError(QStringLiteral("Cannot read the folder"), path);
            return false;
        }
        const bool ours = S_ISDIR(status.st_mode) && status.st_uid == geteuid();
        // Root's 0755 passes, and 1777 by its sticky bit; 0777 does not.
        const bool systems = S_ISDIR(status.st_mode) && status.st_uid == 0 &&
                             ((status.st_mode & 022) == 0 || (status.st_mode & S_ISVTX) != 0);
        if (!(ours || (systems && !inOurs))) {
            *error = QStringLiteral("Cannot make the folder %1: %2 is not a folder of this user")
                         .arg(m_path, path);
            return false;
        }
        inOurs = inOurs || ours;
    }
    // mkdir() leaves the mode of an existing folder alone, so the last one is set here, through a
    // descriptor so that the mode lands on the very folder that was opened.
    const int folder =
        ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool made = folder >= 0 && ::fchmod(folder, kFolderMode) == 0;
    if (!made) {
        *error = systemError(QStringLiteral("Cannot make private the folder"), m_path);
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return made;
}

QString VoiceScreenshotFolder::write(const QByteArray& png, double secondsSinceEpoch, QString* error) const {
    if (!makePrivate(error)) {
        return {};
    }
    const QString path = m_path + u'/' + fileName(secondsSinceEpoch);
    // With O_NOFOLLOW a link of this name makes the open fail instead of leading the write
    // elsewhere.
    const int file = ::open(QFile::encodeName(path).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (file < 0) {
        *error = systemError(QStringLiteral("Cannot open"), path);
        return {};
    }
    // A file of the same name from before keeps its own mode through O_TRUNC.
    bool written = ::fchmod(file, kFileMode) == 0;
    // write() may take fewer bytes than offered: of 100000 a first call may take 65536, and the
    // next is offered the other 34464. An empty `png` skips the loop and leaves an empty file.
    for (qsizetype done = 0; written && done < png.size();) {
        const ssize_t count = ::write(file, png.constData() + done, std::size_t(png.size() - done));
        written = count > 0;
        done += written ? count : 0;
    }
    if (!written) {
        *error = systemError(QStringLiteral("Cannot write"), path);
    }
    // Some file systems report a failed write only at close; the text of an earlier error is kept.
    if (::close(file) != 0 && written) {
        *error = systemError(QStringLiteral("Cannot write"), path);
        written = false;
    }
    return written ? path : QString();
}
