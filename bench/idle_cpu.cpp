// What the app costs while nothing happens: the whole app as the host starts it, on the X server,
// signed in against the local backend and gateway, left alone on each screen for 10 s once it has
// settled. Each benchmark reports the share of one core the app used meanwhile (core_percent), the
// doubles' own threads left out; an idle screen should stay at 2 % at most. The last four show the host's
// voice overlay as a dictation does while nobody speaks, without and with a compositing manager
// (xcompmgr, started for it). Needs an X server with a window manager and a keyring, as
// bench/run_idle_cpu provides; with --accessibility it also switches the accessibility bus on with a
// client listening to every event, as a screen reader does:
//   bench/run_idle_cpu [--accessibility] build/release/bin/idle_cpu

#include "app_probe.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/ai_input.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "core/services/overlay_manager_service.h"
#include "core/state/cubit_scope.h"
#include "engine/engine_view.h"
#include "host/dictation/voice_overlay_view_model.h"
#include "host/dictation/voice_overlay_window.h"
#include "shared/widgets/zuno_text_field.h"

#include "support/local_app_road.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kWaitMs = 30000;
constexpr int kSettleMs = 6000;
constexpr int kMeasuredMs = 10000;
constexpr int kChatMessages = 200;

double processCpuSeconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

/// The CPU time of the doubles' server threads, which share the process but are no part of the app: a
/// real backend runs elsewhere. They live as long as the doubles, so the difference over a span is theirs.
double doublesCpuSeconds() {
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        QFile schedule(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == LocalHttpServer::kThreadName &&
            schedule.open(QIODevice::ReadOnly)) {
            // The first field is the time the thread ran, in nanoseconds.
            total += schedule.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return total;
}

/// The app on its first start against the local doubles.
class IdleApp {
public:
    IdleApp() : m_started(startWithShowcaseCatalogue()) {}

    bool started() const { return m_started; }

    bool signIn() { return m_road.signIn(kWaitMs); }

    /// Sends prompts until the chat holds `count` messages, each answered before the next goes.
    bool fillChat(int count) {
        auto* input = view().findChild<AIInput*>(QStringLiteral("aiInput"));
        for (int sent = 0; input != nullptr && sent < count / 2; ++sent) {
            const qsizetype answered = m_road.gateway().completionBodies().size();
            input->setText(
                QStringLiteral("Prompt number %1: tell me something about idle programs.").arg(sent));
            QCoro::waitFor(input->handleSendMessage());
            if (!QTest::qWaitFor(
                    [&] {
                        return m_road.gateway().completionBodies().size() > answered &&
                               input->text().isEmpty();
                    },
                    kWaitMs)) {
                return false;
            }
        }
        return input != nullptr;
    }

    /// Switches Home's chat to `mode`, as its mode tabs do.
    bool switchMode(ChatMode mode) {
        const std::shared_ptr<HomeCubit> home =
            CubitScope::of<HomeCubit>(view().findChild<QWidget*>(QStringLiteral("aiInput")));
        if (!home) {
            return false;
        }
        home->switchToChatMode(mode);
        return QTest::qWaitFor([&] { return home->state().chatMode == mode; }, kWaitMs);
    }

    /// Opens Discovery's search and searches for `query`; what went wrong, or null once the grid shows.
    const char* searchDiscovery(const QString& query) {
        if (!go(QStringLiteral("/discovery"))) {
            return "Discovery did not open";
        }
        QWidget* open = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (open = shown(QStringLiteral("discoverySearchButton"))) != nullptr; },
                kWaitMs)) {
            return "Discovery shows no search button";
        }
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        ZunoTextField* field = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (field = qobject_cast<ZunoTextField*>(
                                shown(QStringLiteral("discoverySearchField")))) != nullptr;
                },
                kWaitMs)) {
            return "the search field did not open";
        }
        field->setText(query);
        QTest::keyClick(field->editor(), Qt::Key_Return);
        const bool gridShown = QTest::qWaitFor(
            [this] { return shown(QStringLiteral("discoveryGridView")) != nullptr; }, kWaitMs);
        return gridShown ? nullptr : "the search grid did not show";
    }

    bool go(const QString& path) {
        app()->mainRouter().router().go(path);
        return QTest::qWaitFor([&] { return m_road.location() == path; }, kWaitMs);
    }

    bool showOverlay() {
        QCoro::waitFor(OverlayManagerService::instance().showOverlay());
        return QTest::qWaitFor([this] { return view().window() != &m_road.window() && view().isVisible(); },
                               kWaitMs);
    }

    bool hideOverlay() {
        QCoro::waitFor(OverlayManagerService::instance().hideOverlay());
        return QTest::qWaitFor([this] { return !view().isVisible(); }, kWaitMs);
    }

