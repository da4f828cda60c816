/*
 * Gives typed access to the fields of one record. Presence is decided in contains() and
 * required(), which both count a null as missing; the optional and fallback accessors ask first
 * and then use the strict ones. A fallback therefore covers absence only, and a present value of
 * the wrong type still throws. Errors carry the record name and field number, so a bad record can
 * be traced.
 */
#include "data/local/record_fields.h"

#include <cmath>
#include <limits>

RecordFields::RecordFields(QString recordName, QHash<quint8, BoxValue> values)
    : m_recordName(std::move(recordName)), m_values(std::move(values)) {}

bool RecordFields::contains(quint8 field) const {
    const auto it = m_values.constFind(field);
    return it != m_values.constEnd() && !it->isNull();
}

// The reference points into m_values and is valid only as long as this object lives.
const BoxValue& RecordFields::required(quint8 field) const {
    const auto it = m_values.constFind(field);
    if (it == m_values.constEnd() || it->isNull()) {
        throw BoxError(BoxError::Kind::format,
                       QStringLiteral("%1: field %2 is missing").arg(m_recordName).arg(field));
    }
    return *it;
}

// Builds the error without throwing it; callers write the throw themselves, so the compiler sees
// that their path ends there.
BoxError RecordFields::wrongType(quint8 field, const QString& expected, const BoxValue& found) const {
    return BoxError(BoxError::Kind::format, QStringLiteral("%1: field %2 must be %3, found %4")
                                                .arg(m_recordName)
                                                .arg(field)
                                                .arg(expected, BoxValue::typeName(found.type())));
}

QString RecordFields::text(quint8 field) const {
    const BoxValue& value = required(field);
    if (value.type() != BoxValue::Type::text) {
        throw wrongType(field, QStringLiteral("text"), value);
    }
    return value.toText();
}

// The strict text() runs only when the field is present, so its missing-field error cannot arise
// here, though a wrong type still throws.
std::optional<QString> RecordFields::optionalText(quint8 field) const {
    return contains(field) ? std::optional(text(field)) : std::nullopt;
}

Timestamp RecordFields::dateTime(quint8 field) const {
    const BoxValue& value = required(field);
    if (value.type() != BoxValue::Type::dateTime) {
        throw wrongType(field, QStringLiteral("date-time"), value);
    }
    return Timestamp::fromMicrosecondsSinceEpoch(value.toDateTime());
}

std::optional<Timestamp> RecordFields::optionalDateTime(quint8 field) const {
    return contains(field) ? std::optional(dateTime(field)) : std::nullopt;
}

// Accepts integers alone: a stored 3.0 throws here, whereas number() reads it as 3.
qint64 RecordFields::integer(quint8 field) const {
    const BoxValue& value = required(field);
    if (value.type() != BoxValue::Type::integer) {
        throw wrongType(field, QStringLiteral("integer"), value);
    }
    return value.toInt();
}

qint64 RecordFields::integerOr(quint8 field, qint64 fallback) const {
    return contains(field) ? integer(field) : fallback;
}

std::optional<qint64> RecordFields::optionalInteger(quint8 field) const {
    return contains(field) ? std::optional(integer(field)) : std::nullopt;
}

// Integers pass through untouched, without a detour through double, which would lose digits beyond
// 2^53. Types other than integer and real throw.
qint64 RecordFields::truncate(quint8 field, const BoxValue& value) const {
    if (value.type() == BoxValue::Type::integer) {
        return value.toInt();
    }
    if (value.type() != BoxValue::Type::real) {
        throw wrongType(field, QStringLiteral("number"), value);
    }
    // Rounds toward zero: 2.9 becomes 2 and -2.9 becomes -2. The range is checked before the cast,
    // because casting a double that does not fit, NaN or an infinity to qint64 is undefined
    // behaviour.
    const double truncated = std::trunc(value.toDouble());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 ||
        truncated >= 9223372036854775808.0) {
        throw BoxError(BoxError::Kind::format, QStringLiteral("%1: field %2 holds %3, which is no integer")
                                                   .arg(m_recordName)
                                                   .arg(field)
                                                   .arg(value.toDouble()));
    }
    return static_cast<qint64>(truncated);
}

qint64 RecordFields::number(quint8 field) const {
    return truncate(field, required(field));
}

// The fallback is returned as given, without a type or range check; callers that need an int pass
// the result on to toInt.
qint64 RecordFields::numberOr(quint8 field, qint64 fallback) const {
    return contains(field) ? number(field) : fallback;
}

std::optional<qint64> RecordFields::optionalNumber(quint8 field) const {
    return contains(field) ? std::optional(number(field)) : std::nullopt;
}

// A stored false is a present value and wins over a fallback of true.
bool RecordFields::booleanOr(quint8 field, bool fallback) const {
    return optionalBoolean(field).value_or(fallback);
}

std::optional<bool> RecordFields::optionalBoolean(quint8 field) const {
    if (!contains(field)) {
        return std::nullopt;
    }
    // Cannot throw for a missing field, as contains() has just ruled that out; it serves to get
    // the value by reference.
    const BoxValue& value = required(field);
    if (value.type() != BoxValue::Type::boolean) {
        throw wrongType(field, QStringLiteral("boolean"), value);
    }
    return value.toBool();
}

// The fallback stands in for a missing or null field only. A stored empty list comes back empty.
QStringList RecordFields::textListOr(quint8 field, const QStringList& fallback) const {
    if (!contains(field)) {
        return fallback;
    }
    const BoxValue& value = required(field);
    if (value.type() != BoxValue::Type::list) {
        throw wrongType(field, QStringLiteral("a list of texts"), value);
    }
    QStringList texts;
    for (const BoxValue& element : value.toList()) {
        if (element.type() != BoxValue::Type::text) {
            // Reports the type of the offending element, not of the list. One such element rejects
            // the whole field, so no shortened list is returned.
            throw wrongType(field, QStringLiteral("a list of texts"), element);
        }
        texts.append(element.toText());
    }
    return texts;
}

// Takes a value that was already read; `field` only serves the error text. 2147483647 passes and
// 2147483648 throws, where a bare cast would silently yield another number.
int RecordFields::toInt(quint8 field, qint64 value) const {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw BoxError(BoxError::Kind::format,
                       QStringLiteral("%1: field %2 holds %3, which does not fit an int")
                           .arg(m_recordName)
                           .arg(field)
                           .arg(value));
    }
    return static_cast<int>(value);
}

// Absence passes through as none; a present value gets the same range check as above.
std::optional<int> RecordFields::toInt(quint8 field, std::optional<qint64> value) const {
    return value ? std::optional(toInt(field, *value)) : std::nullopt;
}
