// What the app costs while nothing happens: the whole app as the host starts it, on the X server,
// signed in against the local backend and gateway, left alone on each screen for 10 s once it has
// settled. Each benchmark reports the share of one core the process used meanwhile (core_percent);
// an idle screen should stay at a few percent at most. Needs an X server with a window manager and a
// keyring, as bench/run_idle_cpu provides:
//   bench/run_idle_cpu build/release/bin/idle_cpu

#include "features/home/widgets/ai_input.h"
#include "start/app_main.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "core/di/service_locator.h"
#include "core/services/overlay_manager_service.h"
#include "core/services/showcase_service.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/permissions_service.h"
#include "host/general/single_instance.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/time/clock.h"

#include "support/fake_xdg_tools.h"
#include "support/local_backend/local_backend.h"
#include "support/local_gateway.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoroTask>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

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

/// The app with its host, as the host program wires them, against local doubles of the backend and the
/// gateway in this process. One for the whole run: the screens follow one another as a user's would.
class IdleApp {
public:
    IdleApp() {
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(QStringLiteral("anthropic/claude-sonnet-4"),
                                 QStringLiteral("Claude Sonnet 4"))});
        QProcessEnvironment environment;
        const auto set = [&environment](const char* key, const QString& value) {
            environment.insert(AppConfig::environmentVariable(key), value);
        };
        set(ConfigKeys::kBackendUrl, m_backend.baseUrl().toString());
        set(ConfigKeys::kBackendAnonKey, m_backend.anonKey());
        set(ConfigKeys::kGatewayUrl, m_gateway.baseUrl().toString());
        set(ConfigKeys::kGatewayApiKey, m_gateway.apiKey());
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));

        m_instance.listen();
        QObject::connect(&m_instance, &SingleInstance::linkReceived, &m_window,
                         [this](const QString& link) { m_links.deliver(link); });
        m_window.setupOverlayChannel(m_engine.hostMessenger());
        m_delegate.registerMainHostWindow(m_window, m_engine.hostMessenger());
        m_window.show();
        m_delegate.applicationDidFinishLaunching();
        m_start = std::make_unique<QCoro::Task<>>(appMain(m_engine));
        m_started = QTest::qWaitFor(
            [this] { return app() != nullptr && shown(QStringLiteral("googleSignInButton")); }, kWaitMs);
        if (m_started) {
            // The input bar's guided tour would dim the window once; it was taken on an earlier start.
            QCoro::waitFor(serviceLocator().get<ShowcaseService>()->markAIInputShowcaseCompleted());
        }
    }

    /// Made by the first benchmark, ended by main() while Qt still runs.
    static std::unique_ptr<IdleApp>& instance() {
        static std::unique_ptr<IdleApp> app;
        return app;
    }
    static IdleApp& shared() {
        if (!instance()) {
            instance() = std::make_unique<IdleApp>();
        }
        return *instance();
    }

    bool started() const { return m_started; }

    bool signIn() {
        m_engine.view().findChild<QCheckBox*>(QStringLiteral("termsCheckbox"))->setChecked(true);
        click(QStringLiteral("googleSignInButton"));
        if (!QTest::qWaitFor([this] { return m_browser.ran(QStringLiteral("xdg-open")); }, kWaitMs)) {
            return false;
        }
        const QUrlQuery query(QUrl(m_browser.argumentsOf(QStringLiteral("xdg-open")).value(0)));
        const QString redirectTo = query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
        const QString code = m_backend.makeAuthCode(
            QString::fromLatin1(LocalBackend::kAdaId),
            query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded), redirectTo);
        QUrl link(redirectTo);
        QUrlQuery linkQuery(link);
        linkQuery.addQueryItem(QStringLiteral("code"), code);
        link.setQuery(linkQuery);
        const SingleInstance secondStart(m_instanceName);
        return secondStart.forwardToRunning({link.toString(QUrl::FullyEncoded)}) &&
               QTest::qWaitFor([this] { return location() == u"/home" && shown(QStringLiteral("aiInput")); },
                               kWaitMs);
    }

    /// Sends prompts until the chat holds `count` messages, each answered before the next goes.
    bool fillChat(int count) {
        auto* input = m_engine.view().findChild<AIInput*>(QStringLiteral("aiInput"));
        for (int sent = 0; input != nullptr && sent < count / 2; ++sent) {
            const qsizetype answered = m_gateway.completionBodies().size();
            input->setText(
                QStringLiteral("Prompt number %1: tell me something about idle programs.").arg(sent));
            QCoro::waitFor(input->handleSendMessage());
            if (!QTest::qWaitFor(
                    [&] { return m_gateway.completionBodies().size() > answered && input->text().isEmpty(); },
                    kWaitMs)) {
                return false;
            }
        }
        return input != nullptr;
    }

    bool go(const QString& path) {
        app()->mainRouter().router().go(path);
        return QTest::qWaitFor([&] { return location() == path; }, kWaitMs);
    }

    bool showOverlay() {
        QCoro::waitFor(OverlayManagerService::instance().showOverlay());
        return QTest::qWaitFor(
            [this] { return m_engine.view().window() != &m_window && m_engine.view().isVisible(); }, kWaitMs);
    }

    bool hideOverlay() {
        QCoro::waitFor(OverlayManagerService::instance().hideOverlay());
        return QTest::qWaitFor([this] { return !m_engine.view().isVisible(); }, kWaitMs);
    }

