/*
 * Turns a search request into a map of plain texts for the queued signal and back, and refuses to
 * build a request from a map with a missing or mistyped entry.
 */
#include "data/services/logo/logo_isolate_request.h"

#include <stdexcept>

namespace {

QString requireText(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    // The type is checked before toString(), because QVariant would otherwise convert a number
    // such as 5 to "5"; a missing key yields an invalid variant and fails here too.
    if (value.typeId() != QMetaType::QString) {
        throw std::invalid_argument(std::string("the request has no text \"") + key + "\"");
    }
    return value.toString();
}

}  // namespace

LogoIsolateRequest LogoIsolateRequest::fromMap(const QVariantMap& map) {
    LogoIsolateRequest request;
    request.id = requireText(map, "id");
    request.query = requireText(map, "query");
    const auto timestamp = Timestamp::parseIso8601(requireText(map, "timestamp"));
    if (!timestamp) {
        throw std::invalid_argument("the request's \"timestamp\" is no ISO-8601 time");
    }
    request.timestamp = *timestamp;
    request.apiKey = requireText(map, "apiKey");
    request.privateKey = requireText(map, "privateKey");
    return request;
}

QVariantMap LogoIsolateRequest::toMap() const {
    // The time travels as ISO-8601 text because fromMap() accepts nothing but texts.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("query"), query},
            {QStringLiteral("timestamp"), timestamp.toIso8601()},
            {QStringLiteral("apiKey"), apiKey},
            {QStringLiteral("privateKey"), privateKey}};
}
