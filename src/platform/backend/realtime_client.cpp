/*
 * Keeps one web socket for all channels, opens it on demand and brings it back after a loss.
 * Outgoing messages are numbered in push(), and receiveText() uses that number to find the handler
 * of a reply; other events go to the channels with the same topic. A heartbeat finds dead
 * connections, and a growing delay spaces the attempts to reconnect. Socket events change the
 * client's own state first and are then passed to the channels, which join or fall back
 * accordingly.
 */
#include "platform/backend/realtime_client.h"

#include "platform/backend/realtime_channel.h"
#include "platform/http/answer_limits.h"
#include "platform/time/clock.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

namespace {

const QString kPhoenixTopic = QStringLiteral("phoenix");
const QString kReplyEvent = QStringLiteral("phx_reply");

}  // namespace

RealtimeClient::RealtimeClient(QUrl endpoint, QString anonKey, Clock& clock, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_anonKey(std::move(anonKey)), m_clock(clock) {
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(AnswerLimits::kRealtimeMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(AnswerLimits::kRealtimeMessageBytes);
    connect(m_socket, &QWebSocket::connected, this, &RealtimeClient::socketOpened);
    // Watching the state also catches a connect attempt that fails before the socket ever opened,
    // so that it is retried too.
    connect(m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) {
            socketClosed();
        }
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::receiveText);
}

RealtimeClient::~RealtimeClient() {
    // The socket is a child and outlives this body; its last state change must not call into a
    // client half destroyed.
    m_socket->disconnect(this);
    m_reconnectCall.reset();
    m_heartbeatCall.reset();
    // The channels go while the client still stands, since they reach back to it.
    const QList<QPointer<RealtimeChannel>> channels = std::exchange(m_channels, {});
    for (const QPointer<RealtimeChannel>& channel : channels) {
        delete channel.data();
    }
}

// Attempts past the end of the table keep its last delay, and a negative one gets the first.
std::chrono::milliseconds RealtimeClient::retryDelay(int attempt) {
    return kRetryDelays[static_cast<std::size_t>(std::clamp(attempt, 0, int(kRetryDelays.size()) - 1))];
}

// Makes a new channel on each call, even for a name in use, and does not join it.
RealtimeChannel* RealtimeClient::channel(const QString& name) {
    auto* channel = new RealtimeChannel(*this, QStringLiteral("realtime:") + name);
    m_channels.append(channel);
    return channel;
}

// Returns a separate list, so loops over it survive a handler that adds or removes channels.
// removeChannel() deletes later, which keeps the pointers valid meanwhile.
QList<RealtimeChannel*> RealtimeClient::channels() const {
    QList<RealtimeChannel*> channels;
    for (const QPointer<RealtimeChannel>& channel : m_channels) {
        if (channel) {
            channels.append(channel);
        }
    }
    return channels;
}

void RealtimeClient::setAccessToken(const std::optional<QString>& token) {
    if (token == m_accessToken) {
        return;
    }
    m_accessToken = token;
    // Without a token nothing is pushed to joined channels; the next join falls back to the anon
    // key.
    if (!token) {
        return;
    }
    for (RealtimeChannel* channel : channels()) {
        channel->pushAccessToken(*token);
    }
}

void RealtimeClient::setHeartbeatInterval(std::chrono::milliseconds interval) {
    m_heartbeatInterval = interval;
    // Replaces the beat already planned, so the new interval counts from now.
    if (m_open) {
        scheduleHeartbeat();
    }
}

bool RealtimeClient::isConnected() const {
    return m_open;
}

QString RealtimeClient::joinToken() const {
    return m_accessToken.value_or(m_anonKey);
}

// Messages are not queued: while the socket is not open the result is an empty ref and the handler
// is dropped, so callers must check the ref or send again after the next open.
QString RealtimeClient::push(const QString& topic, const QString& event, const QJsonObject& payload,
                             ReplyHandler onReply) {
    if (!m_open) {
        return {};
    }
    const QString ref = QString::number(m_nextRef++);
    if (onReply) {
        m_replyHandlers.insert(ref, std::move(onReply));
    }
    const QJsonObject message{{QStringLiteral("topic"), topic},
                              {QStringLiteral("event"), event},
                              {QStringLiteral("payload"), payload},
                              {QStringLiteral("ref"), ref}};
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return ref;
}

void RealtimeClient::forgetReply(const QString& ref) {
    m_replyHandlers.remove(ref);
}

void RealtimeClient::ensureConnected() {
    // A planned reconnect keeps its delay even if a channel subscribes meanwhile. A socket that is
    // still connecting or closing is left alone.
    if (m_reconnectCall || m_socket->state() != QAbstractSocket::UnconnectedState || !m_endpoint.isValid()) {
        return;
    }
    m_socket->open(QNetworkRequest(m_endpoint));
}

void RealtimeClient::removeChannel(RealtimeChannel* channel) {
    m_channels.removeIf(
        [channel](const QPointer<RealtimeChannel>& held) { return !held || held == channel; });
    // The call comes from the channel's own finishLeave(), so it cannot be deleted on the spot.
    channel->deleteLater();
    if (m_channels.isEmpty()) {
        // Nothing left to listen to: the socket closes and stays closed until the next subscribe.
        m_reconnectCall.reset();
        if (m_socket->state() != QAbstractSocket::UnconnectedState) {
            // Set before close(), so that socketClosed() finds it whenever the state change
            // arrives.
            m_closingOnPurpose = true;
            m_socket->close();
        }
    }
}

void RealtimeClient::socketOpened() {
    // Must come before the channels are told, since push() refuses their joins while it is false.
    // A token set in a slot of connected() is still in time for those joins.
    m_open = true;
    m_reconnectAttempts = 0;
    scheduleHeartbeat();
    Q_EMIT connected();
    for (RealtimeChannel* channel : channels()) {
        channel->socketOpened();
    }
}

void RealtimeClient::socketClosed() {
    // The signal below is meant for connections that had opened; a failed attempt goes on to the
    // retry without it.
    const bool wasOpen = std::exchange(m_open, false);
    m_heartbeatCall.reset();
    m_pendingHeartbeatRef.clear();
    // Replies belong to the connection that sent the request, so none of these can be answered any
    // more. The channels end their own waits next.
    m_replyHandlers.clear();
    for (RealtimeChannel* channel : channels()) {
        channel->socketClosed();
    }
    if (wasOpen) {
        Q_EMIT disconnected();
    }
    if (std::exchange(m_closingOnPurpose, false)) {
        // A channel made while the socket was closing connects now, without a retry's wait.
        if (!m_channels.isEmpty()) {
            // Queued so that the socket is not opened from inside its own state change.
            QMetaObject::invokeMethod(
                this, [this] { ensureConnected(); }, Qt::QueuedConnection);
        }
        return;
    }
    scheduleReconnect();
}

void RealtimeClient::receiveText(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = message.value(u"topic").toString();
    const QString event = message.value(u"event").toString();
    const QJsonObject payload = message.value(u"payload").toObject();
    // Going through a variant accepts the ref as text or as a number; a null one becomes empty.
    const QString ref = message.value(u"ref").toVariant().toString();
    if (event == kReplyEvent) {
        if (!ref.isEmpty() && ref == m_pendingHeartbeatRef) {
            m_pendingHeartbeatRef.clear();
            return;
        }
        // Taken out before it runs, so a handler is called at most once. An unknown or forgotten
        // ref gives an empty function and is skipped.
        if (const ReplyHandler handler = m_replyHandlers.take(ref)) {
            handler(payload.value(u"status").toString(), payload.value(u"response").toObject());
        }
        return;
    }
    // Text that is not a JSON object ends up here with an empty topic, which no channel has.
    for (RealtimeChannel* channel : channels()) {
        if (channel->topic() == topic) {
            channel->receive(event, payload);
        }
    }
}

void RealtimeClient::scheduleHeartbeat() {
    m_heartbeatCall = m_clock.schedule(m_heartbeatInterval, [this] { beat(); });
}

// Each beat checks the one before. With an interval of 30 s, a beat sent at 30 s and still
// unanswered at 60 s drops the connection, and the socket's state change then leads to the
// reconnect.
void RealtimeClient::beat() {
    if (!m_pendingHeartbeatRef.isEmpty()) {
        // The last beat went unanswered: the connection is taken as dead and opened again.
        m_pendingHeartbeatRef.clear();
        m_socket->abort();
        return;
    }
    m_pendingHeartbeatRef = push(kPhoenixTopic, QStringLiteral("heartbeat"), {});
    scheduleHeartbeat();
}

void RealtimeClient::scheduleReconnect() {
    // With no channels there is nothing to come back for, and a reconnect already planned is kept
    // as it is.
    if (m_channels.isEmpty() || m_reconnectCall || !m_endpoint.isValid()) {
        return;
    }
    // The counter returns to 0 only when a socket opens, so repeated failures wait longer up to
    // the last delay.
    const std::chrono::milliseconds delay = retryDelay(m_reconnectAttempts++);
    m_reconnectCall = m_clock.schedule(delay, [this] {
        // Has to be cleared first, because ensureConnected() does nothing while a reconnect is
        // planned.
        m_reconnectCall.reset();
        ensureConnected();
    });
}
