/*
 * Reads typed values out of a JSON object and turns every mismatch it finds into a JsonReadError
 * that names the key. Lookups go through `value`, which settles between the two spellings of a
 * key. The require readers add `present` to refuse absent values and then check the kind. The
 * optional readers settle absence first and lean on a require reader for the rest, so a value of
 * the wrong kind still throws instead of counting as absent. The fallback readers sit on top of
 * the optional ones. No state is kept between calls.
 */
#include "core/json/json_fields.h"

#include <cmath>
#include <limits>

namespace {

// The wording completes the sentence "must hold …, not …" in throwWrongKind, hence the articles.
// An undefined value leaves the switch and becomes "nothing".
const char* kindName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Bool:
            return "a boolean";
        case QJsonValue::Double:
            return "a number";
        case QJsonValue::String:
            return "a text";
        case QJsonValue::Array:
            return "a list";
        case QJsonValue::Object:
            return "an object";
        case QJsonValue::Undefined:
            break;
    }
    return "nothing";
}

// The exact integer is tried first because a double cannot hold every integer above 2^53:
// 9007199254740993 would come back as 9007199254740992. toInteger returns the sentinel for a
// number that is no exact qint64, so 2.7 goes on to the truncation and gives 2, and -2.7 gives -2.
// A genuine minimum equals the sentinel too, but the lower clamp below returns that same minimum.
qint64 integralPart(const QJsonValue& value) {
    constexpr qint64 kSentinel = std::numeric_limits<qint64>::min();
    const qint64 exact = value.toInteger(kSentinel);
    if (exact != kSentinel) {
        return exact;
    }
    const double truncated = std::trunc(value.toDouble());
    // Casting a double outside the range of qint64 is undefined, so such numbers are clamped: 1e19
    // gives the maximum. The bound is 2^63, one more than the maximum, which is why equality is
    // clamped as well.
    if (truncated >= 9.2233720368547758e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (truncated <= -9.2233720368547758e18) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(truncated);
}

// The value under `key` when it is present and not null; throws when it is absent.
QJsonValue present(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = JsonFields::value(object, key);
    if (found.isUndefined() || found.isNull()) {
        JsonFields::throwMissing(key);
    }
    return found;
}

}  // namespace

// Names the primary key even when the value was found under the alternate one, so messages show
// one spelling per field.
QString JsonFields::describeKey(JsonKey key) {
    return QLatin1Char('"') + key.primary.toString() + QLatin1Char('"');
}

// Reading the number 5 as a text under "name" gives: Key "name" must hold a text, not a number.
void JsonFields::throwWrongKind(JsonKey key, const char* expected, const QJsonValue& found) {
    throw JsonReadError(QStringLiteral("Key %1 must hold %2, not %3")
                            .arg(describeKey(key), QLatin1String(expected), QLatin1String(kindName(found))));
}

void JsonFields::throwMissing(JsonKey key) {
    throw JsonReadError(QStringLiteral("Missing required key %1").arg(describeKey(key)));
}

// All three parts go into one arg() call, which substitutes them in a single pass. With chained
// calls, a "%2" inside the text read from the JSON would be taken for a placeholder.
void JsonFields::throwUnknownEnumText(const QString& text, const char* enumName, const QStringList& names) {
    throw JsonReadError(QStringLiteral("\"%1\" is not a value of %2; supported values: %3")
                            .arg(text, QLatin1String(enumName), names.join(QStringLiteral(", "))));
}

// The alternate key is asked only when the primary one is missing or null: {"a": null, "b": 3}
// read as a, else b, gives 3. A primary value of the wrong kind is returned as it is and hides the
// alternate. With no alternate value either, the primary result comes back, so null and undefined
// remain distinguishable.
QJsonValue JsonFields::value(const QJsonObject& object, JsonKey key) {
    const QJsonValue primary = object.value(key.primary);
    if ((primary.isUndefined() || primary.isNull()) && !key.alternate.isEmpty()) {
        const QJsonValue alternate = object.value(key.alternate);
        if (!alternate.isUndefined()) {
            return alternate;
        }
    }
    return primary;
}

// Must use the same test as `present`; otherwise an optional reader could pass this check and then
// throw for a missing key.
bool JsonFields::isAbsent(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = value(object, key);
    return found.isUndefined() || found.isNull();
}

QString JsonFields::requireString(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isString()) {
        throwWrongKind(key, "a text", found);
    }
    return found.toString();
}

