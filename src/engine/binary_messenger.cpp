#include "engine/binary_messenger.h"

#include <QDebug>

#include <exception>
#include <memory>
#include <utility>

// The answer side of one message. The handler holds it through copies of its reply; when the last
// copy goes without an answer, the destructor answers nullopt so the sender never waits forever.
class BinaryMessenger::PendingReply {
public:
    PendingReply(QString channel, quint64 id, QPointer<BinaryMessenger> sender)
        : m_channel(std::move(channel)), m_id(id), m_sender(std::move(sender)) {}

    ~PendingReply() {
        if (!m_answered) {
            answer(std::nullopt);
        }
    }

    void answer(std::optional<QByteArray> message) {
        if (m_answered) {
            qWarning().noquote() << "BinaryMessenger: reply on channel" << m_channel
                                 << "called more than once; the later answer is ignored";
            return;
        }
        m_answered = true;
        if (!m_sender) {
            return;
        }
        // The bytes travel apart from whether there were any, which keeps GCC's optimiser from seeing the
        // empty optional's storage as read uninitialised.
        QMetaObject::invokeMethod(
            m_sender.data(),
            [sender = m_sender.data(), id = m_id, answered = message.has_value(),
             bytes = std::move(message).value_or(QByteArray())] {
                sender->callReply(id, answered ? std::optional<QByteArray>(bytes) : std::nullopt);
            },
            Qt::QueuedConnection);
    }

private:
    QString m_channel;
    quint64 m_id;
    QPointer<BinaryMessenger> m_sender;
    bool m_answered = false;
};

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() {
    if (m_peer) {
        m_peer->m_peer = nullptr;
    }
    // The answers still on their way die with this object's events; their callers hear nobody answered,
    // and a reply that resumes a caller can send again before the loop ends.
    while (!m_awaitedReplies.isEmpty()) {
        const QMap<quint64, BinaryReply> awaited = std::exchange(m_awaitedReplies, {});
        for (const BinaryReply& reply : awaited) {
            reply(std::nullopt);
        }
    }
}

void BinaryMessenger::connectPair(BinaryMessenger& a, BinaryMessenger& b) {
    for (BinaryMessenger* side : {&a, &b}) {
        if (side->m_peer) {
            side->m_peer->m_peer = nullptr;
        }
    }
    a.m_peer = &b;
    b.m_peer = &a;
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    const quint64 id = ++m_lastMessageId;
    if (reply) {
        m_awaitedReplies.insert(id, std::move(reply));
    }
    auto pending = std::make_shared<PendingReply>(channel, id, QPointer<BinaryMessenger>(this));
    BinaryReply answer = [pending](std::optional<QByteArray> message) {
        pending->answer(std::move(message));
    };
    if (!m_peer) {
        answer(std::nullopt);
        return;
    }
    // If the peer goes before the event runs, the event and its reply are dropped and the guard
    // answers nullopt.
    QMetaObject::invokeMethod(
        m_peer.data(),
        [peer = m_peer.data(), channel, message, answer = std::move(answer)]() mutable {
            peer->deliver(channel, message, std::move(answer));
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler) {
        m_handlers.insert(channel, std::move(handler));
    } else {
        m_handlers.remove(channel);
    }
}

void BinaryMessenger::callReply(quint64 id, std::optional<QByteArray> message) {
    if (const BinaryReply reply = m_awaitedReplies.take(id)) {
        reply(std::move(message));
    }
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const {
    return m_handlers.contains(channel);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply reply) {
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend()) {
        reply(std::nullopt);
        return;
    }
    // A copy, so a handler may replace or remove itself while it runs.
    const BinaryMessageHandler handler = it.value();
    try {
        handler(message, std::move(reply));
    } catch (const std::exception& error) {
        qWarning().noquote() << "BinaryMessenger: handler on channel" << channel << "threw:" << error.what();
    } catch (...) {
        qWarning().noquote() << "BinaryMessenger: handler on channel" << channel << "threw";
    }
}
