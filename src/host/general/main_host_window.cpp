/*
 * Hosts the engine's view in an ordinary window and answers the overlay channel. A call arrives at
 * the handler set in setupOverlayChannel, passes to handleOverlayCall and from there mostly to the
 * delegate, while the focused application is looked up here. View and delegate are held by weak
 * pointers, since both can go away or, in the view's case, move to another window. Until a
 * delegate is set, calls are answered as not implemented and closing merely minimizes the window.
 */
#include "host/general/main_host_window.h"

#include "host/general/app_delegate.h"
#include "host/general/focus_tracker.h"
#include "host/general/host_log.h"

#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "platform/desktop/qt_window_control.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/image/png_encoder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QSize kMainWindowInitialSize(800, 1000);
// Largest icon width or height, in pixels, that is still encoded and sent to the App.
constexpr int kFocusedIconSideLimit = 1024;

}  // namespace

MainHostWindow::MainHostWindow(EngineView& view) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Needs the layout created above, because setContentView adds the view through layout().
    setContentView(&view);
    resize(sizeWithinScreen(*this, kMainWindowInitialSize));
}

// Detaches the view if it is still a child here, since QWidget's destructor deletes its children
// and the view is the engine's. A view that has moved to another parent is left there.
MainHostWindow::~MainHostWindow() {
    if (m_view && m_view->parent() == this) {
        m_view->setParent(nullptr);
    }
}

void MainHostWindow::setContentView(EngineView* view) {
    m_view = view;
    if (view) {
        layout()->addWidget(view);
        // Adding the view to the layout takes it from its former parent, and Qt hides a widget
        // that changes parent, so it has to be shown again.
        view->show();
    }
}

void MainHostWindow::setAppDelegate(AppDelegate* delegate) {
    m_delegate = delegate;
}

// Null before a delegate is set and again once it has been destroyed.
AppDelegate* MainHostWindow::appDelegate() const {
    return qobject_cast<AppDelegate*>(m_delegate.data());
}

void MainHostWindow::restoreNormalAppearance() {
    // New flags re-create the native window, and a shown window that had the focus would keep the X
    // focus while Qt counts it inactive: only what the overlay mode set is worth that.
    if (windowType() != Qt::Window ||
        (windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)) != Qt::WindowFlags()) {
        // setWindowFlags hides the window, so whoever calls this has to show it afterwards.
        setWindowFlags(Qt::Window);
    }
    clearMask();
}

void MainHostWindow::closeEvent(QCloseEvent* event) {
    // Closing never ends the process: the window goes to the tray (or the task bar) instead.
    event->ignore();
    if (AppDelegate* delegate = appDelegate()) {
        delegate->windowShouldClose();
    } else {
        showMinimized();
    }
}

void MainHostWindow::setupOverlayChannel(BinaryMessenger& messenger) {
    m_methodChannel = std::make_unique<MethodChannel>(QString::fromLatin1(overlayChannelName), messenger);
    HostLog::line(QStringLiteral("✅ Setting up method channel: com.halvorix.overlay"));
    // The handler keeps a weak pointer, so a call that comes after the window is gone gets the
    // not-implemented answer instead of reaching a dead object.
    m_methodChannel->setMethodCallHandler([self = QPointer<MainHostWindow>(this)](const MethodCall& call) {
        if (!self) {
            throw MissingPluginException(call.method, QString::fromLatin1(overlayChannelName));
        }
        return self->handleOverlayCall(call);
    });
}

// Nothing is awaited here, so the body runs to its end within the call. As this is a coroutine, an
// exception thrown in it is kept in the returned task and reaches whoever awaits that task.
QCoro::Task<QVariant> MainHostWindow::handleOverlayCall(const MethodCall& call) {
    // The App asks for the focused application every two seconds, so the calls themselves are routine.
    HostLog::debug(QStringLiteral("📞 Native received method call: ") + call.method);
    const QPointer<AppDelegate> delegate = appDelegate();
    if (!delegate) {
        HostLog::line(QStringLiteral("⚠️ Warning: AppDelegate not available"));
        throw MissingPluginException(call.method, QString::fromLatin1(overlayChannelName));
    }
    if (call.method == u"showOverlayAnimated") {
        HostLog::line(QStringLiteral("   → Executing showOverlay()"));
        const QVariant takeFocus = call.arguments.toMap().value(QStringLiteral("takeFocus"));
        // Focus is withheld only for an explicit boolean false. A missing value, or a number such
        // as 0, is not a Bool and so activates the panel.
        const bool activate = takeFocus.typeId() != QMetaType::Bool || takeFocus.toBool();
        // Runs from the event loop once this handler has returned. With the delegate as context,
        // the timer is dropped if the delegate is destroyed first.
        QTimer::singleShot(0, delegate, [delegate, activate] { delegate->showOverlay(activate); });
        co_return QVariant();
    }
    if (call.method == u"hideOverlayAnimated") {
        HostLog::line(QStringLiteral("   → Executing hideOverlay()"));
        QTimer::singleShot(0, delegate, [delegate] { delegate->hideOverlay(); });
        co_return QVariant();
    }
    if (call.method == u"minimizeToTray") {
        HostLog::line(QStringLiteral("   → Executing minimizeToTray()"));
        delegate->minimizeToTray();
        co_return QVariant();
    }
    if (call.method == u"showNormalWindow") {
        HostLog::line(QStringLiteral("   → Executing showNormalWindow()"));
        delegate->showNormalWindow();
        co_return QVariant();
    }
    if (call.method == u"quitApplication") {
        HostLog::line(QStringLiteral("   → Executing quitApplication()"));
        QCoreApplication::quit();
        co_return QVariant();
    }
    if (call.method == u"captureAppContext") {
        HostLog::line(QStringLiteral("   → Executing captureAppContext()"));
        const std::optional<QVariantMap> context = delegate->captureAppContext();
        // Having no context is an ordinary answer, sent as a null value and not as an error.
        co_return context ? QVariant(*context) : QVariant();
    }
    if (call.method == u"getFocusedAppInfo") {
        co_return focusedAppInfo();
    }
    HostLog::line(QStringLiteral("   ⚠️ Unhandled method: ") + call.method);
    throw MissingPluginException(call.method, QString::fromLatin1(overlayChannelName));
}

// Asks the workspace first and falls back on the tracker's application; with neither, the answer
// is a null value. A found application gives a map with appName in any case and iconBytes only
// when there is a usable icon.
QVariant MainHostWindow::focusedAppInfo() {
    X11Workspace& workspace = X11Workspace::shared();
    std::optional<RunningApplication> application = workspace.frontmostApplication();
    if (!application) {
        application = FocusTracker::shared().currentFocusedApp();
    }
    if (!application) {
        return {};
    }
    QVariantMap info{{QStringLiteral("appName"),
                      application->name.isEmpty() ? QStringLiteral("Unknown") : application->name}};
    const QImage icon = workspace.applicationIcon(*application);
    // An empty image has width 0 and is skipped. A 1024 by 1024 icon passes, one 1025 wide does
    // not, and the name is then sent without an icon.
    if (icon.width() > 0 && icon.width() <= kFocusedIconSideLimit && icon.height() > 0 &&
        icon.height() <= kFocusedIconSideLimit) {
        if (const std::optional<QByteArray> png = iconPngData(icon); png && !png->isEmpty()) {
            info.insert(QStringLiteral("iconBytes"), *png);
        }
    }
    return info;
}

std::optional<QByteArray> MainHostWindow::iconPngData(const QImage& image) {
    return PngEncoder::encode(image);
}
