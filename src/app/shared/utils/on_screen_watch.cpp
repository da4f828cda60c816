#include "shared/utils/on_screen_watch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

OnScreenWatch::OnScreenWatch(QWidget* widget, std::function<void(bool onScreen)> onChange)
    : QObject(widget), m_widget(widget), m_onChange(std::move(onChange)) {
    m_widget->installEventFilter(this);
    followWindow();
}

void OnScreenWatch::followWindow() {
    QWidget* window = m_widget->window();
    if (window != m_window) {
        // The widget itself keeps its filter when it stops being its own window.
        if (m_window && m_window != m_widget) {
            m_window->removeEventFilter(this);
        }
        m_window = window;
        if (window != m_widget) {
            window->installEventFilter(this);
        }
    }
    QWindow* handle = window->windowHandle();
    if (handle != m_windowHandle) {
        if (m_windowHandle) {
            m_windowHandle->removeEventFilter(this);
        }
        m_windowHandle = handle;
        if (handle) {
            handle->installEventFilter(this);
        }
    }
}

bool OnScreenWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // A window being shown counts as exposed until the window system says otherwise.
            if (watched == m_window) {
                m_awaitingExpose = true;
            }
            followWindow();
            recheck();
            break;
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::WindowStateChange:
            // The window and its handle may have changed; the handle exists only once the window is made.
            followWindow();
            recheck();
            break;
        case QEvent::Expose:
            if (watched == m_windowHandle) {
                m_awaitingExpose = false;
                recheck();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void OnScreenWatch::recheck() {
    const bool exposed = m_windowHandle && (m_windowHandle->isExposed() || m_awaitingExpose);
    // The widget's own flag may still say visible while a hidden ancestor hides it with the rest.
    const bool onScreen = m_window && m_window->isVisible() && m_widget->isVisibleTo(m_window) &&
                          !m_window->isMinimized() && exposed;
    if (onScreen != m_onScreen) {
        m_onScreen = onScreen;
        m_onChange(onScreen);
    }
}
