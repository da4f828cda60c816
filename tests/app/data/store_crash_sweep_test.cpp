#include "support/store_crash_run.h"
#include "support/store_crash_workload.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Far above the disk calls of the workload: a sweep that gets here never completes.
constexpr long long kSweepCallLimit = 5000;
constexpr int kRandomKillRuns = 300;

struct SweepCase {
    const char* name;
    bool powerCut;
};

void PrintTo(const SweepCase& sweep, std::ostream* out) {
    *out << sweep.name;
}

// Runs the child once under `plan` on a fresh folder and checks what it left; the run for the caller.
StoreCrashChildRun runAndCheck(const StoreKillPlan& plan, const std::string& context) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    StoreCrashChildRun run =
        StoreCrashChild(QStringLiteral(QUILLOX_STORE_CRASH_CHILD), dir.path(), plan).finish();
    EXPECT_TRUE(run.killed || run.completed)
        << context << ", " << plan.describe().toStdString() << ": " << run.errorOutput.toStdString();
    const QStringList faults = storeCrashFaults(dir.path(), run.acknowledged);
    EXPECT_TRUE(faults.isEmpty()) << context << ", " << plan.describe().toStdString() << ":\n"
                                  << faults.join(QLatin1Char('\n')).toStdString() << "\nchild:\n"
                                  << run.errorOutput.toStdString();
    return run;
}

class StoreCrashSweep : public ::testing::TestWithParam<SweepCase> {};

// The child dies at disk call 1, 2, 3, … of the box until a run gets through the whole script; after
// every death the stores must open as they are and hold exactly what was acknowledged, or that and the
// operation in flight.
TEST_P(StoreCrashSweep, AcknowledgedOperationsSurviveAKillAtEveryDiskCall) {
    const bool powerCut = GetParam().powerCut;
    for (long long call = 1; call < kSweepCallLimit; ++call) {
        const StoreKillPlan plan{call, powerCut ? std::optional<quint64>(call) : std::nullopt};
        const StoreCrashChildRun run = runAndCheck(plan, "sweep");
        if (::testing::Test::HasFailure()) {
            return;
        }
        if (run.completed) {
            EXPECT_EQ(run.acknowledged, StoreCrashWorkload::operationIds());
            EXPECT_EQ(run.countedCalls, call - 1);
            std::printf("%lld kill points swept\n", call - 1);
            return;
        }
    }
    FAIL() << "no run completed below disk call " << kSweepCallLimit;
}

INSTANTIATE_TEST_SUITE_P(Kills, StoreCrashSweep,
                         ::testing::Values(SweepCase{"process_crash", false}, SweepCase{"power_cut", true}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             return std::string(info.param.name);
                         });

// Kills at disk calls drawn from a seed (QUILLOX_STORE_CRASH_SEED repeats a run), half of them power cuts
// that lose a different part of the un-synced writes each time.
TEST(StoreCrashRandomKills, AcknowledgedOperationsSurviveKillsAtRandomDiskCalls) {
    const quint64 seed = qEnvironmentVariableIsSet("QUILLOX_STORE_CRASH_SEED")
                             ? qEnvironmentVariable("QUILLOX_STORE_CRASH_SEED").toULongLong()
                             : std::random_device{}();
    const std::string context = "seed " + std::to_string(seed);
    const StoreCrashChildRun full = runAndCheck(StoreKillPlan{}, context);
    ASSERT_TRUE(full.completed) << full.errorOutput.toStdString();
    ASSERT_GT(full.countedCalls, 0);

    std::mt19937_64 draw(seed);
    for (int run = 0; run < kRandomKillRuns; ++run) {
        runAndCheck(StoreKillPlan::drawn(draw, full.countedCalls), context + ", run " + std::to_string(run));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
