/*
 * Holds one value in a variant whose active alternative is also its type. The from functions fill
 * it, type() reads the alternative's index, and each accessor returns the content only on an exact
 * match, otherwise ending in throwWrongType. Lists, maps and records sit behind shared pointers to
 * const, so copies of a value share them.
 */
#include "platform/boxstore/box_value.h"

#include "platform/boxstore/box_error.h"

BoxValue BoxValue::fromBool(bool value) {
    return BoxValue(Storage(value));
}

BoxValue BoxValue::fromInt(qint64 value) {
    return BoxValue(Storage(value));
}

BoxValue BoxValue::fromDouble(double value) {
    return BoxValue(Storage(value));
}

BoxValue BoxValue::fromText(const QString& value) {
    return BoxValue(Storage(value));
}

BoxValue BoxValue::fromBytes(const QByteArray& value) {
    return BoxValue(Storage(value));
}

BoxValue BoxValue::fromDateTime(qint64 microsecondsSinceEpoch) {
    // The wrapper struct keeps a date-time apart from an integer, as both are a qint64 underneath
    // and the variant tells its alternatives apart by type.
    return BoxValue(Storage(DateTime{microsecondsSinceEpoch}));
}

BoxValue BoxValue::fromList(List values) {
    return BoxValue(Storage(std::make_shared<const List>(std::move(values))));
}

BoxValue BoxValue::fromMap(Map values) {
    return BoxValue(Storage(std::make_shared<const Map>(std::move(values))));
}

BoxValue BoxValue::fromAny(std::shared_ptr<const std::any> record) {
    // A missing pointer and an empty any both become null, so a record made here has content for
    // recordType to describe.
    if (!record || !record->has_value()) {
        return {};
    }
    return BoxValue(Storage(std::move(record)));
}

BoxValue::Type BoxValue::type() const {
    // Works only while the enumerators of Type and the alternatives of Storage stand in the same
    // order: null is index 0 like monostate, record is index 9 like RecordValue. Adding or moving
    // one means changing both.
    return static_cast<Type>(m_value.index());
}

QString BoxValue::typeName(Type type) {
    switch (type) {
        case Type::null:
            return QStringLiteral("null");
        case Type::boolean:
            return QStringLiteral("boolean");
        case Type::integer:
            return QStringLiteral("integer");
        case Type::real:
            return QStringLiteral("double");
        case Type::text:
            return QStringLiteral("text");
        case Type::bytes:
            return QStringLiteral("bytes");
        case Type::dateTime:
            return QStringLiteral("date-time");
        case Type::list:
            return QStringLiteral("list");
        case Type::map:
            return QStringLiteral("map");
        case Type::record:
            return QStringLiteral("record");
    }
    return QStringLiteral("unknown");
}

// Does not return, which is why the accessors can end with this call and no return statement.
void BoxValue::throwWrongType(Type expected) const {
    throw BoxError(BoxError::Kind::format,
                   QStringLiteral("expected %1, found %2").arg(typeName(expected), typeName(type())));
}

bool BoxValue::toBool() const {
    if (const auto* value = std::get_if<bool>(&m_value)) {
        return *value;
    }
    throwWrongType(Type::boolean);
}

qint64 BoxValue::toInt() const {
    if (const auto* value = std::get_if<qint64>(&m_value)) {
        return *value;
    }
    throwWrongType(Type::integer);
}

double BoxValue::toDouble() const {
    if (const auto* value = std::get_if<double>(&m_value)) {
        return *value;
    }
    throwWrongType(Type::real);
}

// The reference points into this value, so it must not outlive it or be used after the value is
// assigned anew.
const QString& BoxValue::toText() const {
    if (const auto* value = std::get_if<QString>(&m_value)) {
        return *value;
    }
    throwWrongType(Type::text);
}

const QByteArray& BoxValue::toBytes() const {
    if (const auto* value = std::get_if<QByteArray>(&m_value)) {
        return *value;
    }
    throwWrongType(Type::bytes);
}

qint64 BoxValue::toDateTime() const {
    if (const auto* value = std::get_if<DateTime>(&m_value)) {
        return value->micros;
    }
    throwWrongType(Type::dateTime);
}

const BoxValue::List& BoxValue::toList() const {
    if (const auto* value = std::get_if<ListValue>(&m_value)) {
        // The first star follows the pointer from get_if, the second the shared pointer, so the
        // caller gets the shared list itself and no copy.
        return **value;
    }
    throwWrongType(Type::list);
}

const BoxValue::Map& BoxValue::toMap() const {
    if (const auto* value = std::get_if<MapValue>(&m_value)) {
        return **value;
    }
    throwWrongType(Type::map);
}

const std::any& BoxValue::toAny() const {
    if (const auto* value = std::get_if<RecordValue>(&m_value)) {
        return **value;
    }
    throwWrongType(Type::record);
}

const std::type_info& BoxValue::recordType() const {
    return toAny().type();
}
