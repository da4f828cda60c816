// Speed of one app-context capture, which the App asks for before a prompt: the text of a peer window
// with a thousand labels, its icon, and a screenshot of a window as large as the 1920×1080 screen; and
// of the focused application's name and icon, which the App polls.
// Needs the test desktop (an X server with openbox and the accessibility bus), as scripts/test provides:
//   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/with-test-desktop
//   build/dev/bin/host_context_capture_bench

#include "host/accessibility/screen_context_capture.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/main_host_window.h"
#include "host/general/permissions_service.h"

#include "engine/binary_messenger.h"
#include "engine/engine_view.h"
#include "engine/method_call.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include "support/peer_app.h"

#include <benchmark/benchmark.h>

namespace {

void captureAppContext(benchmark::State& state) {
    PeerApp peer({QStringLiteral("--labels"), QStringLiteral("1000"), QStringLiteral("--icon-size"),
                  QStringLiteral("256"), QStringLiteral("--geometry"), QStringLiteral("0,0,1920,1080")});
    if (!peer.ready()) {
        state.SkipWithError("the peer application did not come up; is the test desktop running?");
        return;
    }
    if (!activateWindow(peer.windowId())) {
        state.SkipWithError("the window manager did not activate the peer");
        return;
    }
    X11Workspace& workspace = X11Workspace::shared();
    FocusTracker tracker(workspace);
    ScreenContextCapture capture(workspace, tracker, Clock::system());
    for (auto _ : state) {
        const std::optional<QVariantMap> context = capture.captureAppContext();
        if (!context || !context->contains(QStringLiteral("screenshotBytes"))) {
            state.SkipWithError("nothing was captured");
            return;
        }
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(captureAppContext)->Unit(benchmark::kMillisecond);

// The answer to getFocusedAppInfo, which the App polls every 2 s: the name and a 256 px icon as PNG.
void focusedAppInfo(benchmark::State& state) {
    PeerApp peer({QStringLiteral("--icon-size"), QStringLiteral("256")});
    if (!peer.ready() || !activateWindow(peer.windowId())) {
        state.SkipWithError("the peer application did not come up; is the test desktop running?");
        return;
    }
    PermissionsService permissions;
    CapsLockMonitor capsLock(Clock::system());
    AppDelegate delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(), capsLock,
                         permissions);
    EngineView view;
    MainHostWindow window(view);
    BinaryMessenger messenger;
    delegate.registerMainHostWindow(window, messenger);
    const MethodCall call{QStringLiteral("getFocusedAppInfo"), {}};
    for (auto _ : state) {
        const QVariant info = QCoro::waitFor(window.handleOverlayCall(call));
        if (!info.toMap().contains(QStringLiteral("iconBytes"))) {
            state.SkipWithError("no icon in the answer");
            return;
        }
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(focusedAppInfo)->Unit(benchmark::kMillisecond);

}  // namespace
