#pragma once

#include "platform/boxstore/box_value.h"

#include <QByteArray>

class AdapterRegistry;

// The value encoding: one tag byte, then the payload.
//   0 null · 1 false · 2 true
//   3 integer: zigzag LEB128 varint          4 double: 8 bytes IEEE 754, little-endian
//   5 text: varint byte count, UTF-8          6 bytes: varint count, the bytes
//   7 date-time: zigzag varint of microseconds since 1970-01-01T00:00:00Z
//   8 list: varint count, that many values    9 map: varint count, then per entry a text payload and a value
//  10 record: varint type id, then what the type's adapter writes
namespace BoxTag {
inline constexpr quint8 kNull = 0;
inline constexpr quint8 kFalse = 1;
inline constexpr quint8 kTrue = 2;
inline constexpr quint8 kInteger = 3;
inline constexpr quint8 kDouble = 4;
inline constexpr quint8 kText = 5;
inline constexpr quint8 kBytes = 6;
inline constexpr quint8 kDateTime = 7;
inline constexpr quint8 kList = 8;
inline constexpr quint8 kMap = 9;
inline constexpr quint8 kRecord = 10;
}  // namespace BoxTag

/// Encodes values into bytes; records go through the adapters of `adapters`.
class BoxWriter {
public:
    explicit BoxWriter(const AdapterRegistry& adapters) : m_adapters(adapters) {}

    void writeByte(quint8 byte);
    /// Throws BoxError (adapter) for a record whose type has no adapter.
    void writeValue(const BoxValue& value);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray takeBytes() { return std::move(m_bytes); }

private:
    void writeVarUInt(quint64 value);
    void writeVarInt(qint64 value);
    void writeTextPayload(const QString& text);

    const AdapterRegistry& m_adapters;
    QByteArray m_bytes;
};
