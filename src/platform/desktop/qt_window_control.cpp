/*
 * Steers a top-level window that is looked up afresh on each call, so it may appear late or be
 * replaced. Without a window most operations do nothing, but ensureInitialized throws. That method
 * also installs the event filter through which closing can be held back and reported as a signal
 * instead.
 */
#include "platform/desktop/qt_window_control.h"

#include <QCloseEvent>
#include <QScreen>

#include <stdexcept>

QSize sizeWithinScreen(const QWidget& window, QSize size) {
    const QScreen* screen = window.screen();
    if (!screen) {
        return size;
    }
    // Known once the window manager has framed the window; before that the frame counts as nothing.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // With 1040 free pixels of height and a 30 pixel frame, the content gets at most 1010; smaller
    // sizes pass unchanged.
    return size.boundedTo(screen->availableGeometry().size() - frame);
}

QtWindowControl::QtWindowControl(std::function<QWidget*()> findWindow, QObject* parent)
    : WindowControl(parent), m_findWindow(std::move(findWindow)) {}

QWidget* QtWindowControl::window() const {
    QWidget* widget = m_findWindow ? m_findWindow() : nullptr;
    return widget ? widget->window() : nullptr;
}

void QtWindowControl::ensureInitialized() {
    QWidget* top = window();
    if (!top) {
        throw std::runtime_error("no main window to control");
    }
    // Moves the filter only when the window has changed, so repeated calls are harmless. The
    // guarded pointer turns null when the old window is destroyed, which makes the inner check
    // enough.
    if (m_filtered != top) {
        if (m_filtered) {
            m_filtered->removeEventFilter(this);
        }
        top->installEventFilter(this);
        m_filtered = top;
    }
}

void QtWindowControl::setPreventClose(bool prevent) {
    // Comes first because the flag works only through the filter; if this throws, the flag keeps
    // its old value.
    ensureInitialized();
    m_preventClose = prevent;
}

bool QtWindowControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filtered && event->type() == QEvent::Close && m_preventClose) {
        // Ignoring the event tells Qt the close was refused, and returning true keeps it from the
        // window's own handler.
        event->ignore();
        Q_EMIT closeRequested();
        return true;
    }
    return WindowControl::eventFilter(watched, event);
}

void QtWindowControl::show() {
    if (QWidget* top = window()) {
        if (top->isMinimized()) {
            top->showNormal();
        } else {
            top->show();
        }
    }
}

void QtWindowControl::hide() {
    if (QWidget* top = window()) {
        top->hide();
    }
}

void QtWindowControl::focus() {
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
}

void QtWindowControl::minimize() {
    if (QWidget* top = window()) {
        top->showMinimized();
    }
}

void QtWindowControl::setSize(QSize size) {
    if (QWidget* top = window()) {
        top->resize(sizeWithinScreen(*top, size));
    }
}

void QtWindowControl::setFlag(Qt::WindowType flag, bool on) {
    QWidget* top = window();
    // An unchanged flag returns early, sparing the window a needless hide and show.
    if (!top || top->windowFlags().testFlag(flag) == on) {
        return;
    }
    // Must be read before the flag changes, so that a window hidden on purpose stays hidden.
    const bool visible = top->isVisible();
    top->setWindowFlag(flag, on);
    // Changing a flag re-creates the native window hidden.
    if (visible) {
        top->show();
    }
}

void QtWindowControl::setAlwaysOnTop(bool onTop) {
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void QtWindowControl::setSkipTaskbar(bool skip) {
    setFlag(Qt::Tool, skip);
}

void QtWindowControl::setTitleBarNormal() {
    setFlag(Qt::FramelessWindowHint, false);
}
