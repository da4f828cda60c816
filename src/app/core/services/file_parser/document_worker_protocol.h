#pragma once

#include "core/services/file_parser/file_parse_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

/// How the App and the document worker, a process of its own, talk. The App starts the worker with
/// its limits as arguments and writes the request to its standard input: a head (a 4-byte
/// little-endian length, then a CBOR map of the file name, MIME type and byte count) and the file's
/// bytes. The worker confines itself, parses, writes the parse as one CBOR map to its standard output
/// and exits with kAnsweredExit, or with kOutOfMemoryExit once the file needs more memory than it may
/// use.
namespace DocumentWorkerProtocol {

inline constexpr int kAnsweredExit = 0;
inline constexpr int kOutOfMemoryExit = 3;
/// The request or the arguments were malformed, or the worker could not confine itself.
inline constexpr int kRefusedExit = 4;

/// Bytes of the request head's length, and of its CBOR map at most.
inline constexpr qsizetype kHeadLengthBytes = 4;
inline constexpr qint64 kMaxRequestHeadBytes = 64 * 1024;

struct Limits {
    qint64 memoryBytes = 0;
    qint64 deadlineMilliseconds = 0;

    bool operator==(const Limits&) const = default;
};

/// The worker's arguments for `limits`.
QStringList arguments(const Limits& limits);
/// The limits that `arguments` (the program's, after its name) give; nothing when they are not the
/// arguments of arguments().
std::optional<Limits> limitsFromArguments(const QStringList& arguments);
/// CPU seconds the worker may use under `limits`: past its deadline, rounded up.
int cpuSeconds(const Limits& limits);

/// The request head for a file of that name, MIME type and size.
QByteArray requestHead(const QString& fileName, const QString& mimeType, qint64 size);

/// The length of the head's CBOR map that its first kHeadLengthBytes bytes give.
qint64 headMapLength(QByteArrayView lengthBytes);

struct RequestHead {
    QString fileName;
    QString mimeType;
    qint64 size = 0;
};
/// The head's CBOR map, without its length; nothing when it is not a head of requestHead().
std::optional<RequestHead> readRequestHead(QByteArrayView map);

/// The parse as the worker writes it.
QByteArray encodeReply(const FileParseResult& result);
/// The parse a reply holds; nothing when it is not a reply of encodeReply() with text no longer than
/// kMaxTextChars and its cut line.
std::optional<FileParseResult> decodeReply(QByteArrayView reply);

}  // namespace DocumentWorkerProtocol
