/*
 * Moves one engine view between the main window and the overlay panel and keeps the rest of the
 * host in step with it. After registerMainHostWindow has supplied window, view and messenger,
 * applicationDidFinishLaunching checks permissions and starts focus tracking and, on X11, the
 * CapsLock gesture. A tap then goes through toggleOverlay to showOverlay, which has
 * ensureOverlayPanelExists move the view into the panel; showNormalWindow moves it back. Which
 * window holds the view is read from contentView. Callbacks from the trackers and the key monitor
 * reach the windows through zero-length timers, in a later turn of the event loop.
 */
#include "host/general/app_delegate.h"

#include "host/accessibility/accessibility_notifications_delegate.h"
#include "host/accessibility/accessibility_notifications_manager.h"
#include "host/accessibility/observers/accessibility_observers_manager.h"
#include "host/accessibility/screen_context_capture.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/host_log.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/overlay_panel_window.h"
#include "host/general/permissions_service.h"
#include "host/general/screen_manager.h"
#include "host/general/single_instance.h"
#include "host/general/voice_control.h"
#include "host/general/window_placement.h"

#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

constexpr std::chrono::milliseconds kPermissionRequestDelay{1000};

bool isX11Session() {
    // xcb is the name of Qt's X11 platform; when Qt runs on Wayland this is false and CapsLock is
    // left alone.
    return QGuiApplication::platformName() == u"xcb";
}

// Keeps a visible main window at the right edge of the screen of the window the user works in.
class MainWindowPlacement final : public AccessibilityNotificationsDelegate {
public:
    explicit MainWindowPlacement(AppDelegate& delegate) : m_delegate(&delegate) {}

    void windowActivated(const AxElement&, QScreen* screen) override { place(screen); }
    void windowRestored(const AxElement&, QScreen* screen) override { place(screen); }
    void windowMinimized(const TrackedWindow&) override {}
    void windowClosed(const TrackedWindow&) override {}
    void windowTitleChanged(const TrackedWindow&) override {}
    void focusedElementChanged(qint32, AppObservation) override {}

private:
    void place(QScreen* screen) {
        // This object is held by shared pointer and may outlive the delegate, hence the weak
        // pointer. A hidden main window, as while the panel holds the view, is not moved.
        MainHostWindow* window = m_delegate ? m_delegate->mainHostWindow() : nullptr;
        if (window && window->isVisible()) {
            moveToPosition(window, screen, WindowPosition::rightEdge);
        }
    }

    QPointer<AppDelegate> m_delegate;
};

}  // namespace

