/*
 * Puts the tray interface on Qt's own tray icon and a replaceable menu, passing clicks on through
 * the base class's signals.
 */
#pragma once

#include "platform/desktop/tray_icon.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

/// The tray icon over QSystemTrayIcon.
class QtTrayIcon final : public TrayIcon {
    Q_OBJECT

public:
    explicit QtTrayIcon(QObject* parent = nullptr);
    ~QtTrayIcon() override;

    bool isAvailable() const override;
    void setIcon(const QString& path) override;
    void setMenu(const QList<TrayMenuEntry>& entries) override;
    void popUpMenu() override;
    void showMessage(const QString& title, const QString& message) override;

private:
    QSystemTrayIcon* m_icon = nullptr;
    // Owned here, having no parent widget; null until the first setMenu call.
    std::unique_ptr<QMenu> m_menu;
};
