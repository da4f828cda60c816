#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// Tears an overlay window down: when the window loses activation it is hidden and dropped and the
/// event monitors removed; when it closes only the monitors are removed. The monitors are event
/// filters installed on the application.
class OverlayWindowController : public QObject {
    Q_OBJECT

public:
    /// Takes over `overlayWindow` and the two monitors (either may be null).
    OverlayWindowController(QWidget* overlayWindow, QObject* eventMonitor, QObject* localEventMonitor,
                            QObject* parent = nullptr);

    /// Hides and drops the window, then removes the monitors; nothing without a window.
    void closeOverlay();
    /// Removes each installed monitor once.
    void removeEventMonitors();

    QWidget* overlayWindow() const { return m_overlayWindow; }
    bool hasEventMonitors() const { return m_eventMonitor || m_localEventMonitor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_overlayWindow;
    QPointer<QObject> m_eventMonitor;
    QPointer<QObject> m_localEventMonitor;
};