// Starts nothing and owns none of the five services passed in, which must outlive it.
// MainWindowPlacement gets the delegate while that is still being built, which works because it
// just stores the pointer.
AppDelegate::AppDelegate(Clock& clock, X11Workspace& workspace, FocusTracker& focusTracker,
                         CapsLockMonitor& capsLock, PermissionsService& permissions, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_workspace(workspace),
      m_focusTracker(focusTracker),
      m_capsLock(capsLock),
      m_permissions(permissions),
      m_screenManager(std::make_unique<ScreenManager>()),
      m_capture(std::make_unique<ScreenContextCapture>(workspace, focusTracker, clock)),
      m_mainWindowPlacement(std::make_shared<MainWindowPlacement>(*this)) {}

AppDelegate::~AppDelegate() {
    // The engine's view outlives both windows; hand it back before the panel goes.
    if (m_overlayPanel) {
        m_overlayPanel->setContentView(nullptr);
    }
}

void AppDelegate::registerMainHostWindow(MainHostWindow& window, BinaryMessenger& messenger) {
    HostLog::line(QStringLiteral("🔗 [AppDelegate] Registering MainHostWindow directly"));
    m_mainHostWindow = &window;
    window.setAppDelegate(this);
    m_messenger = &messenger;
    // Without a view the permissions channel stays unbound and m_engineView null; showNormalWindow
    // asks the window for its view again.
    if (!window.contentView()) {
        HostLog::line(QStringLiteral("❌ ERROR: Could not get EngineView"));
        return;
    }
    m_engineView = window.contentView();
    HostLog::line(QStringLiteral("✅ [AppDelegate] Stored EngineView reference"));
    m_permissions.setup(messenger);
    HostLog::line(
        QStringLiteral("✅ [AppDelegate] MainHostWindow and PermissionsService registered successfully"));
}

void AppDelegate::followLaterStarts(SingleInstance& instance, LinkChannel& links) {
    // links is captured by reference, so it must live as long as the connection, which ends with
    // the delegate or the instance.
    connect(&instance, &SingleInstance::linkReceived, this,
            [&links](const QString& link) { links.deliver(link); });
    connect(&instance, &SingleInstance::laterStartHandedOver, this, &AppDelegate::showNormalWindow);
}

void AppDelegate::applicationDidFinishLaunching() {
    HostLog::line(QStringLiteral("🚀 [AppDelegate] applicationDidFinishLaunching started"));
    HostLog::line(QStringLiteral("📦 Bundle ID: ") + QString::fromLatin1(X11Workspace::kOwnBundleId));
    HostLog::line(QStringLiteral("📂 Bundle Path: ") + QCoreApplication::applicationDirPath());
    checkAndRequestPermissions();
    // Runs once control is back in the event loop; with this as context it is dropped if the
    // delegate goes first.
    QTimer::singleShot(0, this, [this] {
        startFocusTracking();
        if (isX11Session()) {
            startCapsLockMonitor();
        } else {
            HostLog::line(QStringLiteral(
                "⚠️ Skipping CapsLock Monitor - not an X11 session; the panel is an ordinary window"));
        }
        HostLog::line(QStringLiteral("🎤 [AppDelegate] Forcing VoiceManager initialization"));
    });
    HostLog::line(QStringLiteral(
        "✅ App launched - focus tracking enabled; AX observers will be enabled when entering overlay mode"));
}

void AppDelegate::checkAndRequestPermissions() {
    HostLog::line(QStringLiteral("🔐 [AppDelegate] Checking and requesting permissions..."));
    const QVariantMap status = m_permissions.checkAllPermissions();
    bool allGranted = true;
    // One false value is enough to ask: true, false, true gives false. An empty map counts as all
    // granted.
    for (const QVariant& granted : status) {
        allGranted = allGranted && granted.toBool();
    }
    if (allGranted) {
        HostLog::line(QStringLiteral("✅ [AppDelegate] All permissions already granted"));
        return;
    }
    m_permissionRequest = m_clock.schedule(kPermissionRequestDelay, [self = QPointer<AppDelegate>(this)] {
        if (!self) {
            return;
        }
        self->m_permissions.requestAllPermissions([self](bool granted) {
            if (!self) {
                return;
            }
            if (!granted) {
                HostLog::line(
                    QStringLiteral("⚠️ [AppDelegate] Some permissions missing - limited functionality"));
                return;
            }
            HostLog::line(
                QStringLiteral("✅ [AppDelegate] All permissions granted - can start CapsLock monitor"));
            // The monitor may have been running since launch, in which case start returns early;
            // if grabbing the key failed then, this is the second try.
            QTimer::singleShot(0, self, [self] {
                if (self && isX11Session()) {
                    self->startCapsLockMonitor();
                }
            });
        });
    });
}

void AppDelegate::startFocusTracking() {
    const QPointer<AppDelegate> self(this);
    // Shared by the four callbacks below. Each change queues a move of its own, and
    // moveVisiblePanel decides at that time whether there is a visible panel.
    const auto moveLater = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self) {
                self->moveVisiblePanel();
            }
        });
    };
    m_screenManager->setOnScreenChange([moveLater](const QList<QScreen*>& screens) {
        HostLog::line(QStringLiteral("📱 Screens changed: %1 displays detected").arg(screens.size()));
        moveLater();
    });
    m_focusTracker.setOnAppFocusChange([moveLater](const RunningApplication& application) {
        HostLog::debug(QStringLiteral("🎯 App focus changed to: ") +
                       (application.name.isEmpty() ? QStringLiteral("Unknown") : application.name));
        moveLater();
    });
    m_focusTracker.setOnWindowFocusChange([moveLater](const AxElement&) { moveLater(); });
    m_focusTracker.setOnSpaceChange([moveLater] {
        HostLog::line(QStringLiteral("🚀 Space changed"));
        moveLater();
    });
    // Started after the callbacks are in place, so that no change reported at the start is lost.
    m_screenManager->startMonitoring();
    m_focusTracker.startTracking();
    m_focusTracker.startTrackingSpaceChanges();
}