private:
    /// The catalogue `scripts/local-services` lists, with its image model, so the Imagine tab opens.
    bool startWithShowcaseCatalogue() {
        m_road.gateway().setModels(LocalGateway::showcaseModels());
        return m_road.start(kWaitMs);
    }

    EngineView& view() { return m_road.engine().view(); }
    /// The app's shown widget named `name`, or null.
    QWidget* shown(const QString& name) {
        for (QWidget* widget : view().findChildren<QWidget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    ZunoApp* app() { return m_road.app(); }
    LocalAppRoad m_road;
    const bool m_started;
};

/// Runs the event loop as the app's own does; QTest::qWait would wake every 10 ms, which costs more than
/// what is measured.
void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Lets the screen settle, then reports the app's CPU time over the measured span as a share of one core
/// (core_percent), and that of the doubles beside it (doubles_percent).
void measureIdle(benchmark::State& state, const char* screen, const char* failure) {
    if (failure != nullptr) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        runEventLoopFor(kSettleMs);
        // A mark for a profiler attached from outside: the span measured starts now.
        std::fprintf(stderr, "idle_cpu: measuring %s\n", screen);
        const double processBefore = processCpuSeconds();
        const double doublesBefore = doublesCpuSeconds();
        runEventLoopFor(kMeasuredMs);
        const double doubles = doublesCpuSeconds() - doublesBefore;
        const double app = processCpuSeconds() - processBefore - doubles;
        state.counters["core_percent"] = 100.0 * app / (kMeasuredMs / 1000.0);
        state.counters["doubles_percent"] = 100.0 * doubles / (kMeasuredMs / 1000.0);
    }
}

void measureIdle(benchmark::State& state, const char* screen, bool reached) {
    measureIdle(state, screen, reached ? nullptr : "the screen was not reached");
}

bool appStarted(benchmark::State& state) {
    if (!ProbedApp<IdleApp>::shared().started()) {
        state.SkipWithError("the app did not start; is an X server with a keyring there?");
        return false;
    }
    return true;
}

void signInScreen(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "signInScreen", true);
    }
}

void homeEmpty(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "homeEmpty", ProbedApp<IdleApp>::shared().signIn());
    }
}

void imagineEmpty(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "imagineEmpty", ProbedApp<IdleApp>::shared().switchMode(ChatMode::imagine));
    }
}

void homeWithChat(benchmark::State& state) {
    if (appStarted(state)) {
        IdleApp& app = ProbedApp<IdleApp>::shared();
        measureIdle(state, "homeWithChat", app.switchMode(ChatMode::ask) && app.fillChat(kChatMessages));
    }
}

void chatHistory(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "chatHistory", ProbedApp<IdleApp>::shared().go(QStringLiteral("/chat-history")));
    }
}

void discoverySearchGrid(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "discoverySearchGrid",
                    ProbedApp<IdleApp>::shared().searchDiscovery(QStringLiteral("prompt")));
    }
}

void account(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "account", ProbedApp<IdleApp>::shared().go(QStringLiteral("/account")));
    }
}

void overlayShown(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "overlayShown",
                    ProbedApp<IdleApp>::shared().go(QStringLiteral("/home")) &&
                        ProbedApp<IdleApp>::shared().showOverlay());
    }
}

void overlayHidden(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "overlayHidden", ProbedApp<IdleApp>::shared().hideOverlay());
    }
}

/// The voice overlay while a dictation hears nobody: the recorder reports a level ten times a second,
/// 0 from a silent microphone, or the noise of a quiet room at about -55 dBFS (a level between 0.5 and
/// 1.1, which moves the glow by some 20 px), and no text comes.
void voiceOverlayWithoutSpeech(benchmark::State& state, const char* screen, bool composited, bool roomNoise) {
    if (!appStarted(state)) {
        return;
    }
    QProcess compositor;
    if (composited) {
        compositor.start(QStringLiteral("xcompmgr"), {});
        if (!QTest::qWaitFor([] { return VoiceOverlayWindow::compositorRunning(); }, kWaitMs)) {
            state.SkipWithError("xcompmgr did not start");
            return;
        }
    }
    VoiceOverlayViewModel viewModel;
    VoiceOverlayWindow overlay(viewModel);
    QRandomGenerator noise(69);
    QTimer recorder;
    recorder.setInterval(100);
    QObject::connect(&recorder, &QTimer::timeout, [&] {
        viewModel.updateAudioLevel(roomNoise ? float(0.5 + 0.6 * noise.generateDouble()) : 0.0f);
    });
    overlay.showOverlay();
    recorder.start();
    measureIdle(
        state, screen,
        QTest::qWaitFor([&] { return overlay.isVisible(); }, kWaitMs) && overlay.composited() == composited);
    recorder.stop();
    overlay.hideOverlay();
    if (composited) {
        compositor.terminate();
        compositor.waitForFinished();
    }
}

void voiceOverlaySilent(benchmark::State& state) {
    voiceOverlayWithoutSpeech(state, "voiceOverlaySilent", false, false);
}

void voiceOverlaySilentComposited(benchmark::State& state) {
    voiceOverlayWithoutSpeech(state, "voiceOverlaySilentComposited", true, false);
}

void voiceOverlayRoomNoise(benchmark::State& state) {
    voiceOverlayWithoutSpeech(state, "voiceOverlayRoomNoise", false, true);
}

void voiceOverlayRoomNoiseComposited(benchmark::State& state) {
    voiceOverlayWithoutSpeech(state, "voiceOverlayRoomNoiseComposited", true, true);
}

// In this order: each screen follows from the one before.
BENCHMARK(signInScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeEmpty)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(imagineEmpty)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeWithChat)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(chatHistory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(discoverySearchGrid)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(account)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(overlayShown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(overlayHidden)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(voiceOverlaySilent)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(voiceOverlaySilentComposited)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(voiceOverlayRoomNoise)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(voiceOverlayRoomNoiseComposited)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return runAppProbe<IdleApp>(argc, argv);
}
