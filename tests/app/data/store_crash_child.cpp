// Runs the store workload on a box folder under the kill-switch VFS, printing "ack <operation id>" after
// each operation whose store reported success and "done <disk calls>" once the stores are closed. The
// crash tests kill it at a chosen disk call and check what it left behind.
#include "core/helpers/exception_text.h"
#include "core/logging/logger.h"

#include "support/kill_switch_vfs.h"
#include "support/store_crash_workload.h"
#include "support/task_outcome.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<> runCrashWorkload(StoreCrashWorkload& workload) {
    co_await workload.open();
    const QStringList ids = StoreCrashWorkload::operationIds();
    for (qsizetype index = 0; index < ids.size(); ++index) {
        co_await workload.perform(index);
        std::printf("ack %s\n", ids.at(index).toUtf8().constData());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    KillSwitchVfs::installFromEnvironment();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_child <box folder>\n");
        return 2;
    }
    // Standard output carries the acknowledgements alone.
    Logger::global().configure(LogLevel::warning);
    Logger::global().setPrinter(
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); });
    {
        StoreCrashWorkload workload(QString::fromLocal8Bit(argv[1]));
        if (const std::exception_ptr failure = failureOf(runCrashWorkload(workload))) {
            std::fprintf(stderr, "failed: %s\n", exceptionText(failure).toUtf8().constData());
            return 3;
        }
    }
    std::printf("done %lld\n", KillSwitchVfs::countedCalls());
    return 0;
}
