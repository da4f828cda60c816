/*
 * Plays the Realtime service for tests: a WebSocket server on the loopback address that lets
 * clients join topics and sends them row changes from PostgreSQL. Client messages come in through
 * `receive`, which keeps each connection's joins up to date and answers them. Row changes come in
 * through a database notification, which wakes `readChanges`; it takes the stored change and
 * passes it to `deliver`, which matches it against those joins. Both paths share `m_connections`
 * and the one listening session, and both are driven by Qt signals, so nothing moves unless the
 * event loop runs.
 */
#include "support/local_backend/local_realtime.h"

#include "support/local_backend/local_backend.h"
#include "support/local_backend/local_postgres.h"
#include "support/local_backend/pg_session.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

namespace {

const QString kRealtimeSocketPath = QStringLiteral("/realtime/v1/websocket");
// A join on a topic without this prefix is refused. The rest of the topic is the channel name, so
// `realtime:notes` gives `notes`.
const QString kRealtimeTopicPrefix = QStringLiteral("realtime:");

// Filters arrive as text while row values keep their JSON type, so both are compared as text: the
// number 42 becomes `42` and true becomes `true`.
QString realtimeFilterText(const QJsonValue& value) {
    return value.isString() ? value.toString() : value.toVariant().toString();
}

}  // namespace

struct LocalRealtime::Listener {
    // Told to the client in the join reply and repeated in the `ids` of a change, so that the
    // client knows which of its listeners matched.
    qint64 id = 0;
    // Either a change type such as `INSERT`, or `*` for every type.
    QString event;
    QString schema;
    QString table;
    /// Empty when the listener takes every row.
    QString filterColumn;
    QString filterValue;
};

// What one connection asked for on one topic, and the user whose rows it may see.
struct LocalRealtime::Join {
    /// Empty for a join with the anon key, which is handed no rows.
    QString userId;
    QList<Listener> listeners;
};

struct LocalRealtime::Connection {
    // Not owned here: the socket is a child of the LocalRealtime object and is released with
    // `deleteLater`.
    QWebSocket* socket = nullptr;
    // Keyed by the full topic, prefix included, so joining a topic again on the same connection
    // replaces the earlier join.
    QHash<QString, Join> joins;
};

LocalRealtime::LocalRealtime(LocalBackend& backend, int port) : m_backend(backend) {
    QFile sql(QStringLiteral(QUILLOX_LOCAL_REALTIME_SQL));
    if (!sql.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read local_realtime.sql");
    }
    // Runs before the listening starts and before anything here reads `realtime_double.changes`.
    m_backend.executeSql(QString::fromUtf8(sql.readAll()));

    // A session of its own on the backend's database, because PostgreSQL delivers notifications
    // just to sessions that ran `listen` in the same database.
    m_listener =
        std::make_unique<PgSession>(LocalPostgres::shared().connectionString(backend.databaseName()));
    m_listener->execute("listen realtime_double");
    // Lets the event loop watch the libpq socket, so notifications are picked up without polling.
    m_notifier = new QSocketNotifier(m_listener->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalRealtime::readChanges);

    m_server = new QWebSocketServer(QStringLiteral("LocalRealtime"), QWebSocketServer::NonSecureMode, this);
    // With port 0 the system picks a free port, which `socketUrl` then reads back from the server.
    if (!m_server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        throw std::runtime_error("the realtime double cannot listen: " +
                                 m_server->errorString().toStdString());
    }
    connect(m_server, &QWebSocketServer::newConnection, this, &LocalRealtime::accept);
}

LocalRealtime::~LocalRealtime() {
    // The notifier is a child object and is deleted after the members, so it outlives
    // `m_listener`. Disabling it first keeps it from watching a descriptor whose session has gone.
    m_notifier->setEnabled(false);
    for (const std::shared_ptr<Connection>& connection : std::as_const(m_connections)) {
        // `abort` can emit `disconnected`, whose handler removes the entry from `m_connections`;
        // cutting the signals first keeps this loop's container unchanged.
        connection->socket->disconnect(this);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
    m_server->close();
}

QUrl LocalRealtime::socketUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    url.setPath(kRealtimeSocketPath);
    return url;
}