void AppDelegate::startCapsLockMonitor() {
    const QPointer<AppDelegate> self(this);
    // CapsLockMonitor calls these from inside its event reading and its timers; the zero timer
    // lets that code finish before windows open or dictation starts.
    m_capsLock.setOnTap([self] {
        QTimer::singleShot(0, self, [self] {
            if (self) {
                self->toggleOverlay();
            }
        });
    });
    m_capsLock.setOnHoldStart([self] {
        QTimer::singleShot(0, self, [self] {
            if (!self) {
                return;
            }
            // Looked up when the timer runs, so setVoiceManager may be called after this method.
            if (self->m_voiceManager) {
                self->m_voiceManager->startListeningNatively();
            }
        });
    });
    m_capsLock.setOnHoldEnd([self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_voiceManager) {
                self->m_voiceManager->stopListeningNatively();
            }
        });
    });
    m_capsLock.start();
}

QScreen* AppDelegate::screenForOverlay() {
    // Tries the focused application's screen, then the primary one, then the first in the list.
    // Null means there is no screen at all, and showOverlay gives up.
    if (QScreen* screen = m_focusTracker.screenOfFocusedApp()) {
        return screen;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.constFirst();
}

bool AppDelegate::ensureOverlayPanelExists() {
    if (!m_mainHostWindow) {
        HostLog::line(QStringLiteral("❌ ERROR: MainHostWindow reference is nil"));
        return false;
    }
    if (!m_engineView) {
        HostLog::line(QStringLiteral("❌ ERROR: Could not get EngineView from MainHostWindow"));
        return false;
    }
    // The panel is created once and reused. Its callback may use this, because the delegate owns
    // the panel.
    if (!m_overlayPanel) {
        HostLog::line(QStringLiteral("🔄 Creating OverlayPanelWindow for first time..."));
        m_overlayPanel =
            std::make_unique<OverlayPanelWindow>([this] { return m_focusTracker.screenOfFocusedApp(); });
    }
    // While the panel already has the view, a repeated show skips the move and leaves the main
    // window and the voice setup alone.
    if (m_overlayPanel->contentView() == m_engineView) {
        return true;
    }
    // Every show after a return to the main window moves the view in again.
    m_overlayPanel->setContentView(m_engineView);
    m_mainHostWindow->hide();
    HostLog::line(QStringLiteral("✅ OverlayPanelWindow created and EngineView moved to panel"));
    HostLog::line(QStringLiteral("✅ Original MainHostWindow hidden - panel ready for overlay mode"));
    HostLog::line(QStringLiteral("🔄 [AppDelegate] Re-initializing VoiceManager after reparenting"));
    if (m_voiceManager && m_messenger) {
        // The voice channel is set up again after each move into the panel, if both a voice
        // manager and a messenger are known.
        m_voiceManager->setup(*m_messenger);
    }
    return true;
}

void AppDelegate::showOverlay(bool takeFocus) {
    // The view has to be in the panel before the panel is shown, so this comes first; it fails
    // until a main window with a view is registered.
    if (!ensureOverlayPanelExists()) {
        HostLog::line(QStringLiteral("❌ ERROR: Failed to create overlay panel"));
        return;
    }
    enableOverlayObservers();
    QScreen* screen = screenForOverlay();
    if (!screen) {
        HostLog::line(QStringLiteral("⚠️ [AppDelegate] No screen to show the overlay panel on"));
        return;
    }
    m_overlayPanel->showOverlayOnScreen(screen, takeFocus);
    reportOverlayMode(true);
    HostLog::line(QStringLiteral("✅ Showing overlay panel successfully"));
}

void AppDelegate::hideOverlay() {
    if (!m_overlayPanel) {
        HostLog::line(QStringLiteral("❌ ERROR: OverlayPanel reference is nil when trying to hide overlay"));
        return;
    }
    // Does not move the view back; that is left to showNormalWindow. The next show therefore finds
    // the view in the panel and takes the short way through ensureOverlayPanelExists.
    disableOverlayObservers();
    m_overlayPanel->hideOverlayWithAnimation();
    reportOverlayMode(false);
    HostLog::line(QStringLiteral("✅ Hiding overlay panel successfully"));
}

void AppDelegate::showNormalWindow() {
    HostLog::line(QStringLiteral("🔄 [showNormalWindow] Starting..."));
    // Also reached without an overlay, for example by a later start of the program; the call then
    // just logs that the observers are off.
    disableOverlayObservers();
    if (m_overlayPanel && m_engineView && m_overlayPanel->contentView() == m_engineView) {
        HostLog::line(
            QStringLiteral("🔄 [showNormalWindow] Moving EngineView from overlay panel back to main window"));
        // Hidden at once rather than with the animation, since the view is about to leave the
        // panel.
        m_overlayPanel->hideImmediately();
        if (m_mainHostWindow) {
            m_mainHostWindow->setContentView(m_engineView);
        }
        HostLog::line(QStringLiteral("✅ Moved EngineView back to MainHostWindow"));
    }
    m_activationPolicy = ActivationPolicy::regular;
    if (!m_mainHostWindow) {
        HostLog::line(QStringLiteral("❌ [showNormalWindow] mainHostWindow is nil!"));
        return;
    }
    // Makes up for a registration at which the window had no view yet.
    if (!m_engineView) {
        m_engineView = m_mainHostWindow->contentView();
    }
    if (!m_engineView) {
        HostLog::line(
            QStringLiteral("❌ [showNormalWindow] CRITICAL: No EngineView available (stored or on window)!"));
        return;
    }
    // Covers a view that sits in neither the panel nor the main window; after the move above the
    // two are already equal and this is skipped.
    if (m_mainHostWindow->contentView() != m_engineView) {
        HostLog::line(QStringLiteral(
            "⚠️ [showNormalWindow] contentViewController was wrong/nil - fixing assignment"));
        m_mainHostWindow->setContentView(m_engineView);
    }
    m_mainHostWindow->restoreNormalAppearance();
    m_mainHostWindow->show();
    m_mainHostWindow->raise();
    requestWindowActivation(m_mainHostWindow);
    keepWidgetActivation(m_mainHostWindow);
    HostLog::line(QStringLiteral("   Note: contentView IS EngineView (Standard)"));
    reportOverlayMode(false);
    HostLog::line(QStringLiteral("✅ [showNormalWindow] Completed"));
}

void AppDelegate::minimizeToTray() {
    // Leaves the panel and its observers as they are, so CapsLock can still bring up the overlay.
    if (m_mainHostWindow) {
        m_mainHostWindow->hide();
    }
    m_activationPolicy = ActivationPolicy::accessory;
}

void AppDelegate::windowShouldClose() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        minimizeToTray();
    } else if (m_mainHostWindow) {
        // Without a tray a hidden window could not be found again.
        m_mainHostWindow->showMinimized();
    }
}

