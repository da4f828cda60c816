#pragma once

#include "platform/time/timestamp.h"

#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

/// The fields of one record as RecordCodec read them, by field number. A field that is missing or null
/// takes the fallback an accessor is given, or is absent for the optional accessors; the required ones
/// throw BoxError (format) for it. A field of another type throws BoxError (format) from every accessor.
class RecordFields {
public:
    RecordFields(QString recordName, QHash<quint8, BoxValue> values);

    /// Whether the field is there and not null.
    bool contains(quint8 field) const;
    /// The field's value; null when missing.
    BoxValue value(quint8 field) const { return m_values.value(field); }
    /// The field numbers read, also those the record does not know.
    QList<quint8> fieldNumbers() const { return m_values.keys(); }

    QString text(quint8 field) const;
    std::optional<QString> optionalText(quint8 field) const;
    Timestamp dateTime(quint8 field) const;
    std::optional<Timestamp> optionalDateTime(quint8 field) const;
    qint64 integer(quint8 field) const;
    qint64 integerOr(quint8 field, qint64 fallback) const;
    std::optional<qint64> optionalInteger(quint8 field) const;
    /// An integer, or a double truncated toward zero.
    qint64 number(quint8 field) const;
    qint64 numberOr(quint8 field, qint64 fallback) const;
    std::optional<qint64> optionalNumber(quint8 field) const;
    bool booleanOr(quint8 field, bool fallback) const;
    std::optional<bool> optionalBoolean(quint8 field) const;
    /// A list whose elements are all texts.
    QStringList textListOr(quint8 field, const QStringList& fallback) const;
    /// `value`, read from `field`, as an int; throws BoxError (format) when it lies outside int's range.
    int toInt(quint8 field, qint64 value) const;
    std::optional<int> toInt(quint8 field, std::optional<qint64> value) const;

    /// A nested record of type `T`, written through its own adapter.
    template <typename T>
    T record(quint8 field) const {
        const BoxValue& value = required(field);
        if (const T* record = value.recordAs<T>()) {
            return *record;
        }
        throw wrongType(field, QStringLiteral("a record of its type"), value);
    }
    template <typename T>
    std::optional<T> optionalRecord(quint8 field) const {
        if (!contains(field)) {
            return std::nullopt;
        }
        return record<T>(field);
    }

private:
    const BoxValue& required(quint8 field) const;
    BoxError wrongType(quint8 field, const QString& expected, const BoxValue& found) const;
    qint64 truncate(quint8 field, const BoxValue& value) const;

    QString m_recordName;
    QHash<quint8, BoxValue> m_values;
};
