/*
 * Shows the dictation overlay on the display under the pointer, as a see-through window over all
 * of it or an opaque strip at its bottom, and hides it again. showOverlay() must settle
 * m_composited before placeOn(), which picks the shape by it; growStrip() and setCapturing() go by
 * the same answer until the next show. m_shown records that the overlay is wanted, not that it is
 * on screen: a capture may hide the strip while it stays true.
 */
#include "host/dictation/voice_overlay_window.h"

#include "host/dictation/voice_overlay_view.h"
#include "host/dictation/voice_overlay_view_model.h"

#include "host/general/host_log.h"
#include "platform/desktop/x11_global_hot_keys.h"
#include "platform/desktop/x11_workspace.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::uint32_t kReturnKeysym = 0xff0d;

xcb_connection_t* overlayConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The screen number of the display Qt talks to: the part after the dot of DISPLAY, else 0.
int x11ScreenNumber() {
    // ":0.1" gives 1. In "my.host:0" the last dot stands before the colon and belongs to the host,
    // so the answer is 0, as for ":0" or an unset DISPLAY.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    return dot > colon ? display.mid(dot + 1).toInt() : 0;
}

}  // namespace

VoiceOverlayWindow::VoiceOverlayWindow(VoiceOverlayViewModel& viewModel)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_viewModel(viewModel),
      m_view(new VoiceOverlayView(viewModel, this)),
      m_returnKey(std::make_unique<X11GlobalHotKeys>()) {
    setObjectName(QStringLiteral("voiceOverlayWindow"));
    setWindowTitle(QStringLiteral("Quillox Dictation"));
    // A see-through visual is chosen when the window is made, before it is known whether a compositor
    // will blend it; the strip paints an opaque ground over it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    // With no margins the view's coordinates are the window's, so screenArea() can add the
    // window's corner to a selection made in the view.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &VoiceOverlayView::neededHeightChanged, this, &VoiceOverlayWindow::growStrip);
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        setGeometry(primary->geometry());
    } else {
        resize(800, 600);
    }
    // Makes the native window at once, so the see-through attribute must be set above.
    winId();
}

// Defined here because the header only declares GlobalHotKeys, and unique_ptr needs the whole type
// to delete it.
VoiceOverlayWindow::~VoiceOverlayWindow() = default;

std::optional<qsizetype> VoiceOverlayWindow::screenIndexFor(const QList<QRect>& frames,
                                                            const QPoint& pointer) {
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(pointer)) {
            return i;
        }
    }
    return std::nullopt;
}

// A strip 250 high on a 1920x1080 display at (0, 0) has its corner at (0, 830): a selection at
// (10.4, 20.6) sized 100.2x50.7 becomes (10, 851) sized 100x51.
QRect VoiceOverlayWindow::toScreenArea(const QRectF& selection, const QPoint& origin) {
    return QRect(qRound(selection.x()) + origin.x(), qRound(selection.y()) + origin.y(),
                 qRound(selection.width()), qRound(selection.height()));
}

bool VoiceOverlayWindow::compositorRunning() {
    xcb_connection_t* connection = overlayConnection();
    if (!connection) {
        return false;
    }
    const xcb_atom_t selection =
        internAtom(connection, "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber()));
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed request counts as no compositor, which leads to the opaque strip.
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

QString VoiceOverlayWindow::showOverlay() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (const QScreen* screen : screens) {
        frames.append(screen->geometry());
    }
    const std::optional<qsizetype> index = screenIndexFor(frames, QCursor::pos());
    QScreen* screen = index ? screens[*index] : QGuiApplication::primaryScreen();
    m_composited = compositorRunning();
    m_view->setOpaqueGround(!m_composited);
    if (screen) {
        placeOn(screen);
    }
    m_shown = true;
    // Undoes the zero opacity of a capture that was never ended.
    setWindowOpacity(1.0);
    show();
    raise();
    grabReturnKey();
    return screen ? screen->name() : QString();
}

void VoiceOverlayWindow::placeOn(QScreen* screen) {
    m_screen = screen;
    if (m_composited) {
        setGeometry(screen->geometry());
        return;
    }
    const QRect frame = screen->geometry();
    const int height = std::clamp(m_view->neededHeight(), kStripMinHeight, frame.height());
    // bottom() is top + height - 1, hence the + 1: on a 1080 high display at y 0 a needed height
    // of 300 puts the strip's top at 1079 + 1 - 300 = 780.
    setGeometry(frame.left(), frame.bottom() + 1 - height, frame.width(), height);
}

void VoiceOverlayWindow::growStrip() {
    // Nothing is lost while hidden, as placeOn() asks for the height again at the next show;
    // m_screen turns null when its display goes away.
    if (m_composited || !m_screen || !m_shown) {
        return;
    }
    // The strip follows the bubble, up as its lines come and down as it goes; the glow stays within it.
    const QRect frame = m_screen->geometry();
    const int height = std::clamp(m_view->neededHeight(), kStripMinHeight, frame.height());
    if (height != this->height()) {
        setGeometry(frame.left(), frame.bottom() + 1 - height, frame.width(), height);
    }
}

void VoiceOverlayWindow::hideOverlay() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    releaseReturnKey();
    hide();
}

// Takes the overlay out of the picture for a capture and brings it back, with Return still
// grabbed. Zero opacity works only where a compositor blends the window; otherwise the window is
// really hidden, and m_shown keeps it hidden if hideOverlay() came during the capture.
void VoiceOverlayWindow::setCapturing(bool capturing) {
    if (m_composited) {
        setWindowOpacity(capturing ? 0.0 : 1.0);
        return;
    }
    if (capturing) {
        hide();
    } else if (m_shown) {
        show();
        raise();
    }
}

QRect VoiceOverlayWindow::screenArea(const QRectF& selection) const {
    return toScreenArea(selection, geometry().topLeft());
}

QImage VoiceOverlayWindow::grabScreenArea(const QRect& area) const {
    return X11Workspace::shared().grabScreenArea(area);
}

void VoiceOverlayWindow::grabReturnKey() {
    if (m_holdsReturnKey) {
        return;
    }
    try {
        m_returnKey->registerHotKey(QStringLiteral("voiceOverlayReturn"), HotKeySequence{kReturnKeysym, 0},
                                    [this] {
                                        // A press that arrives after the overlay is hidden does
                                        // nothing; calling an empty std::function would throw.
                                        if (m_shown && m_viewModel.onStopListening) {
                                            m_viewModel.onStopListening();
                                        }
                                    });
        // Reached only when registering did not throw, so after a failure the next show tries
        // again.
        m_holdsReturnKey = true;
    } catch (const std::runtime_error& error) {
        // Dictation still stops by a click on the overlay or by the key that started it.
        HostLog::line(QStringLiteral("[VoiceManager] ⚠️ Return cannot stop dictation: %1")
                          .arg(QString::fromUtf8(error.what())));
    }
}

void VoiceOverlayWindow::releaseReturnKey() {
    m_returnKey->unregisterAll();
    m_holdsReturnKey = false;
}
