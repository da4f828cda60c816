// Speed of asking for the focused application's screen, which the overlay does each time it shows:
// the focused peer's main window through the window manager and AT-SPI, its frame, then the screen.
// Needs the test desktop (an X server with openbox and the accessibility bus), as scripts/test provides:
//   xvfb-run -a scripts/with-test-desktop build/dev/bin/host_desktop_bench   (inside dbus-run-session)

#include "host/general/focus_tracker.h"

#include "support/peer_app.h"
#include "support/x11_activation.h"

#include <benchmark/benchmark.h>

namespace {

void screenOfFocusedApp(benchmark::State& state) {
    PeerApp peer({});
    if (!peer.ready()) {
        state.SkipWithError("the peer application did not come up; is the test desktop running?");
        return;
    }
    requestX11Activation(peer.windowId());
    X11Workspace& workspace = X11Workspace::shared();
    if (!QTest::qWaitFor([&] { return workspace.activeWindow() == peer.windowId(); }, 5000)) {
        state.SkipWithError("the window manager did not activate the peer");
        return;
    }
    FocusTracker tracker(workspace);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.screenOfFocusedApp());
    }
}
BENCHMARK(screenOfFocusedApp)->Unit(benchmark::kMillisecond);

}  // namespace
