/*
 * Writes records as a count followed by number and value pairs, and reads them back into a
 * RecordFields that checks types on access. The small helpers turn model values into box values,
 * with null standing for an absent one.
 */
#include "data/local/record_codec.h"

#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_writer.h"

// The count is a single byte, so a record can hold at most 255 fields. Two fields numbered 0 and 1
// give: 2, 0, first value, 1, second value.
void RecordCodec::write(BoxWriter& writer, std::initializer_list<Field> fields) {
    writer.writeByte(static_cast<quint8>(fields.size()));
    for (const auto& [number, value] : fields) {
        writer.writeByte(number);
        writer.writeValue(value);
    }
}

RecordFields RecordCodec::read(BoxReader& reader, const QString& recordName) {
    const quint8 count = reader.readByte();
    QHash<quint8, BoxValue> values;
    for (quint8 i = 0; i < count; ++i) {
        // Read in its own statement because the number precedes the value in the input, and the
        // order in which call arguments are evaluated is not fixed.
        const quint8 number = reader.readByte();
        values.insert(number, reader.readValue());
    }
    return RecordFields(recordName, std::move(values));
}

// The null still takes up a field in the record, but RecordFields treats it like a missing one.
BoxValue RecordCodec::text(const std::optional<QString>& text) {
    return text ? BoxValue::fromText(*text) : BoxValue();
}

BoxValue RecordCodec::dateTime(const Timestamp& time) {
    return BoxValue::fromDateTime(time.microsecondsSinceEpoch());
}

BoxValue RecordCodec::dateTime(const std::optional<Timestamp>& time) {
    return time ? dateTime(*time) : BoxValue();
}

BoxValue RecordCodec::integer(std::optional<qint64> value) {
    return value ? BoxValue::fromInt(*value) : BoxValue();
}

BoxValue RecordCodec::boolean(std::optional<bool> value) {
    return value ? BoxValue::fromBool(*value) : BoxValue();
}

// No texts give an empty list, not null, so textListOr returns it as empty and leaves its fallback
// unused.
BoxValue RecordCodec::textList(const QStringList& texts) {
    BoxValue::List values;
    values.reserve(texts.size());
    for (const QString& text : texts) {
        values.append(BoxValue::fromText(text));
    }
    return BoxValue::fromList(std::move(values));
}
