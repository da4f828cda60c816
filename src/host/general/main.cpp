/*
 * Starts the host process. A start that finds another instance running hands its link over and
 * ends. Otherwise the engine is built first, then the link channel, the delegate, the window and
 * the voice manager are wired to its messenger and to one another. The App library is loaded last,
 * when the overlay channel is open and the window has been told to show. Locals are destroyed in
 * reverse order, so the window lets go of the engine's view before the engine goes.
 */
#include "host/dictation/voice_manager.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/desktop_entry.h"
#include "host/general/focus_tracker.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/permissions_service.h"
#include "host/general/process_memory.h"
#include "host/general/single_instance.h"
#include "host/general/startup_gate.h"

#include "engine/app_library_loader.h"
#include "engine/engine.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include <QApplication>

#include <cstdio>

namespace {

// The launch's own work runs this long after the App's first page is on the screen, once that screen
// has loaded what it shows, or after the fallback when no page comes.
constexpr int kFirstPageSettleMs = 500;
constexpr int kFirstPageFallbackMs = 5000;

// Flushes after the line because stdout is fully buffered when it goes to a file or pipe, where
// the text could otherwise wait long or be lost in a crash.
void hostLog(const char* marker, const QString& text) {
    std::fprintf(stdout, "%s [Main] %s\n", marker, text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    returnLargeBlocksWhenFreed();
    QApplication application(argc, argv);
    // The organisation names the preferences folder; without one QSettings refuses to write.
    QApplication::setOrganizationName(QStringLiteral("quillox"));
    QApplication::setApplicationName(QStringLiteral("quillox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillox"));

    const std::optional<QString> startLink = LinkChannel::linkFromArguments(QApplication::arguments());
    SingleInstance instance;
    // Asked before the engine is built, so a second start ends early with 0. Without a link the
    // hand-over still takes place, with an empty list.
    if (instance.forwardToRunning(startLink ? QStringList{*startLink} : QStringList{})) {
        hostLog("➡️", QStringLiteral("Quillox is already running; handed over to it"));
        return 0;
    }
    // Failing to listen, or to register the link handler below, is logged and does not stop the
    // start.
    if (!instance.listen()) {
        hostLog("⚠️", QStringLiteral(
                              "Could not open the single-instance socket; links from later starts are lost"));
    }
    if (!DesktopEntry::install(QApplication::applicationFilePath())) {
        hostLog("⚠️", QStringLiteral("Could not register the com.halvora link handler"));
    }

    Engine engine;
    // What the first page does not show waits for it: the launch's checks, the speech model's load.
    StartupGate::shared().holdUntilFirstPage(engine.view(), kFirstPageSettleMs, kFirstPageFallbackMs);
    LinkChannel links(engine.hostMessenger(), startLink);
    PermissionsService permissions;
    AppDelegate delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(),
                         CapsLockMonitor::shared(), permissions);
    MainHostWindow window(engine.view());
    window.setupOverlayChannel(engine.hostMessenger());
    VoiceManager& voice = VoiceManager::shared();
    voice.setup(engine.hostMessenger());
    delegate.setVoiceManager(&voice);
    delegate.registerMainHostWindow(window, engine.hostMessenger());
    delegate.followLaterStarts(instance, links);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    window.show();
    StartupGate::shared().whenOpen(&delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });

    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    // A failed load ends the process with 1 before the event loop has run, so aboutToQuit is not
    // emitted and applicationWillTerminate is not reached through it.
    if (!loader.load(engine)) {
        hostLog("❌", QStringLiteral("The App library could not be started: %1").arg(loader.errorString()));
        return 1;
    }
    hostLog("🚀", QStringLiteral("App library started"));
    return application.exec();
}
