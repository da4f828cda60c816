#pragma once

#include "core/helpers/enum_names.h"
#include "core/json/json_read_error.h"
#include "platform/time/timestamp.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <optional>

/// A key of a JSON object. Readers look at `primary` and, when that is missing or null, at `alternate`:
/// gateway answers are read by their snake_case key first and by the camelCase one as well.
struct JsonKey {
    template <std::size_t N>
    constexpr JsonKey(const char16_t (&key)[N]) : primary(key) {}
    template <std::size_t N, std::size_t M>
    constexpr JsonKey(const char16_t (&primaryKey)[N], const char16_t (&alternateKey)[M])
        : primary(primaryKey), alternate(alternateKey) {}

    QStringView primary;
    QStringView alternate;
};

/// Typed reading of JSON fields for the records' readers, and the writers' null handling. A key counts
/// as absent when it is missing or holds null. Every `require…` throws JsonReadError for an absent key;
/// every reader throws it for a value of another kind.
namespace JsonFields {

QJsonValue value(const QJsonObject& object, JsonKey key);
bool isAbsent(const QJsonObject& object, JsonKey key);

QString requireString(const QJsonObject& object, JsonKey key);
std::optional<QString> optionalString(const QJsonObject& object, JsonKey key);
QString stringOr(const QJsonObject& object, JsonKey key, const QString& fallback);

bool requireBool(const QJsonObject& object, JsonKey key);
std::optional<bool> optionalBool(const QJsonObject& object, JsonKey key);
bool boolOr(const QJsonObject& object, JsonKey key, bool fallback);

/// Integers accept any number and keep its integral part (cut towards zero).
qint64 requireInteger(const QJsonObject& object, JsonKey key);
std::optional<qint64> optionalInteger(const QJsonObject& object, JsonKey key);
qint64 integerOr(const QJsonObject& object, JsonKey key, qint64 fallback);

/// Integers that must arrive as JSON integers: a fractional number is of the wrong kind.
qint64 requireWholeNumber(const QJsonObject& object, JsonKey key);
std::optional<qint64> optionalWholeNumber(const QJsonObject& object, JsonKey key);

double requireDouble(const QJsonObject& object, JsonKey key);
std::optional<double> optionalDouble(const QJsonObject& object, JsonKey key);

QJsonObject requireObject(const QJsonObject& object, JsonKey key);
std::optional<QJsonObject> optionalObject(const QJsonObject& object, JsonKey key);
QJsonArray requireArray(const QJsonObject& object, JsonKey key);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, JsonKey key);
std::optional<QStringList> optionalStringList(const QJsonObject& object, JsonKey key);

/// An ISO-8601 text (Timestamp::parseIso8601).
Timestamp requireTimestamp(const QJsonObject& object, JsonKey key);

/// Bytes written as a list of integers 0–255, one per byte.
std::optional<QByteArray> optionalBytes(const QJsonObject& object, JsonKey key);
QJsonValue bytesToJson(const std::optional<QByteArray>& bytes);

/// The element objects of the list under `key`, each read by `read(const QJsonObject&)`.
template <typename Read>
auto requireObjectList(const QJsonObject& object, JsonKey key, Read read)
    -> QList<decltype(read(QJsonObject()))>;
template <typename Read>
auto optionalObjectList(const QJsonObject& object, JsonKey key, Read read)
    -> std::optional<QList<decltype(read(QJsonObject()))>>;

/// Reads an enumeration text by its exact value name; absent gives `fallback`.
template <typename E>
E enumOr(const QJsonObject& object, JsonKey key, const EnumNames<E>& names, E fallback);
template <typename E>
E requireEnum(const QJsonObject& object, JsonKey key, const EnumNames<E>& names);

/// JSON form of a value: records through their `toJson()`, lists as arrays, others as QJsonValue.
template <typename T>
QJsonValue toJsonValue(const T& value);
template <typename T>
QJsonValue toJsonValue(const QList<T>& values);
/// The value's JSON form, or null when it is absent.
template <typename T>
QJsonValue orNull(const std::optional<T>& value);

// Implementation details of the templates above.
[[noreturn]] void throwWrongKind(JsonKey key, const char* expected, const QJsonValue& found);
[[noreturn]] void throwMissing(JsonKey key);
[[noreturn]] void throwUnknownEnumText(const QString& text, const char* enumName, const QStringList& names);
QString describeKey(JsonKey key);

}  // namespace JsonFields

template <typename Read>
auto JsonFields::requireObjectList(const QJsonObject& object, JsonKey key, Read read)
    -> QList<decltype(read(QJsonObject()))> {
    const QJsonArray array = requireArray(object, key);
    QList<decltype(read(QJsonObject()))> result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            throwWrongKind(key, "a list of objects", element);
        }
        result.append(read(element.toObject()));
    }
    return result;
}

template <typename Read>
auto JsonFields::optionalObjectList(const QJsonObject& object, JsonKey key, Read read)
    -> std::optional<QList<decltype(read(QJsonObject()))>> {
    if (isAbsent(object, key)) {
        return std::nullopt;
    }
    return requireObjectList(object, key, read);
}

template <typename E>
E JsonFields::enumOr(const QJsonObject& object, JsonKey key, const EnumNames<E>& names, E fallback) {
    const std::optional<QString> text = optionalString(object, key);
    if (!text) {
        return fallback;
    }
    if (const std::optional<E> parsed = names.valueOf(*text)) {
        return *parsed;
    }
    throwUnknownEnumText(*text, names.enumName(), names.names());
}

template <typename E>
E JsonFields::requireEnum(const QJsonObject& object, JsonKey key, const EnumNames<E>& names) {
    const QString text = requireString(object, key);
    if (const std::optional<E> parsed = names.valueOf(text)) {
        return *parsed;
    }
    throwUnknownEnumText(text, names.enumName(), names.names());
}

template <typename T>
QJsonValue JsonFields::toJsonValue(const T& value) {
    if constexpr (requires { value.toJson(); }) {
        return value.toJson();
    } else {
        return QJsonValue(value);
    }
}

template <typename T>
QJsonValue JsonFields::toJsonValue(const QList<T>& values) {
    QJsonArray array;
    for (const T& element : values) {
        array.append(toJsonValue(element));
    }
    return array;
}

template <typename T>
QJsonValue JsonFields::orNull(const std::optional<T>& value) {
    return value ? toJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