std::optional<QString> JsonFields::optionalString(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireString(object, key);
}

// The fallback replaces an absent value only: an empty text is kept, and a number still throws.
QString JsonFields::stringOr(const QJsonObject& object, JsonKey key, const QString& fallback) {
    return optionalString(object, key).value_or(fallback);
}

bool JsonFields::requireBool(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isBool()) {
        throwWrongKind(key, "a boolean", found);
    }
    return found.toBool();
}

std::optional<bool> JsonFields::optionalBool(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireBool(object, key);
}

bool JsonFields::boolOr(const QJsonObject& object, JsonKey key, bool fallback) {
    return optionalBool(object, key).value_or(fallback);
}

qint64 JsonFields::requireInteger(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isDouble()) {
        throwWrongKind(key, "a number", found);
    }
    return integralPart(found);
}

std::optional<qint64> JsonFields::optionalInteger(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireInteger(object, key);
}

qint64 JsonFields::integerOr(const QJsonObject& object, JsonKey key, qint64 fallback) {
    return optionalInteger(object, key).value_or(fallback);
}

qint64 JsonFields::requireWholeNumber(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    const double number = found.toDouble();
    if (!found.isDouble() || number != std::trunc(number)) {
        throwWrongKind(key, "an integer", found);
    }
    return integralPart(found);
}

std::optional<qint64> JsonFields::optionalWholeNumber(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireWholeNumber(object, key);
}

double JsonFields::requireDouble(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isDouble()) {
        throwWrongKind(key, "a number", found);
    }
    return found.toDouble();
}

std::optional<double> JsonFields::optionalDouble(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireDouble(object, key);
}

QJsonObject JsonFields::requireObject(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isObject()) {
        throwWrongKind(key, "an object", found);
    }
    return found.toObject();
}

std::optional<QJsonObject> JsonFields::optionalObject(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireObject(object, key);
}

QJsonArray JsonFields::requireArray(const QJsonObject& object, JsonKey key) {
    const QJsonValue found = present(object, key);
    if (!found.isArray()) {
        throwWrongKind(key, "a list", found);
    }
    return found.toArray();
}

std::optional<QJsonArray> JsonFields::optionalArray(const QJsonObject& object, JsonKey key) {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireArray(object, key);
}

// An empty list gives an empty result, not nullopt. One bad element fails the whole list, and the
// message names the kind of that element: ["a", 1] reports "a list of texts, not a number".
std::optional<QStringList> JsonFields::optionalStringList(const QJsonObject& object, JsonKey key) {
    const std::optional<QJsonArray> array = optionalArray(object, key);
    if (!array) {
        return std::nullopt;
    }
    QStringList result;
    result.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isString()) {
            throwWrongKind(key, "a list of texts", element);
        }
        result.append(element.toString());
    }
    return result;
}

// A value that is no text already fails in requireString, so the message here is only about texts
// that do not parse.
Timestamp JsonFields::requireTimestamp(const QJsonObject& object, JsonKey key) {
    const QString text = requireString(object, key);
    const std::optional<Timestamp> parsed = Timestamp::parseIso8601(text);
    if (!parsed) {
        throw JsonReadError(QStringLiteral("Key %1 holds \"%2\", which is no ISO-8601 date-time")
                                .arg(describeKey(key), text));
    }
    return *parsed;
}

std::optional<QByteArray> JsonFields::optionalBytes(const QJsonObject& object, JsonKey key) {
    const std::optional<QJsonArray> array = optionalArray(object, key);
    if (!array) {
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(array->size());
    for (const QJsonValue& element : *array) {
        // The default of -1 lies outside the byte range, so a non-number fails the range test too.
        // 0 and 255 are accepted; 256, -1 and 1.5 are refused.
        const double number = element.toDouble(-1);
        if (!element.isDouble() || number < 0 || number > 255 || number != std::trunc(number)) {
            throwWrongKind(key, "a list of byte values 0-255", element);
        }
        bytes.append(char(quint8(number)));
    }
    return bytes;
}

// Keeps absent and empty apart: no bytes become null, an empty array becomes [], and optionalBytes
// reads both back as they were.
QJsonValue JsonFields::bytesToJson(const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        return QJsonValue::Null;
    }
    QJsonArray array;
    for (const char byte : *bytes) {
        // char may be signed, so the step through quint8 is needed: byte 0xC8 is written as 200,
        // not -56, which optionalBytes would refuse.
        array.append(int(quint8(byte)));
    }
    return array;
}
