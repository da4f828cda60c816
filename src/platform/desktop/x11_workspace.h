#pragma once

#include "platform/desktop/running_application.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

/// The X11 desktop as the window manager describes it (EWMH): the active window and its application,
/// the client windows with their kind, title, frame and allowed actions, and the current desktop.
/// Without an X11 display (under Wayland, say) it reports nothing and says so once.
class X11Workspace : public QObject {
    Q_OBJECT

public:
    using WindowId = std::uint32_t;

    enum class WindowType { Normal, Dialog, Utility, Desktop, Dock, Other };
    enum class WindowAction { Close, Minimize, Maximize };
    /// What happened to a client window, as windowChanged reports it.
    enum class WindowChange {
        Created,
        Destroyed,
        Moved,
        Resized,
        Minimized,
        Restored,
        TitleChanged,
        Activated
    };

    explicit X11Workspace(QObject* parent = nullptr);
    ~X11Workspace() override;

    /// The one workspace of the process, created on first use.
    static X11Workspace& shared();
    /// The bundle id this program reports for itself.
    static constexpr char kOwnBundleId[] = "quillox";
    /// The name this program reports for itself.
    static constexpr char kOwnName[] = "Quillox";

    /// False when no X11 display could be reached.
    bool connected() const;

    /// The application owning the active window; none without an active window or its pid.
    std::optional<RunningApplication> frontmostApplication();
    /// One entry per process owning a client window, in the order of the window manager's client list.
    QList<RunningApplication> runningApplications();
    /// The application of `pid` when it owns a client window or is this program; else none.
    std::optional<RunningApplication> applicationWithPid(qint32 pid);
    /// The first application owning a desktop-type window (the file manager's desktop); else none.
    std::optional<RunningApplication> desktopOwner();
    /// The theme icon named by the application's desktop file, else its largest window icon; null if none.
    QImage applicationIcon(const RunningApplication& application);

    /// The process of the last activation this workspace has reported (or found at its start).
    std::optional<qint32> reportedFrontmostPid() const { return m_frontmostPid; }
    /// The active window, or 0.
    WindowId activeWindow();
    /// The client windows in the order they were mapped.
    QList<WindowId> clientList();
    /// The client windows from bottom to top.
    QList<WindowId> stackingOrder();
    /// The process that owns `window`, when it says.
    std::optional<qint32> windowPid(WindowId window);
    /// The window's kind; a window without one is Dialog when transient for another, else Normal.
    WindowType windowType(WindowId window);
    /// _NET_WM_NAME, else WM_NAME; empty when the window has neither or is gone.
    QString windowTitle(WindowId window);
    /// The instance and class names of WM_CLASS, in that order; empty when the window sets none.
    QStringList windowClass(WindowId window);
    /// The window's frame (decorations included) in root coordinates; none when the window is gone.
    std::optional<QRect> windowFrame(WindowId window);
    /// The decorations the window manager puts around the window (_NET_FRAME_EXTENTS); none before it
    /// has framed the window.
    std::optional<QMargins> frameExtents(WindowId window);
    /// Whether the window manager allows `action` on `window`.
    bool windowAllows(WindowId window, WindowAction action);
    /// True when the window is minimised (_NET_WM_STATE_HIDDEN).
    bool windowHidden(WindowId window);
    /// True when the window blocks its parent (_NET_WM_STATE_MODAL).
    bool windowModal(WindowId window);
    /// The screen's pixels inside `area` (root coordinates), clipped to the root window; null when the
    /// clipped area is empty or the server refuses. Kept in memory only.
    QImage grabScreenArea(const QRect& area);
    /// What `window` shows, with the decorations the window manager draws around it, taken from the
    /// window itself; null when the window is not shown whole on the screen (minimised, on another
    /// workspace, partly off the screen, gone) or another application's window lies over part of it, so
    /// that the picture holds nothing but the window. Kept in memory only.
    QImage grabWindow(WindowId window);

Q_SIGNALS:
    /// The application of the newly active window; follows applicationDeactivated of the previous one.
    void applicationActivated(const RunningApplication& application);
    /// The application whose window stopped being the active one, told once another application's
    /// window is active: a moment without an active window changes no application.
    void applicationDeactivated(const RunningApplication& application);
    /// The current desktop changed.
    void activeSpaceChanged();
    /// A client window of `pid` was created, destroyed, moved, resized, minimised, restored, renamed or
    /// became the active window. A destroyed window reports the pid it had.
    void windowChanged(WindowId window, qint32 pid, WindowChange change);

private:
    struct Connection;

    std::optional<RunningApplication> describe(qint32 pid, const QList<WindowId>& clients);
    bool windowHasState(WindowId window, std::uint32_t state);
    /// The child of the root window that holds `window` (its frame), or 0.
    WindowId topLevelOf(WindowId window);
    /// Whether the top-level window, or a client window in it, belongs to this process.
    bool topLevelIsOurs(WindowId topLevel);
    QImage imageOf(WindowId drawable, const QRect& area);
    void readEvents();
    /// Handles every event xcb has or can read now; false when there was none.
    bool readEventRound();
    void handleActiveWindowChange();
    void handleClientListChange();
    void watchClient(WindowId window);
    void handleClientProperty(WindowId window, std::uint32_t atom);
    void handleClientGeometry(WindowId window);

    struct ClientState {
        qint32 pid = 0;
        QRect frame;
        bool hidden = false;
    };

    std::unique_ptr<Connection> m_x;
    std::optional<qint32> m_frontmostPid;
    WindowId m_activeWindow = 0;
    QHash<WindowId, ClientState> m_clients;
};
