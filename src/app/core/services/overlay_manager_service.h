#pragma once

#include "core/models/app_mode.h"

#include "platform/desktop/hot_key_sequence.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class BinaryMessenger;
class Clock;
class GlobalHotKeys;
class MethodChannel;
class NativeVoiceService;
class TrayIcon;
class WindowControl;

namespace OverlayChannel {
constexpr char kName[] = "com.halvorix.overlay";
}  // namespace OverlayChannel

/// The three system-wide hot keys, as "Super+Shift+B" texts.
struct OverlayHotKeys {
    QString overlay = QStringLiteral("Super+Shift+B");
    QString voice = QStringLiteral("Super+Shift+V");
    QString whisperFlow = QStringLiteral("Super+Shift+W");
};

/// Keeps the App's window mode and drives the host's overlay panel, the main window, the tray icon
/// and the global hot keys; follows the host's overlay reports and the dictation statuses.
class OverlayManagerService : public QObject {
    Q_OBJECT

public:
    struct Parts {
        BinaryMessenger* messenger = nullptr;
        WindowControl* window = nullptr;
        TrayIcon* tray = nullptr;
        GlobalHotKeys* hotKeys = nullptr;
        NativeVoiceService* voice = nullptr;
        Clock* clock = nullptr;
        OverlayHotKeys keys;
        QString trayIconPath;
    };

    /// The process-wide manager over the App's messenger, the Qt window and tray and the X11 hot keys.
    static OverlayManagerService& instance();

    explicit OverlayManagerService(Parts parts, QObject* parent = nullptr);
    ~OverlayManagerService() override;

    AppMode currentMode() const { return m_modeNotifier->value(); }
    AppModeNotifier* modeNotifier() const { return m_modeNotifier; }

    /// Sets up the window, tray, hot keys and listeners once; throws when the window or tray menu fails.
    QCoro::Task<> initialize();
    QCoro::Task<> toggleOverlay(AppMode mode);
    /// Shows the panel; with `takeFocus` false the application in front keeps the keyboard.
    QCoro::Task<> showOverlay(bool takeFocus = true);
    QCoro::Task<> hideOverlay();
    /// Throws when the host's "minimizeToTray" fails; the mode stays then.
    QCoro::Task<> minimizeToTray();
    QCoro::Task<> showNormalWindow();
    QCoro::Task<> quitApplication();
    void dispose();

private:
    void setMode(AppMode mode);
    QCoro::Task<> hideOverlayWindowOnly();
    /// Calls `method` on the host; a host error or a missing handler is logged after `failure` and
    /// answered false.
    QCoro::Task<bool> callHost(const char* method, const char* failure, QVariant arguments = {});
    void configureNormalWindow();
    void showTrayMenu();
    void setupMethodChannelListener();
    void setupVoiceStatusListener();
    void handleLoadingState(bool loading);
    void handleVoiceStatus(const QString& status);
    void handleMenuItem(const QString& key);
    void handleCloseRequest();
    void registerHotKeys();
    void triggerWhisperFlow();

    Parts m_parts;
    std::unique_ptr<MethodChannel> m_channel;
    QPointer<AppModeNotifier> m_modeNotifier;
    bool m_initialized = false;
    bool m_disposed = false;
    QList<QMetaObject::Connection> m_connections;
};