// Gives the messages in order of arrival, including those that were refused or left unanswered,
// since `receive` records a message before it acts on it.
QList<QJsonObject> LocalRealtime::received(const QString& event) const {
    QList<QJsonObject> matching;
    for (const QJsonObject& message : m_received) {
        if (message.value(u"event").toString() == event) {
            matching.append(message);
        }
    }
    return matching;
}

QStringList LocalRealtime::joinedTopics() const {
    QStringList topics;
    for (const std::shared_ptr<Connection>& connection : m_connections) {
        topics.append(connection->joins.keys());
    }
    // The hash has no fixed order, so sorting gives tests a stable list. A topic joined on two
    // connections appears twice.
    topics.sort();
    return topics;
}

void LocalRealtime::closeAllSockets() {
    // Works on a copy of the keys, because closing a socket can lead to its removal from
    // `m_connections` during the loop.
    const QList<QWebSocket*> sockets = m_connections.keys();
    for (QWebSocket* socket : sockets) {
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("server restart"));
    }
}

void LocalRealtime::accept() {
    // One signal may stand for several waiting connections, so this takes them until there are
    // none.
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        const QUrl url = socket->requestUrl();
        const QUrlQuery query(url);
        // The key is percent-decoded before the comparison, so a client may escape characters in
        // it.
        const bool admitted =
            url.path() == kRealtimeSocketPath &&
            query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded) == m_backend.anonKey() &&
            query.queryItemValue(QStringLiteral("vsn")) == u"1.0.0";
        // The WebSocket handshake is already done by now, so the refusal is a close code, not an
        // HTTP status. The socket never enters `m_connections`, and its messages are not read.
        if (!admitted) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.insert(socket, connection);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { receive(socket, text); });
        // Dropping the entry drops the connection's joins with it. The socket is deleted later
        // because this handler runs inside one of its own signals.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalRealtime::receive(QWebSocket* socket, const QString& text) {
    const auto found = m_connections.constFind(socket);
    if (found == m_connections.constEnd()) {
        return;
    }
    // The copy keeps the Connection alive even if the socket's entry is removed while the message
    // is being answered.
    const std::shared_ptr<Connection> connection = *found;
    // Text that is not a JSON object becomes an empty message, which matches no branch below but
    // is still recorded and announced.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    m_received.append(message);
    const QString topic = message.value(u"topic").toString();
    const QString event = message.value(u"event").toString();
    // Clients may send the reference as a number or a string; 7 and "7" both go back as "7".
    const QString ref = message.value(u"ref").toVariant().toString();
    const QJsonObject payload = message.value(u"payload").toObject();
    if (topic == u"phoenix" && event == u"heartbeat") {
        // With answers turned off, heartbeats are still recorded, so a test can watch how a client
        // copes with silence.
        if (m_answerHeartbeats) {
            reply(socket, topic, ref, QStringLiteral("ok"), {});
        }
    } else if (event == u"phx_join") {
        answerJoin(*connection, topic, ref, payload);
    } else if (event == u"phx_leave") {
        // Leaving a topic that was not joined gets the same answer. The reply comes before
        // `phx_close`, and both carry the reference of the request.
        connection->joins.remove(topic);
        reply(socket, topic, ref, QStringLiteral("ok"), {});
        send(socket, topic, QStringLiteral("phx_close"), {}, ref);
    } else if (event == u"access_token") {
        answerAccessToken(*connection, topic, payload);
    }
    // Emitted last, so a directly connected slot sees the joins as the message left them.
    Q_EMIT messageReceived(message);
}

// Has three outcomes: an empty string for the anon key, the token's `sub` for an accepted token,
// and no value for a rejected one. `refusal` is written just in the last case and must not be
// null.
std::optional<QString> LocalRealtime::tokenUser(const QString& token, QString* refusal) const {
    if (token == m_backend.anonKey()) {
        return QString();
    }
    const LocalBackend::TokenCheck check = m_backend.checkAccessToken(token);
    if (!check.claims) {
        *refusal = check.refusal;
        return std::nullopt;
    }
    return check.claims->value(u"sub").toString();
}