void AppDelegate::toggleOverlay() {
    if (m_overlayPanel && m_overlayPanel->isVisible()) {
        hideOverlay();
    } else {
        showOverlay();
    }
}

void AppDelegate::enableOverlayObservers() {
    if (m_areObserversEnabled) {
        HostLog::line(QStringLiteral("⚠️ Observers already enabled, skipping"));
        return;
    }
    HostLog::line(QStringLiteral("🚀 Enabling overlay observers..."));
    // The connection is stored because disableOverlayObservers needs it to undo exactly this one.
    m_spaceObserver =
        connect(&m_workspace, &X11Workspace::activeSpaceChanged, this, &AppDelegate::spaceDidChange);
    HostLog::line(QStringLiteral("✅ NSWorkspace space change notifications registered"));
    if (m_permissions.checkAllPermissions().value(QStringLiteral("accessibility")).toBool()) {
        HostLog::line(QStringLiteral("✅ Starting Accessibility Observers"));
        AccessibilityObserversManager::shared().setDelegate(AccessibilityNotificationsManager::shared());
        AccessibilityObserversManager::shared().start();
        HostLog::line(QStringLiteral("✅ Accessibility notification handlers configured"));
        AccessibilityNotificationsManager::shared()->addDelegate(m_mainWindowPlacement);
    } else {
        HostLog::line(QStringLiteral("⚠️ Accessibility not trusted - observers not started"));
    }
    // Set even without the accessibility permission, since the space signal is connected in both
    // cases. A permission granted later takes effect after the observers have been disabled and
    // enabled again.
    m_areObserversEnabled = true;
    HostLog::line(QStringLiteral("✅ All overlay observers enabled"));
}

