#pragma once

#include <QList>
#include <QObject>
#include <QString>

/// One line of the tray menu: an entry with its key and label, or a separator.
struct TrayMenuEntry {
    QString key;
    QString label;
    bool separator = false;

    bool operator==(const TrayMenuEntry&) const = default;
};

/// The icon in the system tray with its context menu.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TrayIcon() override;

    /// False when the desktop has no system tray to hold the icon.
    virtual bool isAvailable() const = 0;
    /// Shows the image at `path`; throws std::runtime_error when it cannot be read.
    virtual void setIcon(const QString& path) = 0;
    /// Replaces the context menu.
    virtual void setMenu(const QList<TrayMenuEntry>& entries) = 0;
    /// Opens the context menu at the pointer.
    virtual void popUpMenu() = 0;
    /// Shows a passing notice by the icon that takes neither focus nor activation; nothing without a tray.
    virtual void showMessage(const QString& title, const QString& message) = 0;

Q_SIGNALS:
    void leftMouseDown();
    void rightMouseDown();
    void menuItemClicked(const QString& key);
};
