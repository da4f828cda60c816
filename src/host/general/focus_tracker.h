#pragma once

#include "platform/desktop/ax_element.h"
#include "platform/desktop/running_application.h"

#include <QObject>

#include <functional>
#include <optional>

class QScreen;
class X11Workspace;

/// Follows the application the user works in and remembers the last one other than this program, so
/// the overlay, which makes this program active, can still act on the application the user came from.
class FocusTracker : public QObject {
    Q_OBJECT

public:
    explicit FocusTracker(X11Workspace& workspace, QObject* parent = nullptr);
    ~FocusTracker() override;

    /// The process-wide tracker over the shared workspace, created on first use.
    static FocusTracker& shared();

    /// Follows application activations; a second start only logs a warning.
    void startTracking();
    /// Follows changes of the current desktop; a second start only logs a warning.
    void startTrackingSpaceChanges();
    /// Stops both kinds of tracking; the remembered applications and windows stay.
    void stopTracking();
    /// The main window of the frontmost (else the last focused) application; the last one found when it
    /// has none.
    std::optional<AxElement> focusedMainWindow();
    /// The screen of the focused main window, else the screen under the pointer.
    QScreen* screenOfFocusedApp();

    const std::optional<RunningApplication>& currentFocusedApp() const { return m_currentFocusedApp; }
    const std::optional<AxElement>& currentMainWindow() const { return m_currentMainWindow; }
    const std::optional<RunningApplication>& lastNonOverlayApp() const { return m_lastNonOverlayApp; }
    const std::optional<AxElement>& lastNonOverlayWindow() const { return m_lastNonOverlayWindow; }

    /// Called after every activation, after onWindowFocusChange.
    void setOnAppFocusChange(std::function<void(const RunningApplication&)> callback) {
        m_onAppFocusChange = std::move(callback);
    }
    /// Called after an activation whose application has a main window.
    void setOnWindowFocusChange(std::function<void(const AxElement&)> callback) {
        m_onWindowFocusChange = std::move(callback);
    }
    /// Called after every change of the current desktop.
    void setOnSpaceChange(std::function<void()> callback) { m_onSpaceChange = std::move(callback); }

private:
    void handleActivation(const RunningApplication& application);
    void handleSpaceChange();

    X11Workspace& m_workspace;
    QMetaObject::Connection m_focusObserver;
    QMetaObject::Connection m_spaceObserver;
    std::optional<RunningApplication> m_currentFocusedApp;
    std::optional<AxElement> m_currentMainWindow;
    std::optional<RunningApplication> m_lastNonOverlayApp;
    std::optional<AxElement> m_lastNonOverlayWindow;
    std::function<void(const RunningApplication&)> m_onAppFocusChange;
    std::function<void(const AxElement&)> m_onWindowFocusChange;
    std::function<void()> m_onSpaceChange;
};
