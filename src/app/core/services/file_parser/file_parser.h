#pragma once

#include "core/services/file_parser/file_category.h"
#include "core/services/file_parser/file_parse_result.h"
#include "core/services/file_parser/file_parser_limits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

/// Turns the bytes of a file into prompt text, synchronously and without an event loop: text and
/// source code (pretty-printed or fenced), office documents (their text, or the readable strings of
/// the older binary formats), archives (a listing and the first text members) and any other file (a
/// summary with checksum, strings and a hex dump). The text stops at the text budget with a line
/// saying it was cut. Never throws; every failure, a passed cap or the deadline included, is an
/// unsuccessful result whose texts name it.
class FileParser {
public:
    /// The treatment for a file of that name and MIME type. A name whose extension no set knows is text
    /// when the first TextFileTypes::kTextSniffBytes of `bytes` are UTF-8 without NUL bytes; text whose
    /// bytes are more than kMaxMalformedUtf8Share malformed UTF-8 or NUL is binary. A file of UTF-16 or
    /// UTF-32 text (Utf8Text::wideEncodingOf), with or without a byte-order mark, is text unless it is an
    /// office document or an archive.
    static FileCategory categoryOf(const QString& fileName, const QString& mimeType, const QByteArray& bytes);
    /// The file name of `path`: its last component.
    static QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

    /// The parse of `bytes`, named by the last component of `path`; it fails with "This file took too
    /// long to read" once `deadline` has passed.
    static FileParseResult parse(
        const QByteArray& bytes, const QString& path, const QString& mimeType,
        QDeadlineTimer deadline = QDeadlineTimer(FileParserLimits::kMaxParseMilliseconds));
    /// Loads from the system what parsing needs from it (the UTF-8 character set in which archive member
    /// names are read, whatever the process's locale), for a process that is about to forbid itself to
    /// open files. Without it, such a process reads names of non-ASCII characters only under a UTF-8
    /// locale.
    static void loadSystemData();
    /// Whether `result` failed because an allocation failed.
    static bool ranOutOfMemory(const FileParseResult& result);
};
