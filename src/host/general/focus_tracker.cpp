/*
 * Listens to the workspace's activation and desktop-change signals and keeps what they reveal in
 * two pairs: the current application and window, and the last pair that was not this program's.
 * Activations update the stored state first and then run the callbacks, so a callback can read the
 * new values from the tracker. Queries such as focusedMainWindow() ask the workspace afresh and
 * fall back to the stored state when it has no answer. The non-overlay pair is filled by
 * activations alone, so it is empty until the first one arrives.
 */
#include "host/general/focus_tracker.h"

#include "host/accessibility/ax_queries.h"
#include "host/general/extensions/rect_extensions.h"
#include "host/general/host_log.h"
#include "platform/desktop/x11_workspace.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

bool isThisProgram(const RunningApplication& application) {
    // An application without an id is treated as foreign, so its activation can still become the
    // remembered one.
    return !application.bundleId.isEmpty() &&
           application.bundleId == QLatin1String(X11Workspace::kOwnBundleId);
}

std::optional<QRectF> windowFrameOf(const AxElement& window) {
    const std::optional<QPointF> position = axPosition(window);
    const std::optional<QSizeF> size = axSize(window);
    // Position and size are read separately and either may be absent; half a frame is of no use
    // for choosing a screen.
    if (!position || !size) {
        return std::nullopt;
    }
    return QRectF(*position, *size);
}

}  // namespace

FocusTracker::FocusTracker(X11Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace) {}

FocusTracker::~FocusTracker() {
    stopTracking();
}

FocusTracker& FocusTracker::shared() {
    // The application object owns the tracker, so it must exist before the first call for the
    // tracker to be deleted along with it.
    static auto* tracker = new FocusTracker(X11Workspace::shared(), QCoreApplication::instance());
    return *tracker;
}

void FocusTracker::startTracking() {
    if (m_focusObserver) {
        HostLog::line(QStringLiteral("⚠️ FocusTracker: Already tracking focus"));
        return;
    }
    m_focusObserver =
        connect(&m_workspace, &X11Workspace::applicationActivated, this, &FocusTracker::handleActivation);
    // Takes in the application that was active before the connection existed, as no signal will
    // report it. With none in front, the one remembered from earlier tracking stays.
    if (std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication()) {
        m_currentFocusedApp = std::move(frontmost);
    }
    m_currentMainWindow = focusedMainWindow();
    HostLog::line(QStringLiteral("✅ FocusTracker: Started tracking focus"));
}

void FocusTracker::startTrackingSpaceChanges() {
    if (m_spaceObserver) {
        HostLog::line(QStringLiteral("⚠️ FocusTracker: Already tracking space changes"));
        return;
    }
    m_spaceObserver =
        connect(&m_workspace, &X11Workspace::activeSpaceChanged, this, &FocusTracker::handleSpaceChange);
    HostLog::line(QStringLiteral("✅ FocusTracker: Started tracking space changes"));
}

void FocusTracker::stopTracking() {
    if (m_focusObserver) {
        disconnect(m_focusObserver);
        // The start methods test this handle, so emptying it lets tracking begin again.
        m_focusObserver = {};
        HostLog::line(QStringLiteral("✅ FocusTracker: Stopped tracking focus"));
    }
    if (m_spaceObserver) {
        disconnect(m_spaceObserver);
        m_spaceObserver = {};
        HostLog::line(QStringLiteral("✅ FocusTracker: Stopped tracking space changes"));
    }
}

std::optional<AxElement> FocusTracker::focusedMainWindow() {
    std::optional<RunningApplication> application = m_workspace.frontmostApplication();
    if (!application) {
        application = m_currentFocusedApp;
    }
    if (!application) {
        return std::nullopt;
    }
    // A successful lookup also refreshes the stored window. When the process has no window the
    // stored one is returned, and that may belong to a different application.
    if (std::optional<AxElement> window = windowOfProcess(application->pid)) {
        m_currentMainWindow = window;
    }
    return m_currentMainWindow;
}

QScreen* FocusTracker::screenOfFocusedApp() {
    if (const std::optional<AxElement> window = focusedMainWindow()) {
        if (const std::optional<QRectF> frame = windowFrameOf(*window)) {
            QScreen* screen = findScreen(*frame);
            return screen ? screen : QGuiApplication::primaryScreen();
        }
    }
    // The pointer is given a 1x1 size because an empty rect overlaps nothing, which would make the
    // first screen win wherever the pointer is.
    return findScreen(QRectF(QCursor::pos(), QSizeF(1, 1)));
}

void FocusTracker::handleActivation(const RunningApplication& application) {
    const QString name = application.name.isEmpty() ? QStringLiteral("Unknown") : application.name;
    HostLog::debug(QStringLiteral("🎯 Focus changed to: %1 (PID: %2)").arg(name).arg(application.pid));
    m_currentFocusedApp = application;
    const bool own = isThisProgram(application);
    // Without a window, the current application still changes, but the current window and the
    // non-overlay pair keep their earlier values.
    const std::optional<AxElement> window = windowOfProcess(application.pid);
    if (!window) {
        HostLog::debug(QStringLiteral("   ⚠️ No main window found for ") + name);
    } else {
        m_currentMainWindow = window;
        // Application and window are replaced together, so the remembered window belongs to the
        // remembered application. Going from an editor to the overlay changes the current pair and
        // leaves the editor in this one.
        if (!own) {
            m_lastNonOverlayApp = application;
            m_lastNonOverlayWindow = window;
        }
        const QVariant title = axAttribute(*window, AxAttribute::kTitle);
        // The attribute arrives as a variant that may hold no string, and such a window is logged
        // with a placeholder title.
        const QString shownTitle = title.metaType() == QMetaType::fromType<QString>()
                                       ? title.toString()
                                       : QStringLiteral("No title");
        const std::optional<QRectF> frame = windowFrameOf(*window);
        HostLog::debug(QStringLiteral("   📱 Main window: \"%1\" frame: %2")
                           .arg(shownTitle, frame ? rectText(*frame) : QStringLiteral("unknown")));
        if (m_onWindowFocusChange) {
            m_onWindowFocusChange(*window);
        }
    }
    if (m_onAppFocusChange) {
        m_onAppFocusChange(application);
    }
}

void FocusTracker::handleSpaceChange() {
    HostLog::line(QStringLiteral("🚀 Active space changed"));
    // Refreshed before the callback, as another desktop can bring another window to the front
    // without an activation having been handled yet.
    m_currentMainWindow = focusedMainWindow();
    if (m_onSpaceChange) {
        m_onSpaceChange();
    }
}
