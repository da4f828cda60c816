/*
 * Converts recipe slots to and from JSON and makes filled copies. The slot's type guides how a
 * value is read, but the type held by the QVariant guides how it is written, so a QColor is
 * written as an integer whatever the slot type says.
 */
#include "data/models/ingredient.h"

#include "core/json/json_fields.h"

#include <QByteArray>
#include <QColor>
#include <QJsonValue>

Ingredient Ingredient::copyWith(const QVariant& newValue) const {
    Ingredient copy = *this;
    // A null variant means no change, so this method cannot empty a filled slot.
    if (!newValue.isNull()) {
        copy.value = newValue;
    }
    return copy;
}

Ingredient Ingredient::fromJson(const QJsonObject& json) {
    const QJsonValue typeValue = json.value(u"type");
    const IngredientType type =
        ingredientTypeFromString(typeValue.isString() ? typeValue.toString() : QString())
            .value_or(IngredientType::text);
    const QJsonValue rawValue = json.value(u"value");
    QVariant value;
    // `toInteger()` gives 0 for a fractional number, so 1.5 fails the comparison and is kept below
    // as a plain number. 4294901760 is 0xFFFF0000 and becomes opaque red; `fromRgba` is needed to
    // keep the alpha bits.
    if (type == IngredientType::color && rawValue.isDouble() &&
        rawValue.toDouble() == double(rawValue.toInteger())) {
        value = QColor::fromRgba(static_cast<QRgb>(rawValue.toInteger()));
    } else if (!rawValue.isNull() && !rawValue.isUndefined()) {
        value = rawValue.toVariant();
    }
    return Ingredient{
        .id = JsonFields::requireString(json, u"id"),
        .label = JsonFields::requireString(json, u"label"),
        .type = type,
        .value = value,
        .placeholder = JsonFields::optionalString(json, u"placeholder"),
    };
}

QJsonObject Ingredient::toJson() const {
    QJsonValue valueJson;
    // `rgba()` is unsigned 32-bit, and widening it to qint64 keeps opaque colours positive.
    // Colours and bytes are handled before the general conversion, which would write bytes as a
    // text instead of a list of integers.
    if (value.typeId() == QMetaType::QColor) {
        valueJson = static_cast<qint64>(value.value<QColor>().rgba());
    } else if (value.typeId() == QMetaType::QByteArray) {
        valueJson = JsonFields::bytesToJson(value.toByteArray());
    } else {
        valueJson = value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value);
    }
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"label", label);
    json.insert(u"type", toString(type));
    json.insert(u"value", valueJson);
    json.insert(u"placeholder", JsonFields::orNull(placeholder));
    return json;
}
