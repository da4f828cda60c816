#pragma once

#include "engine/standard_method_codec.h"

#include <stdexcept>

// Inside the engine only: the error answer of a handler, which must go out even when its details
// cannot be encoded.
inline QByteArray errorEnvelope(const QString& code, const QString& message, const QVariant& details = {}) {
    try {
        return StandardMethodCodec::encodeErrorEnvelope(code, message, details);
    } catch (const std::invalid_argument& refused) {
        return StandardMethodCodec::encodeErrorEnvelope(QStringLiteral("error"),
                                                        QString::fromUtf8(refused.what()));
    }
}
