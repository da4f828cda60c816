// A long run of the local stores' crash test, by hand: the store workload child killed again and again at a
// random disk call of the box (half of the kills power cuts that lose part of the un-synced writes), the
// stores checked after each kill as the next start of the app finds them. Prints its figures at the end.
//
//   store_crash_stress [--kills 10000] [--seed <n>] [--jobs 3]
#include "support/store_crash_run.h"
#include "support/store_crash_workload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <set>

namespace {

// Learns from one unkilled run how many disk calls the workload makes, then starts the asked
// number of runs with kill plans drawn from that count. Up to `jobs` runs are in flight at a time,
// and the oldest is settled first: its child is waited for, its folder checked, its result added
// to the shared figures. The exit code is 1 when the unkilled run does not complete or any later
// run fails.
constexpr int kStressShownFailures = 5;

struct StressOptions {
    long long kills = 10000;
    // Without --seed each start draws another seed; main prints it first, so the value can be
    // passed back in.
    quint64 seed = std::random_device{}();
    int jobs = 3;
};

// Members go in reverse order, so the child object is destroyed before the folder it was given is
// removed.
struct StressRun {
    QTemporaryDir dir;
    StoreKillPlan plan;
    std::unique_ptr<StoreCrashChild> child;
};

// A child that was neither killed nor completed counts only in `runs` and `failures`, apart from
// the operations it acknowledged.
struct StressFigures {
    long long runs = 0;
    long long kills = 0;
    long long powerCuts = 0;
    long long completed = 0;
    long long failures = 0;
    long long acknowledged = 0;
    std::set<long long> killPoints;
};

StressOptions parseStressOptions(const QStringList& arguments) {
    StressOptions options;
    // Arguments are taken in pairs: an unknown name is skipped with its value, and a last name
    // without a value is ignored. "--kills 500 --jobs" sets the kills and leaves three jobs.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (name == QLatin1String("--kills")) {
            options.kills = value.toLongLong();
        } else if (name == QLatin1String("--seed")) {
            options.seed = value.toULongLong();
        } else if (name == QLatin1String("--jobs")) {
            // With no job allowed, main's loop would start nothing and then take the front of an
            // empty queue.
            options.jobs = qMax(1, value.toInt());
        }
    }
    return options;
}

std::unique_ptr<StressRun> startStressRun(const StoreKillPlan& plan) {
    auto run = std::make_unique<StressRun>();
    run->plan = plan;
    run->child =
        std::make_unique<StoreCrashChild>(QStringLiteral(QUILLOX_STORE_CRASH_CHILD), run->dir.path(), plan);
    return run;
}

// Waits for `run`, checks its folder and adds it to the figures; false when it failed.
bool settleStressRun(StressRun& run, StressFigures& figures) {
    // The check reads the folder the child writes to, so the child must have ended first.
    const StoreCrashChildRun ended = run.child->finish();
    QStringList faults = storeCrashFaults(run.dir.path(), ended.acknowledged);
    if (!ended.killed && !ended.completed) {
        faults.prepend(QStringLiteral("the child failed: ") + ended.errorOutput);
    }
    ++figures.runs;
    figures.acknowledged += ended.acknowledged.size();
    if (ended.killed) {
        ++figures.kills;
        // Only points where a kill took place are kept; a run that completes before its point adds
        // none.
        figures.killPoints.insert(run.plan.killAt);
        figures.powerCuts += run.plan.powerCutSeed ? 1 : 0;
    }
    figures.completed += ended.completed ? 1 : 0;
    if (faults.isEmpty()) {
        return true;
    }
    // Every failure is counted, but only the first five are printed: the sixth makes this 6 <= 5.
    if (++figures.failures <= kStressShownFailures) {
        std::printf("FAILED (%s):\n%s\n", run.plan.describe().toUtf8().constData(),
                    faults.join(QLatin1Char('\n')).toUtf8().constData());
        std::fflush(stdout);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const StressOptions options = parseStressOptions(QCoreApplication::arguments());
    std::printf("store crash stress: %lld kills, seed %llu, %d children at a time\n", options.kills,
                static_cast<unsigned long long>(options.seed), options.jobs);
    QElapsedTimer clock;
    clock.start();

    StressFigures figures;
    // Its call count is the range the kill points are drawn from, so nothing can start before this
    // run has ended well.
    const std::unique_ptr<StressRun> full = startStressRun(StoreKillPlan{});
    const StoreCrashChildRun fullRun = full->child->finish();
    if (!fullRun.completed || fullRun.countedCalls <= 0) {
        std::printf("the workload does not run without a kill: %s\n",
                    fullRun.errorOutput.toUtf8().constData());
        return 1;
    }
    std::printf("the workload: %lld operations, %lld disk calls of the box\n",
                static_cast<long long>(StoreCrashWorkload::operationIds().size()), fullRun.countedCalls);
    std::fflush(stdout);

    // All plans come from this one generator in the order the runs start, whatever the number of
    // jobs.
    std::mt19937_64 draw(options.seed);
    std::deque<std::unique_ptr<StressRun>> inFlight;
    long long started = 0;
    while (started < options.kills || !inFlight.empty()) {
        // With 4 kills and 3 jobs, three runs start, the first is settled, the fourth takes its
        // place, and the outer loop then drains the rest.
        while (started < options.kills && static_cast<int>(inFlight.size()) < options.jobs) {
            inFlight.push_back(startStressRun(StoreKillPlan::drawn(draw, fullRun.countedCalls)));
            ++started;
        }
        // A later run that ends sooner waits its turn here. The result can be dropped, since the
        // figures hold the failures.
        settleStressRun(*inFlight.front(), figures);
        inFlight.pop_front();
    }

    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("runs %lld, kills %lld (power cuts %lld), completed without a kill %lld, failures %lld\n",
                figures.runs, figures.kills, figures.powerCuts, figures.completed, figures.failures);
    std::printf("operations acknowledged %lld (%.1f a run), distinct kill points %zu of %lld\n",
                figures.acknowledged,
                figures.runs ? double(figures.acknowledged) / double(figures.runs) : 0.0,
                figures.killPoints.size(), fullRun.countedCalls);
    std::printf("wall time %.1f s (%.1f ms a run)\n", seconds,
                figures.runs ? seconds * 1000.0 / double(figures.runs) : 0.0);
    return figures.failures == 0 ? 0 : 1;
}
