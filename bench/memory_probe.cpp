// What the app keeps resident: the whole app as the host starts it, on the X server, against the local
// backend and gateway, read from /proc/self/smaps_rollup at three moments a user reaches in turn: the
// first window (signed out), Home with an empty chat after the sign-in, and Home with a 5,000-message
// chat from the local history, scrolled page by page to the top and back to the end. Each benchmark
// reports, in MB: rss_mb (all resident pages), anon_mb (the process's own memory: heap, stacks, pixel
// buffers) and file_mb (pages of mapped files, mostly the libraries' code and data, shared with every
// other program that maps them). The doubles share the process: before_start_mb is what it held with Qt,
// the doubles and the host's window up, before the app started. Needs what bench/idle_cpu needs:
//   bench/run_idle_cpu build/release/bin/memory_probe
// With QUILLOX_MEMORY_PROBE_SMAPS set to a folder, each screen's /proc/self/smaps is kept there, to see
// what each library and the heap hold.

#include "app_probe.h"

#include "features/home/chat/chat_list.h"
#include "features/home/cubit/home_cubit.h"

#include "core/di/service_locator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/state/cubit_scope.h"
#include "data/models/chat_history.h"
#include "engine/engine_view.h"

#include "support/local_app_road.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

constexpr int kWaitMs = 60000;
constexpr int kSettleMs = 3000;
constexpr int kChatMessages = 5000;

struct Resident {
    double rssMb = 0;
    double anonymousMb = 0;
};

Resident resident() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    Resident figures;
    if (!rollup.open(QIODevice::ReadOnly)) {
        return figures;
    }
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) {
            continue;
        }
        const double megabytes = fields.at(1).toDouble() / 1024.0;
        if (fields.first() == "Rss:") {
            figures.rssMb = megabytes;
        } else if (fields.first() == "Anonymous:") {
            figures.anonymousMb = megabytes;
        }
    }
    return figures;
}

/// Copies /proc/self/smaps to `<QUILLOX_MEMORY_PROBE_SMAPS>/<screen>.smaps` when that folder is set, so
/// what each mapping holds can be looked at afterwards.
void keepMappings(const char* screen) {
    const QString folder = qEnvironmentVariable("QUILLOX_MEMORY_PROBE_SMAPS");
    if (folder.isEmpty()) {
        return;
    }
    QFile mappings(QStringLiteral("/proc/self/smaps"));
    QFile copy(QStringLiteral("%1/%2.smaps").arg(folder, QString::fromLatin1(screen)));
    if (mappings.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly)) {
        copy.write(mappings.readAll());
    }
}

/// Runs the event loop as the app's own does, so timers and deferred work run as they would.
void runEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Moves `bar` a page at a time up (`direction` -1) or down (1) to its end, a page per turn of the event
/// loop, as a held Page Up or Page Down key does.
void scrollThrough(QScrollBar* bar, int direction) {
    QEventLoop loop;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, &loop, [&] {
        if (direction < 0 ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum()) {
            loop.quit();
            return;
        }
        bar->setValue(bar->value() + direction * bar->pageStep());
    });
    step.start(0);
    loop.exec();
}

/// A chat as people keep them: short questions and longer Markdown answers with a heading, a list, some
/// emphasis and a code block, each text different.
QList<UnifiedChatMessageModel> longChat(int count) {
    QList<UnifiedChatMessageModel> messages;
    messages.reserve(count);
    const Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1765000000LL * 1000000);
    for (int index = 0; index < count; ++index) {
        UnifiedChatMessageModel message;
        message.id = QStringLiteral("message-%1").arg(index);
        message.timestamp = start + std::chrono::minutes(index);
        if (index % 2 == 0) {
            message.role = ChatRole::user;
            message.isMine = true;
            message.content = QStringLiteral("Question %1: how do I keep a long list responsive?").arg(index);
        } else {
            message.role = ChatRole::assistant;
            message.modelUsed = QStringLiteral("anthropic/claude-sonnet-4");
            message.content =
                QStringLiteral(
                    "## Answer %1\n\nA long list stays responsive when it **only builds what is seen**:\n\n"
                    "- keep the rows' heights, not their widgets;\n- reuse a few row widgets as the view "
                    "moves;\n- lay out *text* once per width.\n\nFor example:\n\n```cpp\nfor (int row = "
                    "first; row <= last; ++row) {\n    show(row);\n}\n```\n\nThat keeps the work at what "
                    "one screen costs, whatever the length of the chat (%1).")
                    .arg(index);
        }
        messages.append(message);
    }
    return messages;
}

