#include "platform/desktop/qt_tray_icon.h"

#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <stdexcept>

QtTrayIcon::QtTrayIcon(QObject* parent) : TrayIcon(parent), m_icon(new QSystemTrayIcon(this)) {
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            Q_EMIT leftMouseDown();
        } else if (reason == QSystemTrayIcon::Context) {
            Q_EMIT rightMouseDown();
        }
    });
}

QtTrayIcon::~QtTrayIcon() = default;

bool QtTrayIcon::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::setIcon(const QString& path) {
    // Read in the format its name gives: a reader left to guess asks every picture plugin Qt has first,
    // which loads them all (and their libraries) for the one icon.
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QPixmap image = QPixmap::fromImage(reader.read());
    if (image.isNull()) {
        throw std::runtime_error(("cannot read " + path).toStdString());
    }
    m_icon->setIcon(QIcon(image));
    if (isAvailable()) {
        m_icon->show();
    }
}

void QtTrayIcon::setMenu(const QList<TrayMenuEntry>& entries) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    for (const TrayMenuEntry& entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.label);
        action->setObjectName(entry.key);
        const QString key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT menuItemClicked(key); });
    }
    // The menu replaced may be the one whose entry is being clicked ("Minimize to Tray" rebuilds the menu):
    // it still handles the click after this returns, so it goes once the event loop is back.
    if (m_menu) {
        m_menu.release()->deleteLater();
    }
    m_menu = std::move(menu);
}

void QtTrayIcon::popUpMenu() {
    if (m_menu) {
        m_menu->popup(QCursor::pos());
    }
}

void QtTrayIcon::showMessage(const QString& title, const QString& message) {
    if (m_icon->isVisible()) {
        m_icon->showMessage(title, message, QSystemTrayIcon::Warning);
    }
}
