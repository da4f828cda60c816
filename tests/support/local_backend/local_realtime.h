#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class LocalBackend;
class PgSession;
class QSocketNotifier;
class QWebSocket;
class QWebSocketServer;

/// A stand-in for the backend's realtime service on 127.0.0.1: a WebSocket server speaking Phoenix v1
/// JSON messages (phx_join with a `postgres_changes` config and an `access_token`, phx_leave,
/// access_token, heartbeat on "phoenix"). Row changes of LocalBackend's database reach it through
/// triggers of its own (local_realtime.sql) and LISTEN. A change goes to a join only when the join
/// listens to the change's table and event, the table is in the publication `supabase_realtime`, the row
/// passes its `<column>=eq.<value>` filter and the join's token belongs to the user in the row's
/// `user_id`. As with the hosted service, a DELETE's row is only its primary key unless the table's
/// replica identity is full, so a filter on another column lets it through only then; the old_record of an
/// UPDATE or DELETE carries only the primary key; change frames list the table's `columns`. After an
/// accepted join a `system` message says whether every listened table is published. Sockets with a wrong
/// apikey or vsn and joins with a bad token are refused. Lives on the thread that made it, whose event
/// loop must run.
class LocalRealtime final : public QObject {
    Q_OBJECT

public:
    /// Listens on `port` of 127.0.0.1, or an ephemeral one for 0, and installs its triggers in
    /// `backend`'s database. Throws std::runtime_error when it cannot listen.
    explicit LocalRealtime(LocalBackend& backend, int port = 0);
    ~LocalRealtime() override;
    LocalRealtime(const LocalRealtime&) = delete;
    LocalRealtime& operator=(const LocalRealtime&) = delete;

    /// "ws://127.0.0.1:<port>/realtime/v1/websocket", without the query a client adds.
    QUrl socketUrl() const;

    /// Every message a client sent, in arrival order.
    const QList<QJsonObject>& received() const { return m_received; }
    /// The received messages of `event`.
    QList<QJsonObject> received(const QString& event) const;
    void clearReceived() { m_received.clear(); }
    /// The topics joined now, over every socket.
    QStringList joinedTopics() const;
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    /// The number of changes sent to clients so far.
    int deliveredCount() const { return m_deliveredCount; }
    /// Whether every change committed so far was taken from the database and sent to the clients joined
    /// then. Changes are taken from the event loop, so one committed just before a client joins can still
    /// reach it.
    bool hasTakenEveryChange();

    /// When false, heartbeats go unanswered (as from a dead connection).
    void setAnswerHeartbeats(bool answer) { m_answerHeartbeats = answer; }
    /// Closes every client socket, as a restarting server does.
    void closeAllSockets();

Q_SIGNALS:
    void messageReceived(const QJsonObject& message);
    void changeDelivered(const QString& topic, const QJsonObject& data);

private:
    struct Listener;
    struct Join;
    struct Connection;

    void accept();
    void receive(QWebSocket* socket, const QString& text);
    void answerJoin(Connection& connection, const QString& topic, const QString& ref,
                    const QJsonObject& payload);
    void answerAccessToken(Connection& connection, const QString& topic, const QJsonObject& payload);
    void readChanges();
    void deliver(const QJsonObject& change, bool fullReplicaIdentity, const QJsonArray& columns,
                 const QJsonArray& primaryKey);
    void send(QWebSocket* socket, const QString& topic, const QString& event, const QJsonObject& payload,
              const QJsonValue& ref);
    void reply(QWebSocket* socket, const QString& topic, const QString& ref, const QString& status,
               const QJsonObject& response);
    /// The user a join token stands for: empty for the anon key, none for a refused token.
    std::optional<QString> tokenUser(const QString& token, QString* refusal) const;

    LocalBackend& m_backend;
    QWebSocketServer* m_server = nullptr;
    std::unique_ptr<PgSession> m_listener;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QWebSocket*, std::shared_ptr<Connection>> m_connections;
    QList<QJsonObject> m_received;
    bool m_answerHeartbeats = true;
    qint64 m_nextListenerId = 1;
    int m_deliveredCount = 0;
};
