#include "platform/time/system_clock.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

namespace {

// One timer receiver per thread. Actions are looked up by timer id when the timer fires, so a call
// cancelled from inside another action, or from inside its own, never touches a deleted timer.
class TimerHub final : public QObject {
public:
    static TimerHub& forCurrentThread() {
        thread_local QPointer<TimerHub> hub;
        if (!hub) {
            hub = new TimerHub;
            // Goes with the thread (or the application, on the main thread) that it serves.
            QObject::connect(QThread::currentThread(), &QThread::finished, hub, &QObject::deleteLater);
            if (QCoreApplication::instance() &&
                QThread::currentThread() == QCoreApplication::instance()->thread()) {
                hub->setParent(QCoreApplication::instance());
            }
        }
        return *hub;
    }

    int add(std::chrono::milliseconds delay, std::function<void()> action) {
        const int id = startTimer(delay, Qt::PreciseTimer);
        m_actions.insert(id, std::move(action));
        return id;
    }

    void cancel(int id) {
        if (m_actions.remove(id)) {
            killTimer(id);
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const int id = event->timerId();
        killTimer(id);
        const auto action = m_actions.take(id);
        if (action) {
            action();
        }
    }

private:
    QHash<int, std::function<void()>> m_actions;
};

class QtScheduledCall final : public ScheduledCall {
public:
    QtScheduledCall(TimerHub& hub, int id) : m_hub(&hub), m_id(id) {}
    ~QtScheduledCall() override {
        if (m_hub) {
            m_hub->cancel(m_id);
        }
    }

private:
    QPointer<TimerHub> m_hub;
    int m_id;
};

}  // namespace

Timestamp SystemClock::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Timestamp::fromMicrosecondsSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

std::chrono::microseconds SystemClock::monotonic() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<ScheduledCall> SystemClock::schedule(std::chrono::milliseconds delay,
                                                     std::function<void()> action) {
    TimerHub& hub = TimerHub::forCurrentThread();
    return std::make_unique<QtScheduledCall>(hub, hub.add(delay, std::move(action)));
}
