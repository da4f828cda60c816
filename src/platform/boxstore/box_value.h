#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <any>
#include <memory>
#include <typeinfo>
#include <variant>

/// One typed value as a box stores it: null, a boolean, a 64-bit integer, a double, a text, bytes, a
/// date-time (microseconds since the epoch, UTC), a list, a map from text, or a record that a registered
/// adapter writes. Copies are cheap: containers and records are shared and never changed.
class BoxValue {
public:
    enum class Type { null, boolean, integer, real, text, bytes, dateTime, list, map, record };
    using List = QList<BoxValue>;
    using Map = QMap<QString, BoxValue>;

    BoxValue() = default;
    static BoxValue fromBool(bool value);
    static BoxValue fromInt(qint64 value);
    static BoxValue fromDouble(double value);
    static BoxValue fromText(const QString& value);
    static BoxValue fromBytes(const QByteArray& value);
    static BoxValue fromDateTime(qint64 microsecondsSinceEpoch);
    static BoxValue fromList(List values);
    static BoxValue fromMap(Map values);
    /// A record; writing it needs an adapter registered for `T`.
    template <typename T>
    static BoxValue fromRecord(T record) {
        return fromAny(std::make_shared<const std::any>(std::move(record)));
    }
    /// A record held in `record`, as an adapter's read gives it.
    static BoxValue fromAny(std::shared_ptr<const std::any> record);

    Type type() const;
    bool isNull() const { return type() == Type::null; }
    static QString typeName(Type type);

    // Each accessor throws BoxError (format) when the value is of another type.
    bool toBool() const;
    qint64 toInt() const;
    double toDouble() const;
    const QString& toText() const;
    const QByteArray& toBytes() const;
    qint64 toDateTime() const;
    const List& toList() const;
    const Map& toMap() const;
    /// The record's own type; throws BoxError (format) for a value that is no record.
    const std::type_info& recordType() const;
    const std::any& toAny() const;
    /// The record when it is a `T`, else nothing.
    template <typename T>
    const T* recordAs() const {
        if (type() != Type::record) {
            return nullptr;
        }
        return std::any_cast<T>(std::get<RecordValue>(m_value).get());
    }

private:
    struct DateTime {
        qint64 micros;
    };
    using ListValue = std::shared_ptr<const List>;
    using MapValue = std::shared_ptr<const Map>;
    using RecordValue = std::shared_ptr<const std::any>;
    using Storage = std::variant<std::monostate, bool, qint64, double, QString, QByteArray, DateTime,
                                 ListValue, MapValue, RecordValue>;

    explicit BoxValue(Storage value) : m_value(std::move(value)) {}
    [[noreturn]] void throwWrongType(Type expected) const;

    Storage m_value;
};
