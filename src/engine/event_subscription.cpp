/*
 * Drives the listening end of an event stream. The constructor installs a message handler and
 * sends listen; later messages go to receive() and the answer to listen goes to listened(). The
 * messenger's callbacks share ownership of State, so it outlives the subscription while a reply is
 * still due. Its active flag turns false once, on cancel, refusal or end of stream, and from then
 * on messages and replies are ignored.
 */
#include "engine/event_subscription.h"

#include "engine/binary_messenger.h"
#include "engine/event_stream_methods.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "engine/standard_method_codec.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

struct EventSubscription::State {
    QString channel;
    QPointer<BinaryMessenger> messenger;
    QVariant arguments;
    EventCallback onEvent;
    ErrorCallback onError;
    DoneCallback onDone;
    bool active = true;

    // Stops delivery without telling the producer. The callbacks stay: one of them may be running.
    void end() {
        active = false;
        if (messenger) {
            messenger->setMessageHandler(channel, {});
        }
    }

    void fail(const PlatformException& error) const {
        if (onError) {
            onError(error);
        }
    }

    void receive(const QByteArray& message) {
        if (!active) {
            return;
        }
        if (message.isEmpty()) {
            // Ends before calling onDone, so the callback may listen on this channel again; ending
            // afterwards would remove the new listener's handler.
            end();
            if (onDone) {
                onDone();
            }
            return;
        }
        QVariant event;
        try {
            event = StandardMethodCodec::decodeEnvelope(message);
        } catch (const PlatformException& error) {
            // An error event is passed on and the stream continues, unlike a refused listen, which
            // ends it.
            fail(error);
            return;
        } catch (const std::invalid_argument& malformed) {
            qWarning().noquote() << "EventChannel" << channel
                                 << "dropped a malformed event:" << malformed.what();
            return;
        }
        if (onEvent) {
            onEvent(event);
        }
    }

    void listened(const std::optional<QByteArray>& reply) {
        // The answer can arrive after cancel(), or after the stream has already ended.
        if (!active) {
            return;
        }
        try {
            if (!reply) {
                throw PlatformException(
                    QStringLiteral("error"),
                    QString::fromUtf8(MissingPluginException(EventStreamMethods::listen, channel).what()));
            }
            // Only a throw matters here: an error envelope means the producer refused, and a
            // success value is discarded.
            StandardMethodCodec::decodeEnvelope(*reply);
        } catch (const PlatformException& error) {
            end();
            fail(error);
        } catch (const std::invalid_argument& malformed) {
            end();
            fail(PlatformException(QStringLiteral("error"), QString::fromUtf8(malformed.what())));
        }
    }
};

EventSubscription::EventSubscription(QString channel, BinaryMessenger& messenger, const QVariant& arguments,
                                     EventCallback onEvent, ErrorCallback onError, DoneCallback onDone)
    : m_state(std::make_shared<State>(State{std::move(channel), &messenger, arguments, std::move(onEvent),
                                            std::move(onError), std::move(onDone)})) {
    // Encoded first, so unencodable arguments throw before a handler is installed that no
    // destructor would remove.
    const QByteArray listen =
        StandardMethodCodec::encodeMethodCall(MethodCall{EventStreamMethods::listen, arguments});
    messenger.setMessageHandler(
        m_state->channel, [state = m_state](const QByteArray& message, const BinaryMessenger::BinaryReply&) {
            state->receive(message);
        });
    messenger.send(m_state->channel, listen,
                   [state = m_state](std::optional<QByteArray> reply) { state->listened(reply); });
}

EventSubscription::~EventSubscription() {
    cancel();
}

void EventSubscription::cancel() {
    // Once ended, the channel's handler may belong to a newer subscription, which a second end()
    // would remove.
    if (!m_state->active) {
        return;
    }
    m_state->end();
    if (m_state->messenger) {
        m_state->messenger->send(m_state->channel, StandardMethodCodec::encodeMethodCall(MethodCall{
                                                       EventStreamMethods::cancel, m_state->arguments}));
    }
}

bool EventSubscription::isActive() const {
    return m_state->active;
}
