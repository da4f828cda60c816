/*
 * Runs the floating panel that slides in from a screen's right edge, with its drag handle and its
 * X11 activation. Showing and hiding both go through slideTo, which animates the window's
 * geometry; when a slide ends, m_hideWhenSlideEnds decides whether the panel is then hidden.
 * Activation may be asked for twice, at once and again when the window is exposed, because window
 * managers activate mapped windows. The view is borrowed from the engine and can be taken by
 * another window at any time, so contentView checks its parent before the panel touches it.
 */
#include "host/general/overlay_panel_window.h"

#include "host/general/extensions/rect_extensions.h"
#include "host/general/host_log.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPanelHandleTop = 8;
constexpr int kPanelSlideInMs = 300;
constexpr int kPanelSlideOutMs = 250;
constexpr qreal kHandleRadius = 2.5;
const QColor kHandleGrey(142, 142, 147);

// Null when Qt does not run on X11. Callers then leave out the X properties or fall back on Qt's
// own activation.
xcb_connection_t* panelX11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the X server's answer, creating the atom if it does not exist yet. A failed request
// gives XCB_ATOM_NONE. The reply is allocated by xcb with malloc, so it is released with free,
// which accepts null.
xcb_atom_t panelAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) {
        atom = reply->atom;
    }
    std::free(reply);
    return atom;
}

void setPanelAtoms(xcb_connection_t* connection, xcb_window_t window, const char* property,
                   const std::vector<const char*>& values) {
    std::vector<xcb_atom_t> atoms;
    for (const char* value : values) {
        atoms.push_back(panelAtom(connection, value));
    }
    // Replaces the whole property, so `values` has to name every atom that is to remain set.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, panelAtom(connection, property),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

QString describeBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

DragHandleView::DragHandleView(QWidget* overlayWindow, QWidget* parent)
    : QWidget(parent), m_overlayWindow(overlayWindow) {
    setObjectName(QStringLiteral("dragHandle"));
    setFixedSize(handleSize);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    HostLog::line(QStringLiteral("✅ DragHandleView initialized"));
}

void DragHandleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kHandleGrey);
    painter.drawRoundedRect(QRectF(rect()), kHandleRadius, kHandleRadius);
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor(255, 255, 255, 102), 1));
    // A one-pixel highlight along the top: y = 0.5 is the middle of the first pixel row, and for
    // the 40 px handle the line runs from x = 2.5 to 37.5, between the rounded ends.
    painter.drawLine(QPointF(kHandleRadius, 0.5), QPointF(width() - kHandleRadius, 0.5));
}

void DragHandleView::mousePressEvent(QMouseEvent* event) {
    if (!m_overlayWindow || event->button() != Qt::LeftButton) {
        return;
    }
    m_isDragging = true;
    // Kept in global coordinates, because the handle moves along with the window and local
    // positions would shift under the pointer during the drag.
    m_dragStartLocation = event->globalPosition().toPoint();
    m_windowStartOrigin = m_overlayWindow->pos();
    setCursor(Qt::ClosedHandCursor);
    HostLog::line(QStringLiteral("🖱️ DragHandleView: Started dragging from (%1, %2)")
                      .arg(m_dragStartLocation->x())
                      .arg(m_dragStartLocation->y()));
}

void DragHandleView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_isDragging || !m_dragStartLocation || !m_windowStartOrigin || !m_overlayWindow) {
        return;
    }
    // Computed from the start of the drag and not from the last move, so no error builds up. With
    // the window at (1500, 0) and the press at (1700, 10), a pointer at (1650, 40) has travelled
    // (-50, 30) and puts the window at (1450, 30).
    m_overlayWindow->move(*m_windowStartOrigin + (event->globalPosition().toPoint() - *m_dragStartLocation));
}

void DragHandleView::mouseReleaseEvent(QMouseEvent*) {
    if (m_isDragging) {
        m_isDragging = false;
        m_dragStartLocation.reset();
        m_windowStartOrigin.reset();
        HostLog::line(QStringLiteral("🖱️ DragHandleView: Stopped dragging"));
    }
    // Qt shows a widget's cursor only over the widget, so outside the handle the arrow is back.
    setCursor(Qt::OpenHandCursor);
}

