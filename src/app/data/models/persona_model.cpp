/*
 * Creates personas and converts them from and to JSON. create() takes its clock and id generator
 * as arguments, so a caller can control both values. fromJson() keeps the stored id and time
 * instead of making new ones.
 */
#include "data/models/persona_model.h"

#include "core/json/json_fields.h"

PersonaModel PersonaModel::create(const QString& name, const QString& description,
                                  const QList<ContextModel>& contexts, const Clock& clock,
                                  const UuidGenerator& uuids) {
    return PersonaModel{
        .id = uuids.v4(),
        .name = name,
        .description = description,
        .contexts = contexts,
        .createdAt = clock.now(),
    };
}

PersonaModel PersonaModel::fromJson(const QJsonObject& json) {
    // Only the contexts may be missing; they then become an empty list, so toJson() has a list to
    // write.
    return PersonaModel{
        .id = JsonFields::requireString(json, u"id"),
        .name = JsonFields::requireString(json, u"name"),
        .description = JsonFields::requireString(json, u"description"),
        .contexts = JsonFields::optionalObjectList(json, u"contexts", &ContextModel::fromJson)
                        .value_or(QList<ContextModel>()),
        .createdAt = JsonFields::requireTimestamp(json, u"createdAt"),
    };
}

QJsonObject PersonaModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"name", name);
    json.insert(u"description", description);
    json.insert(u"contexts", JsonFields::toJsonValue(contexts));
    // fromJson() requires this key, so a record written without it could not be read again.
    json.insert(u"createdAt", createdAt.toIso8601());
    return json;
}
