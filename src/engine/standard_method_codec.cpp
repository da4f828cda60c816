#include "engine/standard_method_codec.h"

#include "engine/platform_exception.h"
#include "engine/standard_message_codec.h"

#include <stdexcept>

namespace {

constexpr char kSuccess = 0;
constexpr char kError = 1;

QByteArray envelope(char kind, const QVariant& payload) {
    QByteArray result(1, kind);
    result.append(StandardMessageCodec::encode(payload));
    return result;
}

[[noreturn]] void malformed(const char* what) {
    throw std::invalid_argument(std::string("StandardMethodCodec: ") + what);
}

}  // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
    return StandardMessageCodec::encode(QVariantList{call.method, call.arguments});
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& message) {
    const QVariant decoded = StandardMessageCodec::decode(message);
    const QVariantList parts = decoded.toList();
    if (decoded.metaType().id() != QMetaType::QVariantList || parts.size() != 2 ||
        parts[0].metaType().id() != QMetaType::QString) {
        malformed("message is not a method call");
    }
    return MethodCall{parts[0].toString(), parts[1]};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const QVariant& result) {
    return envelope(kSuccess, result);
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString& code, const QString& message,
                                                    const QVariant& details) {
    return envelope(kError, QVariantList{code, message, details});
}

QVariant StandardMethodCodec::decodeEnvelope(const QByteArray& envelope) {
    if (envelope.isEmpty()) {
        malformed("empty envelope");
    }
    const QVariant payload = StandardMessageCodec::decode(envelope.sliced(1));
    if (envelope[0] == kSuccess) {
        return payload;
    }
    if (envelope[0] != kError) {
        malformed("unknown envelope kind");
    }
    const QVariantList parts = payload.toList();
    if (payload.metaType().id() != QMetaType::QVariantList || parts.size() != 3 ||
        parts[0].metaType().id() != QMetaType::QString || parts[1].metaType().id() != QMetaType::QString) {
        malformed("error envelope without code and message");
    }
    throw PlatformException(parts[0].toString(), parts[1].toString(), parts[2]);
}
