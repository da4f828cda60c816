#include "platform/desktop/qt_tray_icon.h"

#include "support/desktop_wait.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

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

QMenu* shownTrayMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu != nullptr && menu->objectName() == u"trayMenu" && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// "Minimize to Tray" rebuilds the menu from inside the click on its own entry. QMenu goes on writing into
// itself after the entry's signal returns, so the menu that took the click must outlive the click; Qt is not
// built with the sanitizer, so the test watches for the menu's end instead of waiting for a corrupt heap.
TEST(QtTrayIconTest, AnEntryWhoseClickReplacesTheMenuLeavesTheClickedMenuUntilTheClickIsOver) {
    const QList<TrayMenuEntry> entries{{QStringLiteral("rebuild"), QStringLiteral("Minimize to Tray")},
                                       {{}, {}, true},
                                       {QStringLiteral("quit"), QStringLiteral("Quit")}};
    QtTrayIcon tray;
    tray.setMenu(entries);
    QStringList clicked;
    QObject::connect(&tray, &TrayIcon::menuItemClicked, &tray, [&](const QString& key) {
        clicked.append(key);
        tray.setMenu(entries);
    });
    for (int round = 0; round < 2; ++round) {
        tray.popUpMenu();
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = shownTrayMenu()) != nullptr; }, kDesktopWaitMs));
        QAction* entry = menu->findChild<QAction*>(QStringLiteral("rebuild"));
        ASSERT_NE(entry, nullptr);
        bool clicking = true;
        bool endedMidClick = false;
        QObject::connect(menu, &QObject::destroyed, [&] { endedMidClick = clicking; });
        const QPointer<QMenu> clickedMenu(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        clicking = false;
        EXPECT_FALSE(endedMidClick) << "round " << round << ": the menu ended inside its own click";
        settleEvents();
        EXPECT_TRUE(clickedMenu.isNull()) << "round " << round << ": the replaced menu is left behind";
        EXPECT_EQ(shownTrayMenu(), nullptr) << "the click closes the menu";
    }
    EXPECT_EQ(clicked, (QStringList{QStringLiteral("rebuild"), QStringLiteral("rebuild")}));
}

}  // namespace
