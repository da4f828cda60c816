// Shared entry of the benchmark programs: Qt's event machinery exists while the benchmarks run. A
// program built with QUILLOX_BENCH_ON_X11 gets a GUI application on the X server instead.
#ifdef QUILLOX_BENCH_ON_X11
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
#ifdef QUILLOX_BENCH_ON_X11
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    BenchApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
