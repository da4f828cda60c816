/*
 * Decodes one value at a time from a byte view, moving a single position forward. Input is
 * consumed through take, which checks the bytes left before it moves, and readValue picks the
 * payload reader by the tag byte. Lists, maps and records come back into readValue for their
 * parts, with records going through their adapter, and a shared depth counter bounds that
 * recursion.
 */
#include "platform/boxstore/box_reader.h"

#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"
#include "platform/boxstore/box_writer.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <limits>

namespace {

// Counts the nesting of values read, also through adapters that call readValue again.
class DepthGuard {
public:
    // With a limit of 64 the 64th nested value is still read and the 65th throws. A destructor
    // does not run for an object whose constructor throws, so the count has to be taken back here
    // first.
    DepthGuard(int& depth, int limit) : m_depth(depth) {
        if (++m_depth > limit) {
            --m_depth;
            throw BoxError(BoxError::Kind::format,
                           QStringLiteral("values are nested deeper than %1").arg(limit));
        }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

}  // namespace

// Returns a view into the input, not a copy, so it is valid only as long as those bytes are. On a
// throw the position has not moved.
QByteArrayView BoxReader::take(qsizetype count) {
    if (count < 0 || count > remaining()) {
        throw BoxRangeError(QStringLiteral("the input ends after %1 bytes, %2 more were expected")
                                .arg(m_bytes.size())
                                .arg(count - remaining()));
    }
    const QByteArrayView part = m_bytes.sliced(m_position, count);
    m_position += count;
    return part;
}

quint8 BoxReader::readByte() {
    return static_cast<quint8>(take(1).front());
}

quint64 BoxReader::readVarUInt() {
    quint64 value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const quint8 byte = readByte();
        // Nine bytes have filled 63 bits, so the tenth may add just one. A larger value would lose
        // bits in the shift, and a set continuation bit is also larger than 1.
        if (shift == 63 && byte > 1) {
            break;
        }
        // The lowest seven bits come first: AC 02 gives 0x2C, then 2 << 7, together 44 + 256 =
        // 300.
        value |= quint64(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    throw BoxError(BoxError::Kind::format, QStringLiteral("a number is longer than 64 bits"));
}

qint64 BoxReader::readVarInt() {
    const quint64 zigzag = readVarUInt();
    // The lowest bit is the sign. For 3 the right side is all ones and flips 1 into -2; for 4 it
    // is zero and leaves 2.
    return static_cast<qint64>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
}

qsizetype BoxReader::readLength() {
    const quint64 length = readVarUInt();
    // Compared as unsigned before the cast, so a huge length cannot turn into a negative count.
    if (length > static_cast<quint64>(remaining())) {
        throw BoxRangeError(QStringLiteral("a length of %1 runs past the end of the input (%2 bytes left)")
                                .arg(length)
                                .arg(remaining()));
    }
    return static_cast<qsizetype>(length);
}

QString BoxReader::readTextPayload() {
    const QByteArrayView utf8 = take(readLength());
    return QString::fromUtf8(utf8);
}

BoxValue BoxReader::readValue() {
    // Held until this call returns, so values that an adapter reads below count as nested in their
    // record.
    const DepthGuard guard(m_depth, kMaxDepth);
    const quint8 tag = readByte();
    switch (tag) {
        case BoxTag::kNull:
            return {};
        case BoxTag::kFalse:
            return BoxValue::fromBool(false);
        case BoxTag::kTrue:
            return BoxValue::fromBool(true);
        case BoxTag::kInteger:
            return BoxValue::fromInt(readVarInt());
        case BoxTag::kDouble: {
            quint64 bits = 0;
            // The bytes may start at any address, so they are copied rather than read through a
            // quint64 pointer.
            std::memcpy(&bits, take(sizeof bits).data(), sizeof bits);
            return BoxValue::fromDouble(std::bit_cast<double>(qFromLittleEndian(bits)));
        }
        case BoxTag::kText:
            return BoxValue::fromText(readTextPayload());
        case BoxTag::kBytes:
            return BoxValue::fromBytes(take(readLength()).toByteArray());
        case BoxTag::kDateTime:
            return BoxValue::fromDateTime(readVarInt());
        case BoxTag::kList: {
            // Every element takes at least one byte, so a count beyond the bytes left is cut-short input.
            const qsizetype count = readLength();
            BoxValue::List values;
            values.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                values.append(readValue());
            }
            return BoxValue::fromList(std::move(values));
        }
        case BoxTag::kMap: {
            const qsizetype count = readLength();
            BoxValue::Map values;
            for (qsizetype i = 0; i < count; ++i) {
                // The key is read in its own statement because the order in which call arguments
                // are evaluated is not fixed, and the key comes first in the input. For a repeated
                // key the later value replaces the earlier one.
                QString key = readTextPayload();
                values.insert(std::move(key), readValue());
            }
            return BoxValue::fromMap(std::move(values));
        }
        case BoxTag::kRecord: {
            const quint64 typeId = readVarUInt();
            // Without the range check the cast would wrap, and an id of 2^32 + 1 would find the
            // adapter of id 1.
            const TypeAdapter* adapter = typeId <= std::numeric_limits<quint32>::max()
                                             ? m_adapters.adapter(static_cast<quint32>(typeId))
                                             : nullptr;
            if (!adapter) {
                throw BoxError(BoxError::Kind::adapter,
                               QStringLiteral("no adapter is registered for type id %1").arg(typeId));
            }
            return BoxValue::fromAny(std::make_shared<const std::any>(adapter->read(*this)));
        }
        default:
            throw BoxError(BoxError::Kind::format, QStringLiteral("unknown value tag %1").arg(tag));
    }
}
