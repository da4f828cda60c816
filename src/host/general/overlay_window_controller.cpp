/*
 * Closes an overlay window when it loses activation and removes the two event monitors that go
 * with it. It watches the window through an event filter: deactivation hides the window and drops
 * the monitors, while a close event drops the monitors alone.
 */
#include "host/general/overlay_window_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

OverlayWindowController::OverlayWindowController(QWidget* overlayWindow, QObject* eventMonitor,
                                                 QObject* localEventMonitor, QObject* parent)
    : QObject(parent),
      m_overlayWindow(overlayWindow),
      m_eventMonitor(eventMonitor),
      m_localEventMonitor(localEventMonitor) {
    if (overlayWindow) {
        overlayWindow->installEventFilter(this);
    }
}

bool OverlayWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_overlayWindow) {
        if (event->type() == QEvent::Close) {
            removeEventMonitors();
        } else if (event->type() == QEvent::WindowDeactivate) {
            closeOverlay();
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayWindowController::closeOverlay() {
    if (!m_overlayWindow) {
        return;
    }
    QWidget* window = m_overlayWindow;
    // The filter and the pointer go before hide(), because hiding an active window deactivates it
    // and would lead back into closeOverlay.
    window->removeEventFilter(this);
    m_overlayWindow = nullptr;
    window->hide();
    removeEventMonitors();
}

void OverlayWindowController::removeEventMonitors() {
    for (QPointer<QObject>* monitor : {&m_eventMonitor, &m_localEventMonitor}) {
        if (QObject* installed = monitor->data()) {
            QCoreApplication::instance()->removeEventFilter(installed);
            *monitor = nullptr;
            // Deleted later, since this can run while events are being delivered; the cleared
            // pointer makes a second call do nothing.
            installed->deleteLater();
        }
    }
}
