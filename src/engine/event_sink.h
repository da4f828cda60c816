#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <memory>

class BinaryMessenger;

/// Where a stream handler sends its events. Copies share one stream; once the listener cancels or the
/// stream has ended, whatever is sent is dropped.
class QUILLOX_ENGINE_EXPORT EventSink {
public:
    /// Sends one event; throws std::invalid_argument when `event` cannot be encoded.
    void success(const QVariant& event) const;
    /// Sends an error event; throws std::invalid_argument when `details` cannot be encoded.
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    /// Ends the stream: the listener's onDone runs and nothing more is delivered.
    void endOfStream() const;

private:
    friend class EventChannel;
    struct State;

    EventSink(QString channel, BinaryMessenger& messenger);
    bool isOpen() const;
    void close() const;
    void send(const QByteArray& message) const;

    std::shared_ptr<State> m_state;
};
