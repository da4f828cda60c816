/*
 * Runs both ends of a named event stream. listen() builds an EventSubscription on this messenger,
 * while setStreamHandler() registers a message handler that turns the peer's listen and cancel
 * calls into onListen and onCancel. One stream at a time is kept for the current listener, and its
 * events leave through an EventSink. Handled calls are answered with a success envelope, failures
 * with an error envelope once the stream is closed.
 */
#include "engine/event_channel.h"

#include "engine/binary_messenger.h"
#include "engine/error_envelope.h"
#include "engine/event_sink.h"
#include "engine/event_stream_methods.h"
#include "engine/platform_exception.h"
#include "engine/standard_method_codec.h"
#include "engine/stream_handler.h"

#include <exception>
#include <optional>

namespace {

// The stream feeding the current listener and the arguments it was started with.
struct Stream {
    EventSink sink;
    QVariant arguments;
};

}  // namespace

EventChannel::EventChannel(QString name, BinaryMessenger& messenger)
    : m_name(std::move(name)), m_messenger(&messenger) {}

std::unique_ptr<EventSubscription> EventChannel::listen(const QVariant& arguments,
                                                        EventSubscription::EventCallback onEvent,
                                                        EventSubscription::ErrorCallback onError,
                                                        EventSubscription::DoneCallback onDone) const {
    return std::unique_ptr<EventSubscription>(new EventSubscription(
        m_name, *m_messenger, arguments, std::move(onEvent), std::move(onError), std::move(onDone)));
}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) const {
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // Shared because BinaryMessenger runs a copy of the handler for each message; held by value in
    // the lambda, a stream started by listen would be forgotten before its cancel arrives.
    auto current = std::make_shared<std::optional<Stream>>();
    m_messenger->setMessageHandler(
        m_name, [name = m_name, messenger = m_messenger, handler = std::move(handler), current](
                    const QByteArray& message, const BinaryMessenger::BinaryReply& reply) {
            // Closes the current stream; returns its arguments when it was still open.
            const auto stop = [&current]() -> std::optional<QVariant> {
                if (!*current) {
                    return std::nullopt;
                }
                Stream stream = std::move(**current);
                current->reset();
                // A stream the producer ended itself counts as stopped, so a cancel that crosses
                // with the end gets the error below and onCancel is not called.
                if (!stream.sink.isOpen()) {
                    return std::nullopt;
                }
                stream.sink.close();
                return stream.arguments;
            };
            try {
                const MethodCall call = StandardMethodCodec::decodeMethodCall(message);
                if (call.method == EventStreamMethods::listen) {
                    // A new listener replaces the old one, whose stream the handler has to stop first.
                    if (const auto previous = stop()) {
                        handler->onCancel(*previous);
                    }
                    const EventSink sink(name, *messenger);
                    *current = Stream{sink, call.arguments};
                    handler->onListen(call.arguments, sink);
                } else if (call.method == EventStreamMethods::cancel) {
                    if (!stop()) {
                        throw PlatformException(QStringLiteral("error"),
                                                QStringLiteral("No active stream to cancel"));
                    }
                    handler->onCancel(call.arguments);
                } else {
                    // To the peer, an unknown method looks like a missing handler.
                    reply(std::nullopt);
                    return;
                }
                reply(StandardMethodCodec::encodeSuccessEnvelope({}));
            } catch (const PlatformException& error) {
                // Closing the sink silences copies the handler may have kept; onCancel is not
                // called for this.
                stop();
                reply(errorEnvelope(error.code(), error.message(), error.details()));
            } catch (const std::exception& error) {
                stop();
                reply(errorEnvelope(QStringLiteral("error"), QString::fromUtf8(error.what())));
            }
        });
}
