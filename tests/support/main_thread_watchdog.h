#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

/// Ends the test program with a failure, and every thread's stack when gdb is installed, when the main
/// thread stops taking events for `limit`: a hung event loop would otherwise leave the test waiting until
/// the runner's own time-out, with no word on why.
class MainThreadWatchdog {
public:
    explicit MainThreadWatchdog(std::chrono::milliseconds limit) : m_limit(limit) {
        m_thread = std::thread([this] { watch(); });
    }
    ~MainThreadWatchdog() {
        m_stop = true;
        m_thread.join();
    }
    MainThreadWatchdog(const MainThreadWatchdog&) = delete;
    MainThreadWatchdog& operator=(const MainThreadWatchdog&) = delete;

private:
    void watch() {
        using Clock = std::chrono::steady_clock;
        while (!m_stop) {
            const Clock::time_point asked = Clock::now();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [answered] { *answered = true; }, Qt::QueuedConnection);
            while (!*answered && !m_stop) {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
                if (waited > m_limit) {
                    std::fprintf(stderr, "FAILED: the main thread has not answered for %lld ms\n",
                                 static_cast<long long>(waited.count()));
                    std::fflush(stderr);
                    printStacks();
                    std::_Exit(EXIT_FAILURE);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Where every thread waits, when a debugger is at hand to say.
    static void printStacks() {
        const QByteArray command = "gdb -p " + QByteArray::number(QCoreApplication::applicationPid()) +
                                   " -batch -ex 'thread apply all bt 30' 1>&2 2>/dev/null";
        if (std::system("command -v gdb > /dev/null") == 0) {
            std::fflush(stderr);
            [[maybe_unused]] const int status = std::system(command.constData());
        }
    }

    std::chrono::milliseconds m_limit;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
