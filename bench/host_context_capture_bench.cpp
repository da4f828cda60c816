// Speed of one app-context capture, which the App asks for before a prompt: the text of a peer window
// with a thousand (and five thousand) labels, its icon, and a screenshot of a window as large as the
// 1920×1080 screen; and of the focused application's name and icon, which the App polls. Needs the test
// desktop (an X server with openbox and the accessibility bus), as scripts/test provides:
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

#include <QFile>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>

namespace {

// The processor time the process has used so far, user and system.
std::chrono::milliseconds processorTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The name in parentheses may hold blanks; the times are the 12th and 13th fields after it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// The argument is the number of labels the peer shows.
void captureAppContext(benchmark::State& state) {
    PeerApp peer({QStringLiteral("--labels"), QString::number(state.range(0)), QStringLiteral("--icon-size"),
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
    // On a busy machine the wall time says little; what the peer spends answering says more.
    const std::chrono::milliseconds peerBefore = processorTime(peer.pid());
    for (auto _ : state) {
        const std::optional<QVariantMap> context = capture.captureAppContext();
        if (!context || !context->contains(QStringLiteral("screenshotBytes"))) {
            state.SkipWithError("nothing was captured");
            return;
        }
        benchmark::DoNotOptimize(context);
    }
    state.counters["peer_cpu_ms"] = benchmark::Counter(
        double((processorTime(peer.pid()) - peerBefore).count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(captureAppContext)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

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
