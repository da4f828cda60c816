#pragma once

#include "engine/engine_export.h"
#include "engine/method_call.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

/// Method calls and their answers in StandardMessageCodec form. An answer is an envelope: a kind
/// byte (success or error) followed by the result, or by the error's code, message and details.
class QUILLOX_ENGINE_EXPORT StandardMethodCodec {
public:
    /// Throws std::invalid_argument when the arguments cannot be encoded.
    static QByteArray encodeMethodCall(const MethodCall& call);
    /// Throws std::invalid_argument when `message` is not a method call.
    static MethodCall decodeMethodCall(const QByteArray& message);
    /// Throws std::invalid_argument when the result cannot be encoded.
    static QByteArray encodeSuccessEnvelope(const QVariant& result);
    /// Throws std::invalid_argument when the details cannot be encoded.
    static QByteArray encodeErrorEnvelope(const QString& code, const QString& message = {},
                                          const QVariant& details = {});
    /// The result of a success envelope; throws the PlatformException of an error envelope, and
    /// std::invalid_argument when `envelope` is malformed.
    static QVariant decodeEnvelope(const QByteArray& envelope);
};