private:
    ZunoApp* app() { return qobject_cast<ZunoApp*>(m_engine.view().rootWidget()); }
    QString location() { return app()->mainRouter().router().currentLocation(); }
    bool shown(const QString& name) {
        const QWidget* widget = m_engine.view().findChild<QWidget*>(name);
        return widget != nullptr && widget->isVisible();
    }
    void click(const QString& name) {
        QWidget* widget = m_engine.view().findChild<QWidget*>(name);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    QTemporaryDir m_socketFolder;
    FakeXdgTools m_browser;
    LocalBackend m_backend;
    LocalGateway m_gateway;
    Engine m_engine;
    LinkChannel m_links{m_engine.hostMessenger(), std::nullopt};
    const QString m_instanceName = m_socketFolder.filePath(QStringLiteral("instance"));
    SingleInstance m_instance{m_instanceName};
    PermissionsService m_permissions;
    AppDelegate m_delegate{Clock::system(), X11Workspace::shared(), FocusTracker::shared(),
                           CapsLockMonitor::shared(), m_permissions};
    MainHostWindow m_window{m_engine.view()};
    std::unique_ptr<QCoro::Task<>> m_start;
    bool m_started = false;
};

/// Runs the event loop as the app's own does; QTest::qWait would wake every 10 ms, which costs more than
/// what is measured.
void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Lets the screen settle, then reports the process's CPU time over the measured span as a share of
/// one core.
void measureIdle(benchmark::State& state, const char* screen, bool reached) {
    if (!reached) {
        state.SkipWithError("the screen was not reached");
        return;
    }
    for (auto _ : state) {
        runEventLoopFor(kSettleMs);
        // A mark for a profiler attached from outside: the span measured starts now.
        std::fprintf(stderr, "idle_cpu: measuring %s\n", screen);
        const double before = processCpuSeconds();
        runEventLoopFor(kMeasuredMs);
        const double used = processCpuSeconds() - before;
        state.counters["core_percent"] = 100.0 * used / (kMeasuredMs / 1000.0);
    }
}

bool appStarted(benchmark::State& state) {
    if (!IdleApp::shared().started()) {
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
        measureIdle(state, "homeEmpty", IdleApp::shared().signIn());
    }
}

void homeWithChat(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "homeWithChat", IdleApp::shared().fillChat(kChatMessages));
    }
}

void chatHistory(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "chatHistory", IdleApp::shared().go(QStringLiteral("/chat-history")));
    }
}

void account(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "account", IdleApp::shared().go(QStringLiteral("/account")));
    }
}

void overlayShown(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "overlayShown",
                    IdleApp::shared().go(QStringLiteral("/home")) && IdleApp::shared().showOverlay());
    }
}

void overlayHidden(benchmark::State& state) {
    if (appStarted(state)) {
        measureIdle(state, "overlayHidden", IdleApp::shared().hideOverlay());
    }
}

// In this order: each screen follows from the one before.
BENCHMARK(signInScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeEmpty)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeWithChat)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(chatHistory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(account)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(overlayShown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(overlayHidden)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quillox"));
    QApplication::setApplicationName(QStringLiteral("quillox"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    IdleApp::instance().reset();
    return 0;
}