// Checks the whole request before it stores anything, so a refused join leaves no trace among the
// connection's joins. If several checks fail, the last reason found is the one reported.
void LocalRealtime::answerJoin(Connection& connection, const QString& topic, const QString& ref,
                               const QJsonObject& payload) {
    QString refusal;
    const std::optional<QString> user = tokenUser(payload.value(u"access_token").toString(), &refusal);
    if (!topic.startsWith(kRealtimeTopicPrefix)) {
        refusal = QStringLiteral("Unknown topic");
    }
    Join join;
    join.userId = user.value_or(QString());
    QJsonArray confirmed;
    const QJsonArray changes = payload.value(u"config").toObject().value(u"postgres_changes").toArray();
    for (const QJsonValue& value : changes) {
        const QJsonObject change = value.toObject();
        // The counter runs across all connections, so two listeners do not share an id; refused
        // joins use up ids too.
        Listener listener{m_nextListenerId++,
                          change.value(u"event").toString(),
                          change.value(u"schema").toString(),
                          change.value(u"table").toString(),
                          {},
                          {}};
        const QString filter = change.value(u"filter").toString();
        if (!filter.isEmpty()) {
            // Equality is the one operator understood. For `user_id=eq.42` the operator is at 7,
            // so the column is the first 7 characters and the value starts at 11, giving `42`. A
            // position of -1 means no operator and 0 means no column name, and both refuse the
            // join.
            const qsizetype operatorAt = filter.indexOf(QStringLiteral("=eq."));
            if (operatorAt <= 0) {
                refusal = QStringLiteral("Invalid filter: ") + filter;
            }
            listener.filterColumn = filter.left(operatorAt);
            listener.filterValue = filter.mid(operatorAt + 4);
        }
        join.listeners.append(listener);
        // The client gets its own request back with the id added, in the order it asked, so it can
        // pair the ids with its listeners.
        QJsonObject echoed = change;
        echoed.insert(QStringLiteral("id"), listener.id);
        confirmed.append(echoed);
    }
    if (!refusal.isEmpty()) {
        reply(connection.socket, topic, ref, QStringLiteral("error"), {{QStringLiteral("reason"), refusal}});
        return;
    }
    // From here on the join takes part in deliveries, whatever the publication check below finds.
    connection.joins.insert(topic, join);
    reply(connection.socket, topic, ref, QStringLiteral("ok"),
          {{QStringLiteral("postgres_changes"), confirmed}});
    // As the hosted service does once it has set up the listeners, or found a table its publication
    // leaves out; the join stays, and such a table's changes never come.
    QStringList unpublished;
    for (const Listener& listener : std::as_const(join.listeners)) {
        const PgRows published = m_listener->query(
            "select 1 from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = $1 "
            "and tablename = $2",
            {listener.schema.toUtf8(), listener.table.toUtf8()});
        if (published.count() == 0) {
            // A listener for all events on `public.notes` with the filter above reads `[event: *,
            // schema: public, table: notes, filters: [{"user_id", "eq", "42"}]]`.
            unpublished.append(QStringLiteral("[event: %1, schema: %2, table: %3, filters: [%4]]")
                                   .arg(listener.event, listener.schema, listener.table,
                                        listener.filterColumn.isEmpty()
                                            ? QString()
                                            : QStringLiteral("{\"%1\", \"eq\", \"%2\"}")
                                                  .arg(listener.filterColumn, listener.filterValue)));
        }
    }
    const QString channel = topic.mid(kRealtimeTopicPrefix.size());
    // One unpublished table turns the whole status into an error, though the join's listeners on
    // published tables still receive their changes.
    const QJsonObject status =
        unpublished.isEmpty()
            ? QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                          {QStringLiteral("message"), QStringLiteral("Subscribed to PostgreSQL")},
                          {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                          {QStringLiteral("channel"), channel}}
            : QJsonObject{
                  {QStringLiteral("status"), QStringLiteral("error")},
                  {QStringLiteral("message"),
                   QStringLiteral("Unable to subscribe to changes with given parameters. Please check "
                                  "Realtime is enabled for the given connect parameters: ") +
                       unpublished.join(QStringLiteral(", "))},
                  {QStringLiteral("extension"), QStringLiteral("postgres_changes")},
                  {QStringLiteral("channel"), channel}};
    // Follows the join reply as a separate message, with a null reference because it answers no
    // request of its own.
    send(connection.socket, topic, QStringLiteral("system"), status, QJsonValue::Null);
}

