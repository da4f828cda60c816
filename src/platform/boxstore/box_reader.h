#pragma once

#include "platform/boxstore/box_value.h"

#include <QByteArrayView>

class AdapterRegistry;

/// Decodes the value encoding of BoxWriter from bytes that outlive the reader; records go through the
/// adapters of `adapters`. Input that ends too early throws BoxRangeError; anything else that does not
/// follow the encoding throws BoxError (format).
class BoxReader {
public:
    BoxReader(QByteArrayView bytes, const AdapterRegistry& adapters) : m_bytes(bytes), m_adapters(adapters) {}

    quint8 readByte();
    BoxValue readValue();

    bool atEnd() const { return m_position == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_position; }

private:
    // Deeper nesting than this is taken for damage rather than followed down the stack.
    static constexpr int kMaxDepth = 64;

    quint64 readVarUInt();
    qint64 readVarInt();
    qsizetype readLength();
    QByteArrayView take(qsizetype count);
    QString readTextPayload();

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    const AdapterRegistry& m_adapters;
    int m_depth = 0;
};
