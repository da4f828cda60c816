#include "data/services/logo/cache_entry.h"

#include "core/json/json_read_error.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

BoxValue toBox(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            return BoxValue::fromBool(value.toBool());
        case QJsonValue::Double:
            return BoxValue::fromDouble(value.toDouble());
        case QJsonValue::String:
            return BoxValue::fromText(value.toString());
        case QJsonValue::Array: {
            BoxValue::List list;
            for (const QJsonValue& element : value.toArray()) {
                list.append(toBox(element));
            }
            return BoxValue::fromList(std::move(list));
        }
        case QJsonValue::Object: {
            BoxValue::Map map;
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                map.insert(it.key(), toBox(it.value()));
            }
            return BoxValue::fromMap(std::move(map));
        }
        default:
            return {};
    }
}

QJsonValue toJson(const BoxValue& value) {
    switch (value.type()) {
        case BoxValue::Type::boolean:
            return value.toBool();
        case BoxValue::Type::integer:
            return double(value.toInt());
        case BoxValue::Type::real:
            return value.toDouble();
        case BoxValue::Type::text:
            return value.toText();
        case BoxValue::Type::list: {
            QJsonArray array;
            for (const BoxValue& element : value.toList()) {
                array.append(toJson(element));
            }
            return array;
        }
        case BoxValue::Type::map: {
            QJsonObject object;
            const BoxValue::Map& map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                object.insert(it.key(), toJson(it.value()));
            }
            return object;
        }
        default:
            return QJsonValue::Null;
    }
}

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
    entry.data = LogoFinderSearchResponseModel::fromJson(toJson(data).toObject());
    entry.timestamp = fromMillis(requireInt(map, "timestamp"));
    entry.lastAccessed = fromMillis(requireInt(map, "lastAccessed"));
    entry.accessCount = requireInt(map, "accessCount");
    entry.sizeBytes = requireInt(map, "sizeBytes");
    return entry;
}

BoxValue CacheEntry::toBoxValue() const {
    return BoxValue::fromMap({{QStringLiteral("data"), toBox(data.toJson())},
                              {QStringLiteral("timestamp"), BoxValue::fromInt(millis(timestamp))},
                              {QStringLiteral("lastAccessed"), BoxValue::fromInt(millis(lastAccessed))},
                              {QStringLiteral("accessCount"), BoxValue::fromInt(accessCount)},
                              {QStringLiteral("sizeBytes"), BoxValue::fromInt(sizeBytes)}});
}

CacheEntry CacheEntry::copyWithAccess(Timestamp now) const {
    CacheEntry entry = *this;
    entry.lastAccessed = now;
    entry.accessCount += 1;
    return entry;
}

qint64 CacheEntry::sizeOf(const LogoFinderSearchResponseModel& data) {
    return data.toCompactJson().size();
}