void LocalRealtime::answerAccessToken(Connection& connection, const QString& topic,
                                      const QJsonObject& payload) {
    const auto join = connection.joins.find(topic);
    // A token for a topic this connection has not joined is ignored without an answer.
    if (join == connection.joins.end()) {
        return;
    }
    QString refusal;
    const std::optional<QString> user = tokenUser(payload.value(u"access_token").toString(), &refusal);
    if (!user) {
        // Erasing makes the `join` iterator invalid, so this branch returns without touching it
        // again. The client hears the reason first and the close second.
        connection.joins.erase(join);
        send(connection.socket, topic, QStringLiteral("system"),
             {{QStringLiteral("status"), QStringLiteral("error")},
              {QStringLiteral("extension"), QStringLiteral("system")},
              {QStringLiteral("message"), refusal}},
             QJsonValue::Null);
        send(connection.socket, topic, QStringLiteral("phx_close"), {}, QJsonValue::Null);
        return;
    }
    // The listeners stay as they are and just the owner changes, so the next change is matched
    // against the new user. The anon key leaves an empty user, which ends row deliveries for this
    // join.
    join->userId = *user;
}

bool LocalRealtime::hasTakenEveryChange() {
    // `readChanges` deletes a row as it takes it, so an empty table means that no committed change
    // is waiting. It says nothing about whether a client was sent one.
    return m_backend.selectRows(QStringLiteral("select 1 from realtime_double.changes limit 1")).isEmpty();
}

void LocalRealtime::readChanges() {
    // The delete below runs on the listening session, so libpq can read a notification that arrives
    // meanwhile; it then waits in libpq's queue with nothing left on the socket to wake the notifier.
    // Take notifications until none is left.
    for (std::vector<PgNotification> notifications = m_listener->takeNotifications(); !notifications.empty();
         notifications = m_listener->takeNotifications()) {
        // The notification carries the id of a row in `realtime_double.changes`, not the change
        // itself. Deleting and returning that row in one statement means a change is taken once;
        // if the id is already gone, the query gives no row.
        for (const PgNotification& notification : notifications) {
            // With the change, what the replication stream knows of its table: whether the publication
            // holds it, whether its replica identity is full, its columns and its primary key.
            const PgRows rows = m_listener->query(
                "with taken as (delete from realtime_double.changes where id = $1::bigint returning "
                "payload), "
                "target as (select payload, format('%I.%I', payload->>'schema', payload->>'table')::regclass "
                "as relation from taken) "
                "select payload::text, "
                "exists (select 1 from pg_publication_tables p where p.pubname = 'supabase_realtime' "
                "and p.schemaname = payload->>'schema' and p.tablename = payload->>'table'), "
                "(select c.relreplident = 'f' from pg_class c where c.oid = relation), "
                "(select json_agg(json_build_object('name', column_name, 'type', udt_name) "
                "order by ordinal_position) from information_schema.columns "
                "where table_schema = payload->>'schema' and table_name = payload->>'table')::text, "
                "(select json_agg(a.attname) from pg_index i join pg_attribute a on a.attrelid = i.indrelid "
                "and a.attnum = any(i.indkey) where i.indrelid = relation and i.indisprimary)::text "
                "from target",
                {notification.payload});
            // The columns are the change, whether its table is published, whether its identity is
            // full, its column list and its primary key. A change to an unpublished table has been
            // deleted by now too and is dropped here.
            if (rows.count() == 1 && rows.text(0, 1) == "t") {
                deliver(QJsonDocument::fromJson(rows.text(0, 0)).object(), rows.text(0, 2) == "t",
                        QJsonDocument::fromJson(rows.text(0, 3)).array(),
                        QJsonDocument::fromJson(rows.text(0, 4)).array());
            }
        }
    }
}

