// Shared entry of the benchmark programs: Qt's event machinery exists while the benchmarks run. A
// program built with QUILLOX_BENCH_ON_X11 gets a GUI application on the X server instead, one built with
// QUILLOX_BENCH_WIDGETS a GUI application on the offscreen platform.
#if defined(QUILLOX_BENCH_ON_X11) || defined(QUILLOX_BENCH_WIDGETS)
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
#elif defined(QUILLOX_BENCH_WIDGETS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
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
