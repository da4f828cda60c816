#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class QWebSocket;
class RealtimeChannel;
class ScheduledCall;

/// A client of the backend's realtime service: one WebSocket speaking Phoenix v1 JSON messages, opened
/// while a channel needs it, kept alive by a heartbeat on topic "phoenix" and reopened after a close
/// or an unanswered beat, waiting 1, 2, 5 and then every 10 s. Joins carry the current access token
/// (the anonymous key without one); a new token is pushed to every joined channel. The endpoint holds
/// the anonymous key, so it is never shown. UI thread only.
class RealtimeClient final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultHeartbeatInterval{25'000};
    /// How long a join or leave waits for its reply.
    static constexpr std::chrono::milliseconds kReplyTimeout{10'000};
    /// The waits before reconnects and rejoins in a row; the last one repeats.
    static constexpr std::array<std::chrono::milliseconds, 4> kRetryDelays{
        std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000}, std::chrono::milliseconds{5000},
        std::chrono::milliseconds{10'000}};

    /// `endpoint` is the socket address with its query (apikey, vsn); an invalid one never connects.
    RealtimeClient(QUrl endpoint, QString anonKey, Clock& clock, QObject* parent = nullptr);
    ~RealtimeClient() override;

    /// A new channel for the topic "realtime:<name>", closed until subscribed.
    RealtimeChannel* channel(const QString& name);
    /// The channels not yet removed, in the order made.
    QList<RealtimeChannel*> channels() const;

    /// The token later joins carry; a changed token is pushed to the joined channels at once.
    void setAccessToken(const std::optional<QString>& token);
    void setHeartbeatInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds heartbeatInterval() const { return m_heartbeatInterval; }
    bool isConnected() const;
    /// True while a heartbeat waits for its answer.
    bool heartbeatPending() const { return !m_pendingHeartbeatRef.isEmpty(); }

    /// The wait before retry number `attempt` (0-based) of a reconnect or rejoin.
    static std::chrono::milliseconds retryDelay(int attempt);

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;
    using ReplyHandler = std::function<void(const QString& status, const QJsonObject& response)>;

    /// Sends a message and returns its ref, or the empty text when the socket is not open (nothing is
    /// sent then). `onReply` runs with the reply of the same ref.
    QString push(const QString& topic, const QString& event, const QJsonObject& payload,
                 ReplyHandler onReply = {});
    void forgetReply(const QString& ref);
    QString joinToken() const;
    void ensureConnected();
    void removeChannel(RealtimeChannel* channel);

    void socketOpened();
    void socketClosed();
    void receiveText(const QString& text);
    void scheduleHeartbeat();
    void beat();
    void scheduleReconnect();

    QUrl m_endpoint;
    QString m_anonKey;
    Clock& m_clock;
    QWebSocket* m_socket = nullptr;
    QList<QPointer<RealtimeChannel>> m_channels;
    std::optional<QString> m_accessToken;
    std::chrono::milliseconds m_heartbeatInterval = kDefaultHeartbeatInterval;
    std::unique_ptr<ScheduledCall> m_heartbeatCall;
    std::unique_ptr<ScheduledCall> m_reconnectCall;
    QString m_pendingHeartbeatRef;
    int m_reconnectAttempts = 0;
    quint64 m_nextRef = 1;
    QHash<QString, ReplyHandler> m_replyHandlers;
    bool m_open = false;
    bool m_closingOnPurpose = false;
};
