#pragma once

#include "engine/engine_export.h"

#include <QByteArray>
#include <QVariant>

/// The binary form of channel values: a type byte, then little-endian sizes and values, UTF-8 text.
/// Values are null, bool, integers, floating point, QString, QByteArray, lists and string-keyed maps.
class QUILLOX_ENGINE_EXPORT StandardMessageCodec {
public:
    /// The message for `value`; throws std::invalid_argument naming the refused type and its place.
    static QByteArray encode(const QVariant& value);
    /// The value in `message`; throws std::invalid_argument when it is malformed or truncated.
    static QVariant decode(const QByteArray& message);
};