// Builds one message body for the change, then looks through every join for those that belong to
// the row's owner and have a matching listener.
void LocalRealtime::deliver(const QJsonObject& change, bool fullReplicaIdentity, const QJsonArray& columns,
                            const QJsonArray& primaryKey) {
    const QString type = change.value(u"type").toString();
    const QString schema = change.value(u"schema").toString();
    const QString table = change.value(u"table").toString();
    // What the replication stream carries of the old row: all of it under a full replica identity, else
    // its primary key alone. A clients' old_record holds the key in any case, as with row-level security.
    const QJsonObject wholeOldRow = change.value(u"old").toObject();
    // Stays empty for an INSERT. For an old row `{id: 7, title: "a"}` with primary key `id`, it
    // becomes `{id: 7}`.
    QJsonObject oldRecord;
    if (type != u"INSERT") {
        for (const QJsonValue& key : primaryKey) {
            oldRecord.insert(key.toString(), wholeOldRow.value(key.toString()));
        }
    }
    // Filters and ownership look at the row as the stream has it: a DELETE's filter on `user_id` finds
    // nothing to match unless the table's replica identity is full.
    const QJsonObject row = type == u"DELETE" ? (fullReplicaIdentity ? wholeOldRow : oldRecord)
                                              : change.value(u"record").toObject();
    // With key `id` and no full replica identity, a deleted row is just `{id: 7}`, so it has no
    // owner and reaches nobody. A `user_id` that is not a JSON string counts as missing as well.
    const QString owner = row.value(u"user_id").toString();
    const QJsonObject data{{QStringLiteral("schema"), schema},
                           {QStringLiteral("table"), table},
                           {QStringLiteral("commit_timestamp"), change.value(u"commit_timestamp")},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("columns"), columns},
                           {QStringLiteral("record"), type == u"DELETE" ? QJsonObject() : row},
                           {QStringLiteral("old_record"), oldRecord},
                           {QStringLiteral("errors"), QJsonValue::Null}};
    // Needed for more than speed: a join with the anon key has an empty user, which would equal an
    // empty owner below and be handed the row.
    if (owner.isEmpty()) {
        return;
    }
    for (const std::shared_ptr<Connection>& connection : std::as_const(m_connections)) {
        for (auto join = connection->joins.cbegin(); join != connection->joins.cend(); ++join) {
            if (join->userId != owner) {
                continue;
            }
            // Collects the matches so that a join gets one message per change, however many of its
            // listeners match. If listener 3 takes `*` and listener 4 takes `UPDATE`, an update
            // carries the ids 3 and 4.
            QJsonArray ids;
            for (const Listener& listener : join->listeners) {
                const bool sameTable = listener.schema == schema && listener.table == table;
                const bool sameEvent = listener.event == u"*" || listener.event == type;
                // A column that the row does not hold reads as empty text, so it fails a filter
                // that asks for a value.
                const bool passes =
                    listener.filterColumn.isEmpty() ||
                    realtimeFilterText(row.value(listener.filterColumn)) == listener.filterValue;
                if (sameTable && sameEvent && passes) {
                    ids.append(listener.id);
                }
            }
            if (ids.isEmpty()) {
                continue;
            }
            send(connection->socket, join.key(), QStringLiteral("postgres_changes"),
                 {{QStringLiteral("ids"), ids}, {QStringLiteral("data"), data}}, QJsonValue::Null);
            // Counts messages, not changes: one change sent to two joins adds 2.
            ++m_deliveredCount;
            // A directly connected slot runs inside these loops, so it must not add or remove
            // connections or joins.
            Q_EMIT changeDelivered(join.key(), data);
        }
    }
}

// Every message to a client goes out through here, so the four-field envelope is defined in one
// place. `ref` is null for messages the server sends unprompted.
void LocalRealtime::send(QWebSocket* socket, const QString& topic, const QString& event,
                         const QJsonObject& payload, const QJsonValue& ref) {
    const QJsonObject message{{QStringLiteral("topic"), topic},
                              {QStringLiteral("event"), event},
                              {QStringLiteral("payload"), payload},
                              {QStringLiteral("ref"), ref}};
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// The outcome sits inside the payload, while `ref` repeats the request's reference so that the
// client can pair the answer with its question.
void LocalRealtime::reply(QWebSocket* socket, const QString& topic, const QString& ref, const QString& status,
                          const QJsonObject& response) {
    send(socket, topic, QStringLiteral("phx_reply"),
         {{QStringLiteral("status"), status}, {QStringLiteral("response"), response}}, ref);
}
