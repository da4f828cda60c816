/*
 * Converts a cached logo result to and from the map form kept in the box. toBoxValue writes the
 * five keys that fromBoxValue reads, so a key renamed in one must be renamed in the other. Times
 * pass through millis and fromMillis, because the box holds them as integers.
 */
#include "data/services/logo/cache_entry.h"

#include "core/json/json_read_error.h"
#include "platform/boxstore/box_json.h"

#include <QJsonObject>

namespace {

// Integer division drops the part below a millisecond: 1,234,567 microseconds are stored as 1,234
// ms and come back as 1,234,000 microseconds. An entry read back may therefore differ from the one
// written.
qint64 millis(Timestamp time) {
    return time.microsecondsSinceEpoch() / 1000;
}

Timestamp fromMillis(qint64 ms) {
    return Timestamp::fromMicrosecondsSinceEpoch(ms * 1000);
}

qint64 requireInt(const BoxValue::Map& map, const char* key) {
    return map.value(QString::fromLatin1(key)).toInt();
}

}  // namespace

CacheEntry CacheEntry::fromBoxValue(const BoxValue& value) {
    const BoxValue::Map& map = value.toMap();
    const BoxValue data = map.value(QStringLiteral("data"));
    if (data.type() != BoxValue::Type::map) {
        throw JsonReadError(QStringLiteral("the cached \"data\" is not a map"));
    }
    CacheEntry entry;
    entry.data = LogoFinderSearchResponseModel::fromJson(boxValueToJson(data).toObject());
    entry.timestamp = fromMillis(requireInt(map, "timestamp"));
    entry.lastAccessed = fromMillis(requireInt(map, "lastAccessed"));
    entry.accessCount = requireInt(map, "accessCount");
    entry.sizeBytes = requireInt(map, "sizeBytes");
    return entry;
}

BoxValue CacheEntry::toBoxValue() const {
    return BoxValue::fromMap({{QStringLiteral("data"), boxValueFromJson(data.toJson())},
                              {QStringLiteral("timestamp"), BoxValue::fromInt(millis(timestamp))},
                              {QStringLiteral("lastAccessed"), BoxValue::fromInt(millis(lastAccessed))},
                              {QStringLiteral("accessCount"), BoxValue::fromInt(accessCount)},
                              {QStringLiteral("sizeBytes"), BoxValue::fromInt(sizeBytes)}});
}

CacheEntry CacheEntry::copyWithAccess(Timestamp now) const {
    // Only the access fields change; timestamp keeps the store time, so reading does not make an
    // entry younger.
    CacheEntry entry = *this;
    entry.lastAccessed = now;
    entry.accessCount += 1;
    return entry;
}

qint64 CacheEntry::sizeOf(const LogoFinderSearchResponseModel& data) {
    return data.toCompactJson().size();
}
