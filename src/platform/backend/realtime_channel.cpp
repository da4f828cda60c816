/*
 * Runs one topic of the realtime socket as a state machine and hands its row changes to the
 * listeners. subscribe() leads to sendJoin(), whose reply goes to joinAnswered() and ends in
 * joined, or through joinFailed() in errored with a later rejoin. The client reports the socket's
 * opening and closing and passes incoming messages to receive(). Listeners have to be added before
 * the join, because the join message carries them. Coroutines that wait for a join or a leave are
 * parked on a shared Completion, which can outlive the channel.
 */
#include "platform/backend/realtime_channel.h"

#include "platform/backend/realtime_client.h"
#include "platform/time/clock.h"

#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace {

// Serves as the key in the join message, the key in its reply and the event name of a change, so
// the three cannot drift apart.
const QString kPostgresChangesKey = QStringLiteral("postgres_changes");

}  // namespace

/// The end of a leave or of a join's wait, with its outcome, for the coroutines that wait for it. Waiters
/// resume from the event loop, never inside the socket or clock callback that ended it.
class RealtimeChannel::Completion {
public:
    // What co_await takes; copies (the coroutine machinery may make them) share the one completion.
    struct Awaiter {
        // Shared ownership keeps the outcome readable after the channel has let go of its pointer
        // or is destroyed.
        std::shared_ptr<Completion> completion;

        bool await_ready() const noexcept { return completion->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { completion->m_waiters.push_back(waiter); }
        bool await_resume() const noexcept { return completion->m_outcome; }
    };

    void complete(bool outcome) {
        // The first outcome stands; a later call changes nothing.
        if (m_done) {
            return;
        }
        m_done = true;
        m_outcome = outcome;
        // Taking the list out first leaves no handle behind that could be resumed a second time.
        for (const std::coroutine_handle<> waiter : std::exchange(m_waiters, {})) {
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
        }
    }

private:
    bool m_done = false;
    bool m_outcome = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

RealtimeChannel::RealtimeChannel(RealtimeClient& client, QString topic)
    : QObject(&client), m_client(client), m_topic(std::move(topic)) {}

// Waiters still parked here resume after the channel is gone, so unsubscribe() and waitForJoin()
// must not touch members after their co_await. A pending leave counts as done, a pending join as
// failed.
RealtimeChannel::~RealtimeChannel() {
    m_replyTimeout.reset();
    m_rejoinCall.reset();
    if (m_leaving) {
        m_leaving->complete(true);
    }
    if (m_joinAnswer) {
        m_joinAnswer->complete(false);
    }
}

RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangesFilter filter, ChangeHandler handler) {
    m_bindings.append({std::move(filter), std::move(handler), 0});
    return *this;
}

void RealtimeChannel::subscribe() {
    // m_leaving is never cleared, so a channel that has begun to leave cannot be subscribed again;
    // ask the client for a new one.
    if (m_state != State::closed || m_leaving) {
        return;
    }
    setState(State::joining);
    m_client.ensureConnected();
    // While the socket is still connecting, the channel just stays in joining, and socketOpened()
    // sends the join.
    if (m_client.isConnected()) {
        sendJoin();
    }
}

QCoro::Task<bool> RealtimeChannel::waitForJoin() {
    if (m_state != State::joining || m_leaving) {
        co_return m_state == State::joined;
    }
    // Callers that wait during the same join share one completion; setState() takes it away once
    // the join is decided.
    if (!m_joinAnswer) {
        m_joinAnswer = std::make_shared<Completion>();
    }
    Completion::Awaiter answer{m_joinAnswer};
    co_return co_await answer;
}

QCoro::Task<> RealtimeChannel::unsubscribe() {
    // A second call while the leave runs skips to the wait below and ends with the first.
    if (!m_leaving) {
        m_leaving = std::make_shared<Completion>();
        m_replyTimeout.reset();
        m_rejoinCall.reset();
        // A channel in joining without a ref has only waited for the socket. The server knows
        // nothing of it, so there is no leave to send and it finishes at once.
        const bool joinSent = m_state == State::joined || (m_state == State::joining && !m_joinRef.isEmpty());
        if (joinSent && m_client.isConnected()) {
            setState(State::leaving);
            const QString ref = m_client.push(m_topic, QStringLiteral("phx_leave"), {},
                                              [this](const QString&, const QJsonObject&) { finishLeave(); });
            m_replyTimeout = m_client.m_clock.schedule(RealtimeClient::kReplyTimeout, [this, ref] {
                // The reply handler holds this channel, which is deleted soon after; a late reply
                // must not find it.
                m_client.forgetReply(ref);
                finishLeave();
            });
        } else {
            finishLeave();
        }
    }
    Completion::Awaiter leaving{m_leaving};
    co_await leaving;
}

// Settles the join wait before the signal goes out. Any move out of joining ends that wait, with
// true only for joined: going from joining to leaving, for example, answers false.
void RealtimeChannel::setState(State state) {
    if (m_state == state) {
        return;
    }
    m_state = state;
    if (state != State::joining && m_joinAnswer) {
        std::exchange(m_joinAnswer, nullptr)->complete(state == State::joined);
    }
    Q_EMIT stateChanged(state);
}

// The order of the listeners here must stay that of m_bindings, since joinAnswered() matches the
// server's ids to them by position.
QJsonObject RealtimeChannel::joinPayload() const {
    QJsonArray changes;
    for (const Binding& binding : m_bindings) {
        QJsonObject change{{QStringLiteral("event"), binding.filter.event},
                           {QStringLiteral("schema"), binding.filter.schema},
                           {QStringLiteral("table"), binding.filter.table}};
        if (!binding.filter.filter.isEmpty()) {
            change.insert(QStringLiteral("filter"), binding.filter.filter);
        }
        changes.append(change);
    }
    const QJsonObject config{{QStringLiteral("broadcast"),
                              QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
                             {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}}},
                             {kPostgresChangesKey, changes}};
    return {{QStringLiteral("config"), config}, {QStringLiteral("access_token"), m_client.joinToken()}};
}

