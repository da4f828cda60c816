/*
 * Appends the encoded form of values to one growing byte array. writeValue puts out a tag and then
 * the payload for the value's type, calling itself for the parts of lists and maps and handing
 * records to their adapter, which writes into the same writer. An exception leaves the bytes
 * written so far in place, so the output of a failed call is incomplete.
 */
#include "platform/boxstore/box_writer.h"

#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box_error.h"

#include <QtEndian>

#include <bit>
#include <cstring>

void BoxWriter::writeByte(quint8 byte) {
    m_bytes.append(static_cast<char>(byte));
}

void BoxWriter::writeVarUInt(quint64 value) {
    // Seven bits go out per byte, lowest first, with the high bit set while more follow: 300
    // becomes AC 02. Zero skips the loop and still takes one byte.
    while (value >= 0x80) {
        writeByte(static_cast<quint8>(value | 0x80));
        value >>= 7;
    }
    writeByte(static_cast<quint8>(value));
}

void BoxWriter::writeVarInt(qint64 value) {
    const auto bits = static_cast<quint64>(value);
    // Interleaves the signs so that small negative numbers stay short: 2 becomes 4 and -2 becomes
    // 3. The shift is done on the unsigned bits, so the smallest qint64 works as well.
    writeVarUInt((bits << 1) ^ (value < 0 ? ~quint64(0) : 0));
}

void BoxWriter::writeTextPayload(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The count is in UTF-8 bytes, not in characters of the QString: "é" is one character but is
    // written with a count of 2.
    writeVarUInt(static_cast<quint64>(utf8.size()));
    m_bytes.append(utf8);
}

void BoxWriter::writeValue(const BoxValue& value) {
    switch (value.type()) {
        case BoxValue::Type::null:
            writeByte(BoxTag::kNull);
            return;
        case BoxValue::Type::boolean:
            writeByte(value.toBool() ? BoxTag::kTrue : BoxTag::kFalse);
            return;
        case BoxValue::Type::integer:
            writeByte(BoxTag::kInteger);
            writeVarInt(value.toInt());
            return;
        case BoxValue::Type::real: {
            writeByte(BoxTag::kDouble);
            const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value.toDouble()));
            char raw[sizeof bits];
            std::memcpy(raw, &bits, sizeof bits);
            m_bytes.append(raw, sizeof raw);
            return;
        }
        case BoxValue::Type::text:
            writeByte(BoxTag::kText);
            writeTextPayload(value.toText());
            return;
        case BoxValue::Type::bytes:
            writeByte(BoxTag::kBytes);
            writeVarUInt(static_cast<quint64>(value.toBytes().size()));
            m_bytes.append(value.toBytes());
            return;
        case BoxValue::Type::dateTime:
            writeByte(BoxTag::kDateTime);
            writeVarInt(value.toDateTime());
            return;
        case BoxValue::Type::list:
            writeByte(BoxTag::kList);
            writeVarUInt(static_cast<quint64>(value.toList().size()));
            for (const BoxValue& element : value.toList()) {
                writeValue(element);
            }
            return;
        case BoxValue::Type::map: {
            writeByte(BoxTag::kMap);
            const BoxValue::Map& map = value.toMap();
            writeVarUInt(static_cast<quint64>(map.size()));
            // QMap iterates in ascending key order, so the order in which entries were inserted
            // does not show in the bytes.
            for (auto it = map.begin(); it != map.end(); ++it) {
                writeTextPayload(it.key());
                writeValue(it.value());
            }
            return;
        }
        case BoxValue::Type::record: {
            // Looked up before the tag is written, so a record without an adapter adds no bytes of
            // its own.
            const TypeAdapter* adapter = m_adapters.adapterFor(value.recordType());
            if (!adapter) {
                throw BoxError(BoxError::Kind::adapter,
                               QStringLiteral("no adapter is registered for the record type %1")
                                   .arg(QString::fromLatin1(value.recordType().name())));
            }
            writeByte(BoxTag::kRecord);
            writeVarUInt(adapter->typeId());
            // No length is written for the record, so the adapter's read has to consume exactly
            // what its write puts out; otherwise the reader takes the following values from the
            // wrong position.
            adapter->write(*this, value.toAny());
            return;
        }
    }
}
