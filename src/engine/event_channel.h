#pragma once

#include "engine/engine_export.h"
#include "engine/event_subscription.h"

#include <QString>
#include <QVariant>

#include <memory>

class BinaryMessenger;
class StreamHandler;

/// A named stream of events over a messenger. The listener and the producer sit on the two messengers
/// of a pair; the listener starts the stream with "listen" and stops it with "cancel".
class QUILLOX_ENGINE_EXPORT EventChannel {
public:
    EventChannel(QString name, BinaryMessenger& messenger);

    const QString& name() const { return m_name; }

    /// Listens to the producer on the peer, taking over this channel's messages on this messenger.
    /// A refused "listen" reaches `onError` and ends the subscription; the end of the stream calls
    /// `onDone`. Throws std::invalid_argument when `arguments` cannot be encoded.
    std::unique_ptr<EventSubscription> listen(const QVariant& arguments,
                                              EventSubscription::EventCallback onEvent,
                                              EventSubscription::ErrorCallback onError = {},
                                              EventSubscription::DoneCallback onDone = {}) const;
    /// Makes `handler` the producer for listeners on the peer; an empty handler removes it.
    void setStreamHandler(std::shared_ptr<StreamHandler> handler) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};
