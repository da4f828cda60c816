/*
 * Creates knowledge contexts and converts them to and from JSON. The type is stored as a number,
 * the enum position, so reading checks it before casting, and reordering ContextType would change
 * the meaning of stored contexts.
 */
#include "data/models/context_model.h"

#include "core/json/json_fields.h"

#include <cmath>

namespace {

ContextType readType(const QJsonObject& json) {
    const double position = JsonFields::requireDouble(json, u"type");
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined. 1.5 fails since its truncated value is 1, and 3 fails since `text`, the last
    // position, is 2. An enumerator added after `text` is refused until this bound moves.
    if (position != std::trunc(position) || position < 0 || position > int(ContextType::text)) {
        throw JsonReadError(
            QStringLiteral("Key \"type\" holds %1, which is no ContextType position (0-2)").arg(position));
    }
    return ContextType(int(position));
}

}  // namespace

ContextModel ContextModel::create(const QString& content, const QString& name, const QString& summary,
                                  ContextType type, const Clock& clock) {
    // Microseconds are cut to whole milliseconds: 1700000000123456 gives the id "1700000000123".
    const qint64 millis = clock.now().microsecondsSinceEpoch() / 1000;
    return ContextModel{
        .id = QString::number(millis),
        .name = name,
        .content = content,
        .summary = summary,
        .type = type,
    };
}

ContextModel ContextModel::fromJson(const QJsonObject& json) {
    return ContextModel{
        .id = JsonFields::requireString(json, u"id"),
        .name = JsonFields::requireString(json, u"name"),
        .content = JsonFields::requireString(json, u"content"),
        .summary = JsonFields::requireString(json, u"summary"),
        .type = readType(json),
    };
}

QJsonObject ContextModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"name", name);
    json.insert(u"content", content);
    json.insert(u"summary", summary);
    json.insert(u"type", int(type));
    return json;
}
