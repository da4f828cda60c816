#pragma once

#include <QtGlobal>

/// Counts the bytes decompressed out of one file and stops the parse (FileParseError) once they pass
/// the unpacked-bytes cap or the unpack ratio to the file's own size.
class UnpackBudget {
public:
    explicit UnpackBudget(qint64 packedSize) : m_packedSize(packedSize) {}

    /// Adds `bytes` decompressed bytes; throws FileParseError past a cap.
    void consume(qint64 bytes);
    qint64 unpacked() const { return m_unpacked; }

private:
    qint64 m_packedSize = 0;
    qint64 m_unpacked = 0;
};
