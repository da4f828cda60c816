// Time and peak memory of the document parser over each hostile fixture: every one must be read or
// refused within 2 s and 200 MB of resident memory above the harness's start (counters parse_ms and
// peak_rss_above_start_mb; within_targets is 1 when both hold).
//
// BM_ReadHostileFileInTheWorker reads each fixture as the App does: through the parser service, in the
// document worker under its limits. Its counters are the whole read as the App waits for it (read_ms),
// the worker's CPU time (worker_cpu_ms) and the largest resident memory of any worker this program has
// waited for (worker_peak_rss_mb): run one fixture per program (--benchmark_filter) for a figure of its
// own. The kernel counts in a child's peak what this program held when it started the child, which is
// the fixture's bytes at least; the worker's own peak is at most that figure.

#include "core/services/file_parser/file_parser.h"
#include "core/services/file_parser/universal_file_parser_service.h"

#include "support/await_task.h"
#include "support/hostile_files.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

namespace {

constexpr double kTargetMilliseconds = 2000;
constexpr double kTargetMegabytes = 200;

// A line of /proc/self/status such as "VmHWM", in kilobytes.
qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').constFirst().toLongLong();
        }
    }
    return 0;
}

const qint64 kHarnessStartKilobytes = statusKilobytes("VmRSS");

// Starts the peak resident memory afresh from what is resident now, once the memory the heap keeps
// free (from building the fixture, or an earlier one) is given back.
void resetPeakMemory() {
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

// The counters both ways of reading a hostile file report: its size, the text it gave, and whether the
// slowest read and the peak memory stayed within the targets.
void countOutcome(benchmark::State& state, qsizetype fileBytes, qsizetype textChars, bool succeeded,
                  double worstMilliseconds, double peakMegabytes) {
    state.counters["file_mb"] = double(fileBytes) / (1024 * 1024);
    state.counters["text_chars"] = double(textChars);
    state.counters["succeeded"] = succeeded ? 1 : 0;
    state.counters["within_targets"] =
        worstMilliseconds <= kTargetMilliseconds && peakMegabytes <= kTargetMegabytes ? 1 : 0;
}

void BM_ParseHostileFile(benchmark::State& state, const HostileFiles::Fixture& fixture) {
    const QByteArray bytes = fixture.make();
    const QString path = QString::fromLatin1(fixture.fileName);
    const QString mimeType = QStringLiteral("application/octet-stream");
    double worstMilliseconds = 0;
    qint64 textChars = 0;
    bool succeeded = false;
    resetPeakMemory();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const FileParseResult result = FileParser::parse(bytes, path, mimeType);
        worstMilliseconds = std::max(worstMilliseconds, double(timer.nsecsElapsed()) / 1e6);
        textChars = result.content.size();
        succeeded = result.success;
    }
    const double peakMegabytes = double(statusKilobytes("VmHWM") - kHarnessStartKilobytes) / 1024;
    state.counters["parse_ms"] = worstMilliseconds;
    state.counters["peak_rss_above_start_mb"] = peakMegabytes;
    countOutcome(state, bytes.size(), textChars, succeeded, worstMilliseconds, peakMegabytes);
}

double milliseconds(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// CPU time, in milliseconds, of every child process this program has waited for.
double childrenCpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// The largest resident memory, in megabytes, of any child process this program has waited for.
double childrenPeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void BM_ReadHostileFileInTheWorker(benchmark::State& state, const HostileFiles::Fixture& fixture) {
    const QByteArray bytes = fixture.make();
    const QString path = QString::fromLatin1(fixture.fileName);
    const QString mimeType = QStringLiteral("application/octet-stream");
    const UniversalFileParserService service;
    double worstMilliseconds = 0;
    double worstCpuMilliseconds = 0;
    qint64 textChars = 0;
    bool succeeded = false;
    for (auto _ : state) {
        // A child's peak counts what its parent held when it started the worker.
        resetPeakMemory();
        const double cpuBefore = childrenCpuMilliseconds();
        QElapsedTimer timer;
        timer.start();
        const FileParseResult result = awaitTask(service.parseFile(bytes, path, mimeType));
        worstMilliseconds = std::max(worstMilliseconds, double(timer.nsecsElapsed()) / 1e6);
        worstCpuMilliseconds = std::max(worstCpuMilliseconds, childrenCpuMilliseconds() - cpuBefore);
        textChars = result.content.size();
        succeeded = result.success;
        if (!result.success) {
            state.SetLabel(result.error.value_or(QString()).toStdString());
        }
    }
    const double workerPeakMegabytes = childrenPeakMegabytes();
    state.counters["read_ms"] = worstMilliseconds;
    state.counters["worker_cpu_ms"] = worstCpuMilliseconds;
    state.counters["worker_peak_rss_mb"] = workerPeakMegabytes;
    countOutcome(state, bytes.size(), textChars, succeeded, worstMilliseconds, workerPeakMegabytes);
}

const bool kRegistered = [] {
    for (const HostileFiles::Fixture& fixture : HostileFiles::all()) {
        benchmark::RegisterBenchmark((std::string("BM_ParseHostileFile/") + fixture.name).c_str(),
                                     BM_ParseHostileFile, fixture)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    for (const HostileFiles::Fixture& fixture : HostileFiles::all()) {
        benchmark::RegisterBenchmark((std::string("BM_ReadHostileFileInTheWorker/") + fixture.name).c_str(),
                                     BM_ReadHostileFileInTheWorker, fixture)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    return true;
}();

}  // namespace
