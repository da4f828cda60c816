#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

/// The safety caps of one file's parse: the bytes decompressed out of it (against the unpacked-bytes
/// cap and the unpack ratio to the file's own size), the XML tokens read from it, and the wall-clock
/// deadline. Each check throws FileParseError once its cap is passed, which ends the parse and frees
/// what it held.
class ParseGuard {
public:
    ParseGuard(qint64 packedSize, QDeadlineTimer deadline) : m_packedSize(packedSize), m_deadline(deadline) {}

    /// Adds `bytes` decompressed bytes, and checks the deadline.
    void consumeUnpacked(qint64 bytes);
    /// Counts one XML token read.
    void countXmlToken();
    /// Fails once the deadline has passed. Cheap enough for every small step of a loop: it reads the
    /// clock only every so many calls, the first one included.
    void checkTime();
    /// Fails once the deadline has passed, reading the clock: for a step that handles a chunk of input.
    void checkDeadline() const;

private:
    qint64 m_packedSize = 0;
    qint64 m_unpacked = 0;
    qint64 m_xmlTokens = 0;
    QDeadlineTimer m_deadline;
    quint32 m_stepsSinceClock = 0;
};