OverlayPanelWindow::OverlayPanelWindow(std::function<QScreen*()> focusedScreen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_focusedScreen(std::move(focusedScreen)),
      m_slide(new QPropertyAnimation(this, "geometry", this)) {
    setObjectName(QStringLiteral("overlayPanel"));
    setWindowTitle(QStringLiteral("Quillox"));
    setMouseTracking(true);
    resize(panelWidth, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt emits finished when a slide reaches its end, not when stop() cuts it short, so a
    // slide-out that is interrupted does not hide the panel.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (m_hideWhenSlideEnds) {
            m_hideWhenSlideEnds = false;
            hide();
            HostLog::line(QStringLiteral("🎬 Panel hidden with orderOut, visible: ") +
                          describeBool(isVisible()));
        } else {
            HostLog::line(QStringLiteral("🎬 [OverlayPanelWindow] Animation complete. Final frame: ") +
                          rectText(geometry()));
        }
    });
    // The window type and states must be on the window before it is first mapped.
    if (xcb_connection_t* connection = panelX11Connection()) {
        // winId() creates the native window while it is still unmapped. Window managers read
        // _NET_WM_STATE from the property when a window is mapped; later changes would need a
        // client message to the root window.
        const auto window = static_cast<xcb_window_t>(winId());
        setPanelAtoms(connection, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
        setPanelAtoms(connection, window, "_NET_WM_STATE",
                      {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                       "_NET_WM_STATE_SKIP_PAGER"});
        // The value by which _NET_WM_DESKTOP asks for a window to be on all desktops.
        const std::uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                            panelAtom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        xcb_flush(connection);
    }
    windowHandle()->installEventFilter(this);
    HostLog::line(QStringLiteral("✅ OverlayPanelWindow initialized with Tessal pattern"));
}

OverlayPanelWindow::~OverlayPanelWindow() {
    // The engine's view belongs to the engine, not to the panel.
    if (QWidget* view = contentView()) {
        view->setParent(nullptr);
    }
}

// m_contentView may still point to a view that another window has adopted. The parent check gives
// null then, so the destructor and setContentView do not pull the view out of its new window.
QWidget* OverlayPanelWindow::contentView() const {
    return m_contentView && m_contentView->parentWidget() == this ? m_contentView.data() : nullptr;
}

void OverlayPanelWindow::setContentView(QWidget* view) {
    // Another view still in the panel is released without being deleted. Passing the same view
    // again skips this and just adds and shows it once more.
    if (QWidget* previous = contentView(); previous && previous != view) {
        layout()->removeWidget(previous);
        previous->setParent(nullptr);
    }
    m_contentView = view;
    if (!view) {
        return;
    }
    layout()->addWidget(view);
    view->show();
    // Left to the event loop, so the handle is created after the present work and lies above the
    // view. Several calls in a row are harmless, as a new handle replaces the former one.
    QTimer::singleShot(0, this, &OverlayPanelWindow::setupDragHandle);
}

void OverlayPanelWindow::setupDragHandle() {
    delete m_dragHandleView;
    m_dragHandleView = nullptr;
    if (!contentView()) {
        HostLog::line(QStringLiteral("⚠️ No content view available for drag handle"));
        return;
    }
    // A child of the panel but not part of its layout, so it floats over the view and takes no
    // room from it. placeDragHandle therefore has to position it by hand, here and after each
    // resize.
    m_dragHandleView = new DragHandleView(this, this);
    placeDragHandle();
    m_dragHandleView->show();
    m_dragHandleView->raise();
    HostLog::line(QStringLiteral("✅ Drag handle added to overlay window"));
}

void OverlayPanelWindow::placeDragHandle() {
    if (m_dragHandleView) {
        // Centred: in a 420 px panel the 40 px handle starts at x = (420 - 40) / 2 = 190.
        m_dragHandleView->move((width() - DragHandleView::handleSize.width()) / 2, kPanelHandleTop);
        m_dragHandleView->raise();
    }
}

void OverlayPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounds the two left corners; the right edge stays square against the screen edge.
    QPainterPath rounded;
    // The path is made 30 px wider than the panel, so its right corners curve outside the window.
    // At a width of 420 it reaches x = 450 and its right arcs begin at 420, where intersecting
    // with rect() cuts it off straight.
    rounded.addRoundedRect(QRectF(0, 0, width() + cornerRadius, height()), cornerRadius, cornerRadius);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()).intersected(rect()));
    placeDragHandle();
}

// Sends the activation that showOverlayOnScreen left pending, once the native window is exposed
// and thus mapped. The flag is cleared first, so later exposures do not take the focus again. The
// event itself is passed on.
bool OverlayPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && m_activateWhenExposed && windowHandle()->isExposed()) {
        m_activateWhenExposed = false;
        requestWindowActivation(this);
    }
    return QWidget::eventFilter(watched, event);
}

bool OverlayPanelWindow::isSliding() const {
    return m_slide->state() == QAbstractAnimation::Running;
}

// Starts from the present geometry, so a slide that replaces a running one continues from where
// the panel is. Sliding in slows towards the end, sliding out gathers speed. The hide flag is set
// before the start because the finished handler reads it.
void OverlayPanelWindow::slideTo(const QRect& frame, bool hideWhenDone) {
    m_slide->stop();
    m_hideWhenSlideEnds = hideWhenDone;
    m_slide->setDuration(hideWhenDone ? kPanelSlideOutMs : kPanelSlideInMs);
    m_slide->setEasingCurve(hideWhenDone ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
    m_slide->setStartValue(geometry());
    m_slide->setEndValue(frame);
    m_slide->start();
}

void keepWidgetActivation(QWidget* window) {
    // Leaves alone a window without a native handle, one that does not hold the focus, and one the
    // widgets already count active.
    if (window->windowHandle() == nullptr || QGuiApplication::focusWindow() != window->windowHandle() ||
        window->isActiveWindow()) {
        return;
    }
    HostLog::debug(QStringLiteral("🔑 The focused window counted inactive: activating it again"));
    // The one call that tells the widgets which window is active; the window system's own report of the
    // focus has come already and does not come again.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

void requestWindowActivation(QWidget* window) {
    xcb_connection_t* connection = panelX11Connection();
    if (!connection) {
        window->activateWindow();
        return;
    }
    // The request goes to the root window of the display's first screen, where the window manager
    // listens.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message;
    // Clears the fields not set below, among them the requestor's own active window, for which 0
    // means none.
    std::memset(&message, 0, sizeof(message));
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = panelAtom(connection, "_NET_ACTIVE_WINDOW");
    // Source 2, as a pager asks: window managers honour it without focus-stealing checks.
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The substructure masks are what delivers the message to the window manager, which selects
    // those events on the root window.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers requests, so without a flush the message could stay in the process until
    // something else is sent.
    xcb_flush(connection);
}

// Tells three cases apart: a panel in place or sliding in on this screen is just raised, and
// activated if asked; one sliding out turns back; anything else starts beyond the right edge. A
// null screen changes nothing.
void OverlayPanelWindow::showOverlayOnScreen(QScreen* screen, bool takeFocus) {
    if (!screen) {
        HostLog::line(QStringLiteral("⚠️ [OverlayPanelWindow] No screen provided for overlay"));
        return;
    }
    HostLog::line(QStringLiteral("🎬 [OverlayPanelWindow] showOverlayOnScreen called for screen: ") +
                  screen->name());
    // A panel that is in or sliding in stays as it is: shown again, it would jump out and slide in anew.
    if (isVisible() && m_currentScreen == screen && !m_hideWhenSlideEnds) {
        HostLog::line(QStringLiteral("🎬 [OverlayPanelWindow] Panel already shown, frame: ") +
                      rectText(geometry()));
        raise();
        if (takeFocus) {
            requestWindowActivation(this);
        }
        return;
    }
    // The case of a shown panel that is not leaving has returned above, so one still visible on
    // this screen must be sliding out.
    const bool slidingOut = isVisible() && m_currentScreen == screen;
    m_currentScreen = screen;
    const QRect available = screen->availableGeometry();
    const int startX = available.x() + available.width();
    // With an available area of 1920 px starting at x = 0, startX is 1920 and endX is 1920 - 420 -
    // 3 = 1497, which leaves a gap of 3 px at the right.
    const int endX = startX - panelWidth - rightInset;
    HostLog::line(QStringLiteral("🎬 [OverlayPanelWindow] Frame calc: startX=%1, endX=%2, height=%3")
                      .arg(startX)
                      .arg(endX)
                      .arg(available.height()));
    // Stopped before the geometry is set, or the next step of a running slide would overwrite it.
    // Clearing the flag calls off a pending hide.
    m_slide->stop();
    m_hideWhenSlideEnds = false;
    // One sliding out turns back from where it is.
    if (!slidingOut) {
        // Placed before show(), so the panel does not appear at its old position first.
        setGeometry(startX, available.y(), panelWidth, available.height());
    }
    // Without it the window manager gives a newly mapped window the focus.
    setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    show();
    raise();
    keepWidgetActivation(this);
    // The window manager activates only mapped windows; a panel shown again is mapped a moment later.
    m_activateWhenExposed = takeFocus;
    // The request made at once serves a panel that is still mapped, such as one turning back; the
    // pending one serves a panel that is only now being mapped.
    if (takeFocus) {
        requestWindowActivation(this);
    }
    HostLog::line(
        QStringLiteral("🎬 [OverlayPanelWindow] Panel %1 and ordered front, visible: ")
            .arg(takeFocus ? QStringLiteral("made key") : QStringLiteral("left without the focus")) +
        describeBool(isVisible()) + QStringLiteral(", frame: ") + rectText(geometry()));
    HostLog::line(QStringLiteral("🎬 [OverlayPanelWindow] Starting animation to %1").arg(endX));
    slideTo(QRect(endX, available.y(), panelWidth, available.height()), false);
}

// Uses the primary screen's edge when the panel's own screen is gone or was never set. With no
// screen at all there is no edge to slide to, so the panel is hidden at once.
void OverlayPanelWindow::hideOverlayWithAnimation() {
    HostLog::line(QStringLiteral("🎬 hideOverlayWithAnimation called, panel visible: ") +
                  describeBool(isVisible()));
    QScreen* screen = m_currentScreen ? m_currentScreen.data() : QGuiApplication::primaryScreen();
    if (!screen) {
        hideImmediately();
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect frame = geometry();
    // Only x changes: on a screen whose area ends at 1920 the panel goes to x = 1920, even when it
    // was dragged elsewhere before.
    slideTo(QRect(available.x() + available.width(), frame.y(), frame.width(), frame.height()), true);
}

void OverlayPanelWindow::hideImmediately() {
    // Stopping does not emit finished, so both the flag and the hiding are dealt with here.
    m_slide->stop();
    m_hideWhenSlideEnds = false;
    hide();
}

// Takes the focused application's screen, else the primary one, else the first in the list.
// Nothing happens when that is already the panel's screen.
void OverlayPanelWindow::moveToScreen() {
    QScreen* target = m_focusedScreen ? m_focusedScreen() : nullptr;
    if (!target) {
        target = QGuiApplication::primaryScreen();
    }
    if (!target && !QGuiApplication::screens().isEmpty()) {
        target = QGuiApplication::screens().constFirst();
    }
    if (!target) {
        HostLog::line(QStringLiteral("⚠️ [OverlayPanelWindow] No screen to move the panel to"));
        return;
    }
    if (m_currentScreen == target) {
        return;
    }
    HostLog::line(QStringLiteral("🚀 Moving panel to screen for focused app"));
    if (isVisible()) {
        // Read before hiding, which makes the panel inactive; the focus is then asked for on the
        // new screen only if the panel had it.
        const bool wasActive = isActiveWindow();
        HostLog::line(QStringLiteral("   ⚡️ Hiding overlay instantly on old screen"));
        hideImmediately();
        HostLog::line(QStringLiteral("   🎬 Showing overlay with animation on new screen"));
        // The panel is hidden by now, so this takes the full path and slides in from the new
        // screen's right edge.
        showOverlayOnScreen(target, wasActive);
    } else {
        m_currentScreen = target;
    }
}