/// The app on its first start against the local doubles.
class LongChatApp {
public:
    LongChatApp() : m_beforeStartMb(resident().rssMb), m_started(m_road.start(kWaitMs)) {}

    bool started() const { return m_started; }
    double beforeStartMb() const { return m_beforeStartMb; }

    bool signIn() { return m_road.signIn(kWaitMs); }

    /// Stores a chat of `count` messages in the local history, opens it on Home as "Proceed from here"
    /// does, and scrolls the list a page at a time to the top and back to the end; what went wrong, or
    /// null.
    const char* openLongChat(int count) {
        const auto store = serviceLocator().get<ChatHistoryService>();
        const QString chatId = QStringLiteral("long-chat");
        QCoro::waitFor(store->saveChatHistory(
            ChatHistory::create(chatId, longChat(count), {}, QStringLiteral("A long chat"))));
        std::optional<ChatHistory> stored = QCoro::waitFor(store->getChatHistory(chatId));
        if (!stored) {
            return "the chat was not stored";
        }
        const std::shared_ptr<HomeCubit> home =
            CubitScope::of<HomeCubit>(m_road.engine().view().findChild<QWidget*>(QStringLiteral("aiInput")));
        if (!home) {
            return "Home has no engine";
        }
        QCoro::waitFor(home->startFromHistory(std::move(*stored)));
        ChatList* list = nullptr;
        const bool shown = QTest::qWaitFor(
            [this, &list, count] {
                list = m_road.engine().view().findChild<ChatList*>(QStringLiteral("homeChatList"));
                return list != nullptr && list->isVisible() && list->messages().size() == count;
            },
            kWaitMs);
        if (!shown) {
            return "the chat did not show on Home";
        }
        runEventLoopFor(500);
        scrollThrough(list->verticalScrollBar(), -1);
        runEventLoopFor(500);
        scrollThrough(list->verticalScrollBar(), 1);
        return nullptr;
    }

private:
    LocalAppRoad m_road;
    const double m_beforeStartMb;
    const bool m_started;
};

/// Reads the figures once the screen `reach` leads to has settled; `reach` says what went wrong, or
/// gives null.
template <typename Reach>
void measureResident(benchmark::State& state, const char* screen, Reach reach) {
    LongChatApp& app = ProbedApp<LongChatApp>::shared();
    if (!app.started()) {
        state.SkipWithError("the app did not start; is an X server with a keyring there?");
        return;
    }
    if (const char* failure = reach(app)) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        runEventLoopFor(kSettleMs);
        keepMappings(screen);
        const Resident figures = resident();
        state.counters["rss_mb"] = figures.rssMb;
        state.counters["anon_mb"] = figures.anonymousMb;
        state.counters["file_mb"] = figures.rssMb - figures.anonymousMb;
        state.counters["before_start_mb"] = app.beforeStartMb();
    }
}

void firstWindow(benchmark::State& state) {
    measureResident(state, "first_window", [](LongChatApp&) -> const char* { return nullptr; });
}

void homeEmpty(benchmark::State& state) {
    measureResident(state, "home_empty", [](LongChatApp& app) {
        return app.signIn() ? nullptr : "the sign-in did not reach Home";
    });
}

void homeWithLongChat(benchmark::State& state) {
    measureResident(state, "home_long_chat",
                    [](LongChatApp& app) { return app.openLongChat(kChatMessages); });
}

// In this order: each screen follows from the one before.
BENCHMARK(firstWindow)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeEmpty)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(homeWithLongChat)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return runAppProbe<LongChatApp>(argc, argv);
}
