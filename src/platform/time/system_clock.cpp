#include "platform/time/system_clock.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <utility>

namespace {

// One timer receiver per thread. Actions are looked up by timer id when the timer fires, so a call
// cancelled from inside another action, or from inside its own, never touches a deleted timer. Qt hands a
// freed timer id out again, so each call also carries a serial of its own: the handle of a call that has
// run cancels nothing, even when a later call got its timer id.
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

    /// The timer id and the serial of the new call.
    std::pair<int, quint64> add(std::chrono::milliseconds delay, std::function<void()> action) {
        const int id = startTimer(delay, Qt::PreciseTimer);
        const quint64 serial = ++m_lastSerial;
        m_actions.insert(id, Pending{serial, std::move(action)});
        return {id, serial};
    }

    void cancel(int id, quint64 serial) {
        const auto pending = m_actions.constFind(id);
        if (pending != m_actions.cend() && pending->serial == serial) {
            m_actions.erase(pending);
            killTimer(id);
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const int id = event->timerId();
        killTimer(id);
        const Pending pending = m_actions.take(id);
        if (pending.action) {
            pending.action();
        }
    }

private:
    struct Pending {
        quint64 serial = 0;
        std::function<void()> action;
    };

    QHash<int, Pending> m_actions;
    quint64 m_lastSerial = 0;
};

class QtScheduledCall final : public ScheduledCall {
public:
    QtScheduledCall(TimerHub& hub, std::pair<int, quint64> call)
        : m_hub(&hub), m_id(call.first), m_serial(call.second) {}
    ~QtScheduledCall() override {
        if (m_hub) {
            m_hub->cancel(m_id, m_serial);
        }
    }

private:
    QPointer<TimerHub> m_hub;
    int m_id;
    quint64 m_serial;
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
