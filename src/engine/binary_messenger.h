#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

/// One end of a pair of messengers: a message sent on one is handled on the other. Handlers and
/// replies always run later from the event loop, in the order they were sent.
class QUILLOX_ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT

public:
    /// Called exactly once with the answer, or with nullopt when nobody answered; a reply still awaited
    /// when its sender is destroyed is called with nullopt then, so no caller waits forever.
    using BinaryReply = std::function<void(std::optional<QByteArray>)>;
    /// Answers `message` through the reply, now or later; a reply dropped unanswered answers nullopt.
    using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

    explicit BinaryMessenger(QObject* parent = nullptr);
    ~BinaryMessenger() override;

    /// Joins `a` and `b` so each delivers to the other, leaving any earlier partners.
    static void connectPair(BinaryMessenger& a, BinaryMessenger& b);

    /// Delivers `message` to the peer's handler for `channel`; `reply` gets nullopt without one.
    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {});
    /// Installs the handler for messages the peer sends on `channel`; an empty handler removes it.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
    bool hasMessageHandler(const QString& channel) const;

private:
    class PendingReply;

    void deliver(const QString& channel, const QByteArray& message, BinaryReply reply);
    void callReply(quint64 id, std::optional<QByteArray> message);

    QPointer<BinaryMessenger> m_peer;
    QHash<QString, BinaryMessageHandler> m_handlers;
    // The replies to this side's messages not called yet, by message number (so in the order sent).
    QMap<quint64, BinaryReply> m_awaitedReplies;
    quint64 m_lastMessageId = 0;
};
