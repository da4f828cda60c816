// How long the optimised app takes to start and what it holds then. Every start is a new process of
// build/release/bin/quillox (what scripts/run builds), so loading its libraries counts, against the
// tests' local backend and gateway in this process. Each app start is paired with a start of
// start_probe_window (QApplication with one empty 800 × 1000 QWidget, built beside it), ten of each,
// alternating, and the medians are reported:
// - firstWindow, signed out: mapped_ms, the time from the exec to the app's window mapped on the X server
//   (a viewable client of the window manager with the process's _NET_WM_PID), window_ms until that window
//   shows its first page (its middle column and row, read back from the X server, hold several colours),
//   empty_window_ms the time to the empty window mapped, mapped_ratio and window_ratio the first two over
//   the last;
//   rss_mb (VmRSS) and libraries (shared objects mapped) of the app at that moment.
// - signedInHome, after one sign-in in this process that picked "Claude Sonnet 4", so the session and the
//   model choice are kept: the figures above, and home_ms, the time until Home has said that it restored
//   the saved model, with the window showing its page; rss_mb and libraries at that moment.
// Needs an X server with a window manager and a keyring, as bench/run_idle_cpu provides:
//   bench/run_idle_cpu build/release/bin/start_probe
// With QUILLOX_START_PROBE_SMAPS set to a folder, the app's /proc/<pid>/smaps at each moment measured is
// kept there (the last start's), to see what each library and the heap hold.

#include "app_probe.h"

#include "features/home/cubit/home_cubit.h"

#include "core/state/cubit_scope.h"
#include "engine/engine_view.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include "support/local_app_road.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;
constexpr int kStarts = 10;
constexpr int kSettleMs = 1000;
/// As many colours as antialiased text brings along; an empty window is one colour.
constexpr qsizetype kContentColours = 8;
constexpr char kSavedModelRestored[] = "HomeCubit: Successfully loaded saved model selection";

/// A reply of the X server, freed as xcb wants.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

/// Asks the X server which windows the window manager shows for a process, and what they show.
class WindowWatch {
public:
    WindowWatch() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection) == 0) {
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
            m_clientList = atom("_NET_CLIENT_LIST");
            m_pid = atom("_NET_WM_PID");
        }
    }
    ~WindowWatch() { xcb_disconnect(m_connection); }

    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool connected() const { return m_root != XCB_NONE; }

    /// A viewable client window of the window manager that belongs to `pid`, if there is one.
    std::optional<xcb_window_t> windowOf(qint64 pid) {
        for (const xcb_window_t window : cardinals(m_root, m_clientList, XCB_ATOM_WINDOW)) {
            const std::vector<uint32_t> owner = cardinals(window, m_pid, XCB_ATOM_CARDINAL);
            if (owner.empty() || owner.front() != pid) {
                continue;
            }
            const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                return window;
            }
        }
        return std::nullopt;
    }

    /// Whether `window` shows more than a plain background: the pixels of its middle column and middle
    /// row, read back from the X server, hold several colours, as text or a picture makes them.
    bool showsContent(xcb_window_t window) {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        if (!geometry || geometry->width < 2 || geometry->height < 2) {
            return false;
        }
        QSet<uint32_t> colours;
        const auto read = [&](int16_t x, int16_t y, uint16_t width, uint16_t height) {
            const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
                m_connection,
                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, width, height, ~0U),
                nullptr));
            if (!image || image->depth < 24) {
                return;
            }
            const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
            const int count = xcb_get_image_data_length(image.get()) / 4;
            for (int index = 0; index < count; ++index) {
                colours.insert(pixels[index] & 0xffffffU);
            }
        };
        read(int16_t(geometry->width / 2), 0, 1, geometry->height);
        read(0, int16_t(geometry->height / 2), geometry->width, 1);
        return colours.size() >= kContentColours;
    }

private:
    xcb_atom_t atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_clientList = XCB_NONE;
    xcb_atom_t m_pid = XCB_NONE;
};

/// What /proc says of a running process: its resident memory and the shared objects it has mapped.
struct Resident {
    double rssMb = 0;
    int libraries = 0;
};

