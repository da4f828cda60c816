#pragma once

#include "host/general/process_memory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

/// The one app of a probe whose benchmarks follow one another as a user's screens do: made by the first
/// benchmark that asks for it, ended by runAppProbe while Qt still runs.
template <typename App>
class ProbedApp {
public:
    static App& shared() {
        if (!instance()) {
            instance() = std::make_unique<App>();
        }
        return *instance();
    }
    static void end() { instance().reset(); }

private:
    static std::unique_ptr<App>& instance() {
        static std::unique_ptr<App> app;
        return app;
    }
};

/// The main function of a probe of the whole app on the X server, with the allocator settings and the
/// application names the host sets; the platform is chosen before Qt starts.
template <typename App>
int runAppProbe(int argc, char** argv) {
    returnLargeBlocksWhenFreed();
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
    ProbedApp<App>::end();
    return 0;
}
