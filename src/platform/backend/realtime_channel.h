#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class RealtimeClient;
class ScheduledCall;

/// The row changes a channel listens to: an event ("INSERT", "UPDATE", "DELETE" or "*" for all) of a
/// table, optionally narrowed by a filter of the REST form ("user_id=eq.<id>").
struct PostgresChangesFilter {
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
    QString table;
    QString filter;

    bool operator==(const PostgresChangesFilter&) const = default;
};

/// One row change as the feed reports it. A DELETE's old record may hold no more than the primary key.
struct RealtimeChange {
    /// "INSERT", "UPDATE" or "DELETE".
    QString eventType;
    QString schema;
    QString table;
    QString commitTimestamp;
    /// The row after the change; empty for a DELETE.
    QJsonObject newRecord;
    /// The row before the change as far as the feed gives it; empty for an INSERT.
    QJsonObject oldRecord;

    bool operator==(const RealtimeChange&) const = default;
};

/// A topic of the realtime socket ("realtime:<name>") that joins with its row-change listeners, is
/// joined again after every reconnect or refused join, and leaves on unsubscribe. Made and owned by
/// RealtimeClient::channel; it removes itself from the client once it has left. UI thread only.
class RealtimeChannel final : public QObject {
    Q_OBJECT

public:
    enum class State { closed, joining, joined, errored, leaving };
    using ChangeHandler = std::function<void(const RealtimeChange&)>;

    ~RealtimeChannel() override;

    const QString& topic() const { return m_topic; }
    State state() const { return m_state; }

    /// Adds a listener; takes effect with the next join, so add them before subscribe.
    RealtimeChannel& onPostgresChanges(PostgresChangesFilter filter, ChangeHandler handler);
    /// Joins the topic, connecting the socket when needed; a refused or unanswered join is tried again
    /// after 1, 2, 5 and then every 10 s.
    void subscribe();
    /// Returns once the join under way is answered: true when the server accepted it, false when it
    /// refused it, did not answer in time or the socket closed first. At once true while joined and
    /// false while neither joined nor joining. Never fails.
    QCoro::Task<bool> waitForJoin();
    /// Leaves the topic and returns once the server confirmed it, the reply timed out or the socket
    /// closed; the channel is then closed and deleted later. Never fails.
    QCoro::Task<> unsubscribe();

Q_SIGNALS:
    void stateChanged(RealtimeChannel::State state);
    /// The server refused the join, left it unanswered, or reported an error on the topic (phx_error, or
    /// a `system` message with status "error", such as a table its publication leaves out); the channel
    /// joins again later. `reason` is the server's own text where it gave one.
    void failed(const QString& reason);

private:
    friend class RealtimeClient;
    struct Binding {
        PostgresChangesFilter filter;
        ChangeHandler handler;
        /// The id the server gave this listener in its join reply; 0 before.
        qint64 serverId = 0;
    };
    class Completion;

    RealtimeChannel(RealtimeClient& client, QString topic);

    void setState(State state);
    void sendJoin();
    void joinAnswered(const QString& status, const QJsonObject& response);
    void joinFailed(const QString& reason);
    void scheduleRejoin();
    void finishLeave();
    QJsonObject joinPayload() const;

    // Called by the client.
    void socketOpened();
    void socketClosed();
    void receive(const QString& event, const QJsonObject& payload);
    void pushAccessToken(const QString& token);

    RealtimeClient& m_client;
    QString m_topic;
    State m_state = State::closed;
    QList<Binding> m_bindings;
    QString m_joinRef;
    std::unique_ptr<ScheduledCall> m_replyTimeout;
    std::unique_ptr<ScheduledCall> m_rejoinCall;
    int m_rejoinAttempts = 0;
    bool m_left = false;
    std::shared_ptr<Completion> m_leaving;
    std::shared_ptr<Completion> m_joinAnswer;
};
