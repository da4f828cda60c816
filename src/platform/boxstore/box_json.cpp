/*
 * Converts between JSON values and box values by walking the tree: array elements and object
 * members go back through the same function that handles their container. JSON has a single number
 * type, so reading has to choose between integer and double, while writing refuses the types that
 * have no JSON form. A round trip can therefore change a type: the double 3.0 written to JSON
 * reads back as the integer 3.
 */
#include "platform/boxstore/box_json.h"

#include "platform/boxstore/box_error.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

BoxValue boxValueFromJson(const QJsonValue& json) {
    switch (json.type()) {
        case QJsonValue::Bool:
            return BoxValue::fromBool(json.toBool());
        case QJsonValue::Double: {
            const double number = json.toDouble();
            constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
            // 3.0 becomes the integer 3, while 2.5 stays a double. NaN fails the first test
            // because it equals nothing, and infinity passes that test but fails the second, so
            // neither of them reaches toInteger.
            if (std::trunc(number) == number && std::fabs(number) <= kLargestExactInteger) {
                return BoxValue::fromInt(json.toInteger());
            }
            return BoxValue::fromDouble(number);
        }
        case QJsonValue::String:
            return BoxValue::fromText(json.toString());
        case QJsonValue::Array: {
            BoxValue::List list;
            for (const QJsonValue& element : json.toArray()) {
                list.append(boxValueFromJson(element));
            }
            return BoxValue::fromList(std::move(list));
        }
        case QJsonValue::Object: {
            BoxValue::Map map;
            const QJsonObject object = json.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                map.insert(it.key(), boxValueFromJson(it.value()));
            }
            return BoxValue::fromMap(std::move(map));
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return {};
}

QJsonValue boxValueToJson(const BoxValue& value) {
    switch (value.type()) {
        case BoxValue::Type::null:
            return QJsonValue::Null;
        case BoxValue::Type::boolean:
            return value.toBool();
        case BoxValue::Type::integer:
            return value.toInt();
        case BoxValue::Type::real:
            return value.toDouble();
        case BoxValue::Type::text:
            return value.toText();
        case BoxValue::Type::list: {
            QJsonArray array;
            for (const BoxValue& element : value.toList()) {
                array.append(boxValueToJson(element));
            }
            return array;
        }
        case BoxValue::Type::map: {
            QJsonObject object;
            const BoxValue::Map& map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                object.insert(it.key(), boxValueToJson(it.value()));
            }
            return object;
        }
        case BoxValue::Type::bytes:
        case BoxValue::Type::dateTime:
        case BoxValue::Type::record:
            break;
    }
    // Nothing on the way up catches this, so one such value deep inside a list or map ends the
    // whole conversion and no partial result is returned.
    throw BoxError(BoxError::Kind::format,
                   QStringLiteral("a %1 value has no JSON form").arg(BoxValue::typeName(value.type())));
}