// Used for the first join and for rejoins. Dropping both timers first keeps an older wait or a
// planned rejoin from firing into this attempt.
void RealtimeChannel::sendJoin() {
    m_replyTimeout.reset();
    m_rejoinCall.reset();
    setState(State::joining);
    m_joinRef = m_client.push(
        m_topic, QStringLiteral("phx_join"), joinPayload(),
        [this](const QString& status, const QJsonObject& response) { joinAnswered(status, response); });
    // The socket was not open and nothing was sent, so no timeout is started; the next open sends
    // the join.
    if (m_joinRef.isEmpty()) {
        return;
    }
    m_replyTimeout = m_client.m_clock.schedule(RealtimeClient::kReplyTimeout, [this] {
        m_client.forgetReply(m_joinRef);
        joinFailed(QStringLiteral("the join was not answered in time"));
    });
}

void RealtimeChannel::joinAnswered(const QString& status, const QJsonObject& response) {
    m_replyTimeout.reset();
    if (m_state != State::joining) {
        return;
    }
    if (status != u"ok") {
        const QString reason = response.value(u"reason").toString();
        joinFailed(reason.isEmpty() ? QStringLiteral("the join was refused") : reason);
        return;
    }
    // The server numbers the listeners in the order they were sent; changes name the numbers they match.
    const QJsonArray confirmed = response.value(kPostgresChangesKey).toArray();
    // A listener without an entry in the reply gets 0: with three listeners and two confirmed
    // entries, the third has id 0.
    for (int index = 0; index < m_bindings.size(); ++index) {
        m_bindings[index].serverId =
            index < confirmed.size() ? confirmed.at(index).toObject().value(u"id").toInteger() : 0;
    }
    // The next failure starts again at the shortest delay.
    m_rejoinAttempts = 0;
    setState(State::joined);
}

// The signal comes last, so a slot of failed() that unsubscribes also cancels the rejoin just
// scheduled.
void RealtimeChannel::joinFailed(const QString& reason) {
    setState(State::errored);
    scheduleRejoin();
    Q_EMIT failed(reason);
}

