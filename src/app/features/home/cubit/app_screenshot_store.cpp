/*
 * Keeps screenshots as owner-only PNG files while a prompt needs them. write() makes the folder on
 * demand and returns the path that remove() later takes back, and removeLeftovers() clears what an
 * earlier run did not delete. The object holds just the folder path, so the files on disk are the
 * real state.
 */
#include "features/home/cubit/app_screenshot_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// write() builds its names from these two parts and removeLeftovers() searches by them, so after a
// change files with the old name are no longer found.
const QLatin1String kScreenshotFilePrefix("app_screenshot_");
const QLatin1String kScreenshotFileSuffix(".png");

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

AppScreenshotStore::AppScreenshotStore(QString folder) : m_folder(QDir::cleanPath(std::move(folder))) {}

QString AppScreenshotStore::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/screenshots");
}

QString AppScreenshotStore::write(const QByteArray& png, qint64 epochMs) const {
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, kOwnerOnlyFolder)) {
        throw std::runtime_error("Cannot create the screenshot folder");
    }
    const QString path =
        m_folder + u'/' + kScreenshotFilePrefix + QString::number(epochMs) + kScreenshotFileSuffix;
    QFile file(path);
    // Created with the user's rights only, before a byte is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnlyFile) ||
        file.write(png) != png.size() || !file.flush()) {
        // Read before close(), since closing can reset the file's error.
        const QString error = file.errorString();
        file.close();
        QFile::remove(path);
        throw std::runtime_error(("Cannot write the screenshot file: " + error).toStdString());
    }
    return path;
}

void AppScreenshotStore::remove(const QString& path) const {
    const QFileInfo file(path);
    // The parent folders are compared, so a path in a subfolder is left alone too.
    if (file.absoluteDir().absolutePath() == QDir(m_folder).absolutePath()) {
        QFile::remove(path);
    }
}

int AppScreenshotStore::removeLeftovers() const {
    QDir folder(m_folder);
    int removed = 0;
    const QStringList names =
        folder.entryList({kScreenshotFilePrefix + u'*' + kScreenshotFileSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (folder.remove(name)) {
            ++removed;
        }
    }
    return removed;
}
