#pragma once

#include "data/local/record_fields.h"

#include "platform/time/timestamp.h"

#include "platform/boxstore/box_value.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

class BoxReader;
class BoxWriter;

/// How record adapters lay out a record: one byte with the number of fields, then per field one byte
/// with its number and its value in the store's value encoding, fields in ascending order.
class RecordCodec {
public:
    using Field = std::pair<quint8, BoxValue>;

    static void write(BoxWriter& writer, std::initializer_list<Field> fields);
    /// Reads the count and that many (number, value) pairs; a later pair replaces an earlier one of the
    /// same number, numbers the record does not know are kept and ignored. Throws BoxRangeError when the
    /// input ends before the announced fields.
    static RecordFields read(BoxReader& reader, const QString& recordName);

    static BoxValue text(const QString& text) { return BoxValue::fromText(text); }
    static BoxValue text(const std::optional<QString>& text);
    static BoxValue dateTime(const Timestamp& time);
    static BoxValue dateTime(const std::optional<Timestamp>& time);
    static BoxValue integer(std::optional<qint64> value);
    static BoxValue boolean(std::optional<bool> value);
    static BoxValue textList(const QStringList& texts);
};
