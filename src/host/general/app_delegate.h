#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "engine/engine_view.h"
#include "host/general/main_host_window.h"

#include <memory>
#include <optional>

class AccessibilityNotificationsDelegate;
class BinaryMessenger;
class CapsLockMonitor;
class Clock;
class FocusTracker;
class LinkChannel;
class OverlayPanelWindow;
class PermissionsService;
class QScreen;
class ScheduledCall;
class ScreenContextCapture;
class ScreenManager;
class SingleInstance;
class VoiceControl;
class X11Workspace;

/// Owns the host's windows and moves the engine's view between them: the normal main window, and the
/// overlay panel that slides in beside the application the user works in. It starts the trackers, the
/// CapsLock gesture and the permission checks at launch.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    /// Regular: the main window is shown in the taskbar; accessory: it is hidden and only the panel
    /// and the App's tray reach the user.
    enum class ActivationPolicy { regular, accessory };

    AppDelegate(Clock& clock, X11Workspace& workspace, FocusTracker& focusTracker, CapsLockMonitor& capsLock,
                PermissionsService& permissions, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Takes the main window and the view it shows; binds the permissions channel on `messenger`.
    void registerMainHostWindow(MainHostWindow& window, BinaryMessenger& messenger);
    /// Hands the links of every later start of the program to the App and brings the main window
    /// forward, also when the later start brought no link.
    void followLaterStarts(SingleInstance& instance, LinkChannel& links);
    /// Dictation for the CapsLock hold; without one the hold only logs.
    void setVoiceManager(VoiceControl* voiceManager) { m_voiceManager = voiceManager; }

    void applicationDidFinishLaunching();
    void checkAndRequestPermissions();
    void startFocusTracking();
    void startCapsLockMonitor();

    /// Shows the panel on the focused application's screen; with `takeFocus` false that application keeps
    /// the keyboard.
    void showOverlay(bool takeFocus = true);
    void hideOverlay();
    void showNormalWindow();
    void minimizeToTray();
    void toggleOverlay();
    bool ensureOverlayPanelExists();
    void enableOverlayObservers();
    void disableOverlayObservers();
    /// Moves a visible panel to the focused application's screen.
    void moveVisiblePanel();
    /// The close button of the main window: to the tray when there is one, else minimised.
    void windowShouldClose();
    void applicationWillTerminate();

    /// The capture the overlay channel answers captureAppContext with.
    std::optional<QVariantMap> captureAppContext();

    MainHostWindow* mainHostWindow() const { return m_mainHostWindow; }
    OverlayPanelWindow* overlayPanel() const { return m_overlayPanel.get(); }
    ScreenManager& screenManager() { return *m_screenManager; }
    ActivationPolicy activationPolicy() const { return m_activationPolicy; }
    bool areObserversEnabled() const { return m_areObserversEnabled; }

private:
    void reportOverlayMode(bool isOverlay);
    void spaceDidChange();
    QScreen* screenForOverlay();

    Clock& m_clock;
    X11Workspace& m_workspace;
    FocusTracker& m_focusTracker;
    CapsLockMonitor& m_capsLock;
    PermissionsService& m_permissions;
    QPointer<MainHostWindow> m_mainHostWindow;
    QPointer<EngineView> m_engineView;
    BinaryMessenger* m_messenger = nullptr;
    std::unique_ptr<OverlayPanelWindow> m_overlayPanel;
    std::unique_ptr<ScreenManager> m_screenManager;
    std::unique_ptr<ScreenContextCapture> m_capture;
    std::unique_ptr<ScheduledCall> m_permissionRequest;
    VoiceControl* m_voiceManager = nullptr;
    QMetaObject::Connection m_spaceObserver;
    ActivationPolicy m_activationPolicy = ActivationPolicy::regular;
    /// Registered with the accessibility notifications while the overlay observers are enabled.
    std::shared_ptr<AccessibilityNotificationsDelegate> m_mainWindowPlacement;
    bool m_areObserversEnabled = false;
};
