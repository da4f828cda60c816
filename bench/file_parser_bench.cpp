// Time and peak memory of the document parser over each hostile fixture: every one must be read or
// refused within 2 s and 200 MB of resident memory above the harness's start (counters parse_ms and
// peak_rss_above_start_mb; within_targets is 1 when both hold).

#include "core/services/file_parser/file_parser.h"

#include "support/hostile_files.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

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
    state.counters["file_mb"] = double(bytes.size()) / (1024 * 1024);
    state.counters["text_chars"] = double(textChars);
    state.counters["succeeded"] = succeeded ? 1 : 0;
    state.counters["within_targets"] =
        worstMilliseconds <= kTargetMilliseconds && peakMegabytes <= kTargetMegabytes ? 1 : 0;
}

const bool kRegistered = [] {
    for (const HostileFiles::Fixture& fixture : HostileFiles::all()) {
        benchmark::RegisterBenchmark((std::string("BM_ParseHostileFile/") + fixture.name).c_str(),
                                     BM_ParseHostileFile, fixture)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
    }
    return true;
}();

}  // namespace
