/*
 * Encodes events as envelopes and sends them on the stream's channel, with an empty message
 * marking the end. Copies share one State, so closing one closes them all.
 */
#include "engine/event_sink.h"

#include "engine/binary_messenger.h"
#include "engine/standard_method_codec.h"

#include <QPointer>

struct EventSink::State {
    QString channel;
    // Becomes null with the messenger, so a sink kept longer counts as closed.
    QPointer<BinaryMessenger> messenger;
    bool open = true;
};

EventSink::EventSink(QString channel, BinaryMessenger& messenger)
    : m_state(std::make_shared<State>(State{std::move(channel), &messenger})) {}

void EventSink::success(const QVariant& event) const {
    if (isOpen()) {
        send(StandardMethodCodec::encodeSuccessEnvelope(event));
    }
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const {
    if (isOpen()) {
        send(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
    }
}

void EventSink::endOfStream() const {
    if (isOpen()) {
        send({});
        close();
    }
}

bool EventSink::isOpen() const {
    return m_state->open && m_state->messenger;
}

void EventSink::close() const {
    m_state->open = false;
}

// Uses the messenger unchecked, so callers test isOpen() first.
void EventSink::send(const QByteArray& message) const {
    m_state->messenger->send(m_state->channel, message);
}
