// Speed of one app-context capture, which the App asks for before a prompt: the text of a peer window
// with a thousand labels, its icon, and a screenshot of a window as large as the 1920×1080 screen.
// Needs the test desktop (an X server with openbox and the accessibility bus), as scripts/test provides:
//   xvfb-run -a -s "-screen 0 1920x1080x24" scripts/with-test-desktop
//   build/dev/bin/host_context_capture_bench

#include "host/accessibility/screen_context_capture.h"
#include "host/general/focus_tracker.h"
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

}  // namespace