Resident residentOf(qint64 pid) {
    Resident figures;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                figures.rssMb = line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
            }
        }
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        QSet<QByteArray> objects;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QByteArray path = line.mid(line.indexOf('/'));
            if (line.contains('/') && path.contains(".so")) {
                objects.insert(path);
            }
        }
        figures.libraries = int(objects.size());
    }
    return figures;
}

/// Copies the process's /proc/<pid>/smaps to `<QUILLOX_START_PROBE_SMAPS>/<name>.smaps` when that folder
/// is set, to see afterwards what each library and the heap held at the moment measured.
void keepMappings(qint64 pid, const char* name) {
    const QString folder = qEnvironmentVariable("QUILLOX_START_PROBE_SMAPS");
    if (folder.isEmpty()) {
        return;
    }
    QFile mappings(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(QStringLiteral("%1/%2.smaps").arg(folder, QString::fromLatin1(name)));
    if (mappings.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) {
        copy.write(mappings.readAll());
    }
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// One start of a program, timed from the moment before its exec.
class TimedStart {
public:
    TimedStart(const QString& program, const QProcessEnvironment& environment) {
        m_process.setProgram(program);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_clock.start();
        m_process.start();
    }
    ~TimedStart() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    TimedStart(const TimedStart&) = delete;
    TimedStart& operator=(const TimedStart&) = delete;

    qint64 pid() const { return m_process.processId(); }

    /// The milliseconds from the exec until `reached` holds, or nothing when the process ended first or
    /// the wait ran out. The poll sleeps a quarter of a millisecond between looks.
    template <typename Reached>
    std::optional<double> millisecondsUntil(Reached reached) {
        while (m_clock.elapsed() < kWaitMs && m_process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents();
            readOutput();
            if (reached()) {
                return double(m_clock.nsecsElapsed()) / 1e6;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return std::nullopt;
    }

    /// Whether the program has printed a line holding `text`.
    bool printed(const char* text) const { return m_output.contains(text); }

private:
    void readOutput() { m_output += m_process.readAll(); }

    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_output;
};

/// The probe's doubles, and the app's environment pointed at them; signs in once in this process so later
/// starts find a kept session.
class StartProbe {
public:
    StartProbe() {
        m_environment = QProcessEnvironment::systemEnvironment();
        const auto set = [this](const char* key, const QString& value) {
            m_environment.insert(AppConfig::environmentVariable(key), value);
        };
        set(ConfigKeys::kBackendUrl, m_road.backend().baseUrl().toString());
        set(ConfigKeys::kBackendAnonKey, m_road.backend().anonKey());
        set(ConfigKeys::kGatewayUrl, m_road.gateway().baseUrl().toString());
        set(ConfigKeys::kGatewayApiKey, m_road.gateway().apiKey());
        // The speech model is asked for at every start; the gateway double answers that it has none, so
        // no start reaches outside this machine.
        set(ConfigKeys::kSpeechModelUrl, m_road.gateway().baseUrl().toString() + QStringLiteral("/no-model"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    WindowWatch& windows() { return m_windows; }
    const QProcessEnvironment& environment() const { return m_environment; }

    /// Signs in as Ada in this process's own app, picks "Claude Sonnet 4" on Home and hides the window,
    /// leaving the session and the choice kept for the app's next start; what went wrong, or null.
    const char* keepSignedInSession() {
        if (!m_road.start(kWaitMs)) {
            return "the probe's own app did not start";
        }
        if (!m_road.signIn(kWaitMs)) {
            return "the sign-in did not reach Home";
        }
        const std::shared_ptr<HomeCubit> home =
            CubitScope::of<HomeCubit>(m_road.engine().view().findChild<QWidget*>(QStringLiteral("aiInput")));
        if (!home || !QTest::qWaitFor([&] { return !home->state().models.isEmpty(); }, kWaitMs)) {
            return "Home lists no models";
        }
        const auto chosen = std::find_if(
            home->state().models.cbegin(), home->state().models.cend(),
            [](const OpenRouterModelModel& model) { return model.id == u"anthropic/claude-sonnet-4"; });
        if (chosen == home->state().models.cend()) {
            return "the catalogue has no Claude Sonnet 4";
        }
        home->selectModel(*chosen);
        m_road.window().hide();
        QTest::qWait(kSettleMs);
        return nullptr;
    }

private:
    LocalAppRoad m_road;
    WindowWatch m_windows;
    QProcessEnvironment m_environment;
};

QString besideProbe(const char* program) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(program);
}

/// The medians of kStarts alternating starts of the empty window and the app. The app's start counts
/// until its window shows a page; with `printedLine`, also until the app has printed that line.
void measureStarts(benchmark::State& state, StartProbe& probe, const char* name, const char* printedLine) {
    WindowWatch& windows = probe.windows();
    std::vector<double> emptyWindow;
    std::vector<double> appMapped;
    std::vector<double> appWindow;
    std::vector<double> appReady;
    std::vector<double> rss;
    std::vector<double> libraries;
    for (int start = 0; start < kStarts; ++start) {
        {
            TimedStart empty(besideProbe("start_probe_window"), probe.environment());
            const std::optional<double> mapped =
                empty.millisecondsUntil([&] { return windows.windowOf(empty.pid()).has_value(); });
            if (!mapped) {
                state.SkipWithError("the empty window did not show");
                return;
            }
            emptyWindow.push_back(*mapped);
        }
        QTest::qWait(kSettleMs);
        {
            TimedStart app(besideProbe("quillox"), probe.environment());
            std::optional<xcb_window_t> window;
            const std::optional<double> mapped =
                app.millisecondsUntil([&] { return (window = windows.windowOf(app.pid())).has_value(); });
            const std::optional<double> shown =
                mapped ? app.millisecondsUntil([&] { return windows.showsContent(*window); }) : std::nullopt;
            if (!shown) {
                state.SkipWithError("the app's window did not show a page");
                return;
            }
            appMapped.push_back(*mapped);
            appWindow.push_back(*shown);
            if (printedLine != nullptr) {
                const std::optional<double> ready =
                    app.millisecondsUntil([&] { return app.printed(printedLine); });
                if (!ready) {
                    state.SkipWithError("the app did not reach Home with its saved model");
                    return;
                }
                appReady.push_back(*ready);
            }
            const Resident figures = residentOf(app.pid());
            keepMappings(app.pid(), name);
            rss.push_back(figures.rssMb);
            libraries.push_back(figures.libraries);
        }
        QTest::qWait(kSettleMs);
    }
    state.counters["empty_window_ms"] = median(emptyWindow);
    state.counters["mapped_ms"] = median(appMapped);
    state.counters["window_ms"] = median(appWindow);
    state.counters["mapped_ratio"] = median(appMapped) / median(emptyWindow);
    state.counters["window_ratio"] = median(appWindow) / median(emptyWindow);
    if (!appReady.empty()) {
        state.counters["home_ms"] = median(appReady);
    }
    state.counters["rss_mb"] = median(rss);
    state.counters["libraries"] = median(libraries);
}

bool probeReady(benchmark::State& state) {
    if (!ProbedApp<StartProbe>::shared().windows().connected()) {
        state.SkipWithError("no X server; run the probe under bench/run_idle_cpu");
        return false;
    }
    return true;
}

void firstWindow(benchmark::State& state) {
    if (!probeReady(state)) {
        return;
    }
    for (auto _ : state) {
        measureStarts(state, ProbedApp<StartProbe>::shared(), "first_window", nullptr);
    }
}

void signedInHome(benchmark::State& state) {
    if (!probeReady(state)) {
        return;
    }
    StartProbe& probe = ProbedApp<StartProbe>::shared();
    if (const char* failure = probe.keepSignedInSession()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        measureStarts(state, probe, "signed_in_home", kSavedModelRestored);
    }
}

// In this order: the signed-out starts come before the sign-in that the later ones keep.
BENCHMARK(firstWindow)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(signedInHome)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return runAppProbe<StartProbe>(argc, argv);
}
