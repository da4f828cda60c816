/*
 * Decides when a queued operation is too old to send, and turns it to and from the JSON form. The
 * age comes from the stored timestamp and a caller-supplied time, so the check itself reads no
 * clock.
 */
#include "data/models/cloud/pending_operation.h"

#include "core/json/json_fields.h"

#include <chrono>

bool PendingOperation::isExpired(Timestamp now) const {
    // The cast drops the part hour: 24 h 59 min counts as 24, which is not above the limit, and 25
    // h is the first age to expire. A timestamp later than `now` gives a zero or negative age and
    // never expires.
    const auto age = std::chrono::duration_cast<std::chrono::hours>(now - timestamp);
    return age.count() > kLifetimeHours;
}

PendingOperation PendingOperation::fromJson(const QJsonObject& json) {
    return PendingOperation{
        .id = JsonFields::requireString(json, u"id"),
        .type = JsonFields::requireString(json, u"type"),
        .data = JsonFields::requireObject(json, u"data"),
        .timestamp = JsonFields::requireTimestamp(json, u"timestamp"),
        .retryCount = int(JsonFields::optionalWholeNumber(json, u"retryCount").value_or(0)),
        .maxRetries = int(JsonFields::optionalWholeNumber(json, u"maxRetries").value_or(kDefaultMaxRetries)),
    };
}

QJsonObject PendingOperation::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"type", type);
    json.insert(u"data", data);
    json.insert(u"timestamp", timestamp.toIso8601());
    json.insert(u"retryCount", retryCount);
    json.insert(u"maxRetries", maxRetries);
    return json;
}