void AppDelegate::disableOverlayObservers() {
    if (!m_areObserversEnabled) {
        HostLog::line(QStringLiteral("⚠️ Observers already disabled, skipping"));
        return;
    }
    HostLog::line(QStringLiteral("🛑 Disabling overlay observers..."));
    disconnect(m_spaceObserver);
    // Both calls run even if enableOverlayObservers skipped their counterparts for lack of the
    // permission.
    AccessibilityObserversManager::shared().stop();
    AccessibilityNotificationsManager::shared()->removeDelegate(m_mainWindowPlacement);
    m_areObserversEnabled = false;
    HostLog::line(QStringLiteral("✅ All overlay observers disabled"));
}

void AppDelegate::spaceDidChange() {
    HostLog::line(QStringLiteral("🚀 Space changed - moving overlay panel to active space"));
    QTimer::singleShot(0, this, [this] {
        // Visibility is checked when the timer runs, as the panel may have been hidden since the
        // signal.
        if (m_overlayPanel && m_overlayPanel->isVisible()) {
            m_overlayPanel->raise();
            m_overlayPanel->moveToScreen();
            HostLog::line(QStringLiteral("✅ Panel moved to new space and focused app screen"));
        } else {
            HostLog::line(QStringLiteral("⚠️ Panel not visible, skipping space change handling"));
        }
    });
}

void AppDelegate::moveVisiblePanel() {
    // A hidden panel needs no move, because showOverlay chooses the screen anew each time.
    if (m_overlayPanel && m_overlayPanel->isVisible()) {
        m_overlayPanel->moveToScreen();
    }
}

void AppDelegate::applicationWillTerminate() {
    // Disconnecting a connection that was never made or is already gone does nothing, so this also
    // works when no overlay was shown.
    disconnect(m_spaceObserver);
    HostLog::line(QStringLiteral("✅ Workspace notifications cleaned up"));
}

std::optional<QVariantMap> AppDelegate::captureAppContext() {
    return m_capture->captureAppContext();
}

void AppDelegate::reportOverlayMode(bool isOverlay) {
    MethodChannel* channel = m_mainHostWindow ? m_mainHostWindow->methodChannel() : nullptr;
    if (!channel) {
        return;
    }
    const QVariantMap arguments{{QStringLiteral("isOverlay"), isOverlay}};
    // The coroutine can still be running after this method has returned. It therefore has no
    // captures, which would die with the temporary lambda, and takes channel and arguments by
    // value, so that they live in the coroutine's own frame.
    [](MethodChannel reportChannel, QVariant reportArguments) -> QCoro::Task<> {
        try {
            co_await reportChannel.invokeMethod(QStringLiteral("onOverlayModeChanged"), reportArguments);
        } catch (...) {
            // The App's answer is not awaited; a failure changes nothing here.
        }
    }(*channel, arguments);
}
