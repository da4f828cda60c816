#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class BinaryMessenger;
class PlatformException;

/// A listener's hold on an event stream; destroying it cancels.
class QUILLOX_ENGINE_EXPORT EventSubscription {
public:
    using EventCallback = std::function<void(const QVariant&)>;
    using ErrorCallback = std::function<void(const PlatformException&)>;
    using DoneCallback = std::function<void()>;

    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    ~EventSubscription();

    /// Stops the stream: no callback runs after this, not even for events already on their way.
    void cancel();
    /// False once cancelled, refused by the producer or ended.
    bool isActive() const;

private:
    friend class EventChannel;
    struct State;

    EventSubscription(QString channel, BinaryMessenger& messenger, const QVariant& arguments,
                      EventCallback onEvent, ErrorCallback onError, DoneCallback onDone);

    std::shared_ptr<State> m_state;
};