void RealtimeChannel::scheduleRejoin() {
    if (!m_client.isConnected()) {
        // The socket's next open joins again.
        return;
    }
    // The counter is passed before it grows: attempts 0, 1, 2 and 3 wait 1, 2, 5 and 10 s, and
    // later ones stay at 10 s.
    m_rejoinCall = m_client.m_clock.schedule(RealtimeClient::retryDelay(m_rejoinAttempts++), [this] {
        m_rejoinCall.reset();
        sendJoin();
    });
}

// The reply, its timeout, a closed socket and a server message can each lead here, and m_left lets
// only the first through. Needs m_leaving, which unsubscribe() sets beforehand. The client deletes
// the channel later, not within this call.
void RealtimeChannel::finishLeave() {
    m_replyTimeout.reset();
    if (m_left) {
        return;
    }
    m_left = true;
    setState(State::closed);
    m_leaving->complete(true);
    m_client.removeChannel(this);
}

// Channels never subscribed stay closed. None is still joined at this point, since socketClosed()
// moved those to errored.
void RealtimeChannel::socketOpened() {
    if (m_state == State::joining || m_state == State::errored) {
        sendJoin();
    }
}

// No rejoin is timed here because the next open does it. A leave in progress counts as complete,
// as the topic ended with the connection. A first connect that fails also moves joining to
// errored, which answers waitForJoin() with false.
void RealtimeChannel::socketClosed() {
    m_replyTimeout.reset();
    m_rejoinCall.reset();
    m_joinRef.clear();
    if (m_state == State::leaving) {
        finishLeave();
    } else if (m_state == State::joined || m_state == State::joining) {
        setState(State::errored);
    }
}

void RealtimeChannel::receive(const QString& event, const QJsonObject& payload) {
    if (event == kPostgresChangesKey) {
        // Before the join reply the listeners have no server ids to match against.
        if (m_state != State::joined) {
            return;
        }
        const QJsonObject data = payload.value(u"data").toObject();
        const RealtimeChange change{
            .eventType = data.value(u"type").toString(),
            .schema = data.value(u"schema").toString(),
            .table = data.value(u"table").toString(),
            .commitTimestamp = data.value(u"commit_timestamp").toString(),
            .newRecord = data.value(u"record").toObject(),
            .oldRecord = data.value(u"old_record").toObject(),
        };
        const QJsonArray ids = payload.value(u"ids").toArray();
        // A copy: a handler may unsubscribe, or add listeners, while it runs.
        const QList<Binding> bindings = m_bindings;
        // One change can reach several listeners: ids of 7 and 9 call the handlers whose serverId
        // is 7 or 9.
        for (const Binding& binding : bindings) {
            const bool named = std::any_of(ids.begin(), ids.end(), [&binding](const QJsonValue& id) {
                return id.toInteger() == binding.serverId;
            });
            if (named && binding.handler) {
                binding.handler(change);
            }
        }
    } else if (event == u"phx_error" || event == u"phx_close" ||
               (event == u"system" && payload.value(u"status").toString() == u"error")) {
        // While leaving, an error or close from the server means the topic is gone, which is what
        // the leave waits for. In errored or closed the message is ignored, so it adds no second
        // rejoin.
        if (m_state == State::leaving) {
            finishLeave();
        } else if (m_state == State::joined || m_state == State::joining) {
            m_replyTimeout.reset();
            const QString message = payload.value(u"message").toString();
            joinFailed(!message.isEmpty()      ? message
                       : event == u"phx_close" ? QStringLiteral("the server closed the channel")
                                               : QStringLiteral("the server reported an error"));
        }
    }
}

void RealtimeChannel::pushAccessToken(const QString& token) {
    // In other states nothing needs sending, because the next join reads the current token itself.
    if (m_state == State::joined) {
        m_client.push(m_topic, QStringLiteral("access_token"), {{QStringLiteral("access_token"), token}});
    }
}
