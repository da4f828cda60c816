#include "platform/desktop/qt_tray_icon.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A 1×1 PNG, written as bytes: Qt's own PNG writer would load the picture plugins itself.
const QByteArray kOnePixelPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool picturePluginsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/plugins/imageformats/");
}

TEST(QtTrayIconTest, ReadsItsIconWithoutLoadingThePicturePluginsAndRefusesAFileThatIsNoPicture) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("tray.png"));
    writeFile(picture, kOnePixelPng);
    const QString notAPicture = folder.filePath(QStringLiteral("broken.png"));
    writeFile(notAPicture, "no picture here");
    if (picturePluginsLoaded()) {
        GTEST_SKIP() << "an earlier test loaded the picture plugins";
    }

    QtTrayIcon tray;
    tray.setIcon(picture);
    EXPECT_FALSE(picturePluginsLoaded());
    EXPECT_THROW(tray.setIcon(notAPicture), std::runtime_error);
    EXPECT_THROW(tray.setIcon(folder.filePath(QStringLiteral("missing.png"))), std::runtime_error);
}

}  // namespace
