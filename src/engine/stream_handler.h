#pragma once

#include "engine/engine_export.h"
#include "engine/event_sink.h"

#include <QVariant>

/// The producer of an event channel's stream, told when a listener comes and goes.
class QUILLOX_ENGINE_EXPORT StreamHandler {
public:
    virtual ~StreamHandler();

    /// Starts sending events into `sink`; throw PlatformException to refuse the listener.
    virtual void onListen(const QVariant& arguments, EventSink sink) = 0;
    /// Stops the stream the listener cancelled; a PlatformException is answered to the listener.
    virtual void onCancel(const QVariant& arguments) = 0;
};
