#include "core/services/file_parser/archive_reader.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace {

constexpr qint64 kArchiveReadChunk = 64 * 1024;

QString archiveFormatName(ArchiveReader::Format format) {
    switch (format) {
        case ArchiveReader::Format::zip:
            return QStringLiteral("ZIP archive");
        case ArchiveReader::Format::tar:
        case ArchiveReader::Format::tarGzip:
            return QStringLiteral("TAR archive");
        case ArchiveReader::Format::gzip:
            break;
    }
    return QStringLiteral("gzip stream");
}

quint64 littleEndian(QByteArrayView bytes, qint64 at, int width) {
    quint64 value = 0;
    for (int index = width - 1; index >= 0; --index) {
        value = value << 8 | quint8(bytes[qsizetype(at + index)]);
    }
    return value;
}

bool hasSignature(QByteArrayView bytes, qint64 at, const char (&signature)[5], qint64 recordSize) {
    return at >= 0 && at + recordSize <= bytes.size() && bytes.sliced(qsizetype(at), 4) == signature;
}

// The entries a ZIP's central directory holds, as its end record declares them and as many as are
// found walking it (up to one past the cap); nothing when the ZIP has no end record in its last 16 KiB,
// when it can only be read as a stream. The end record is the one nearest the end, checked as the
// archive library's seekable reader checks it, so that the library never reads as a stream what this
// takes for a ZIP with a directory: one that spans disks, or whose directory lies past the record,
// is refused.
std::optional<qint64> zipDirectoryEntries(QByteArrayView bytes) {
    constexpr qint64 kEndRecordSize = 22;
    constexpr qint64 kZip64LocatorSize = 20;
    constexpr qint64 kZip64EndRecordSize = 56;
    constexpr qint64 kDirectoryRecordSize = 46;
    constexpr qint64 kSearchedTail = 16 * 1024;
    const qint64 earliest = std::max<qint64>(0, bytes.size() - kSearchedTail);
    qint64 end = bytes.size() - kEndRecordSize;
    while (end >= earliest && !hasSignature(bytes, end, "PK\x05\x06", kEndRecordSize)) {
        --end;
    }
    if (end < earliest) {
        return std::nullopt;
    }
    const auto refuse = [] {
        throw FileParseError(
            QStringLiteral("Corrupt ZIP archive: its directory record is damaged or spans several disks"));
    };
    quint64 declared = littleEndian(bytes, end + 10, 2);
    quint64 size = littleEndian(bytes, end + 12, 4);
    quint64 offset = littleEndian(bytes, end + 16, 4);
    if (littleEndian(bytes, end + 4, 2) != 0 || littleEndian(bytes, end + 6, 2) != 0 ||
        littleEndian(bytes, end + 8, 2) != declared) {
        refuse();
    }
    const qint64 locator = end - kZip64LocatorSize;
    if (hasSignature(bytes, locator, "PK\x06\x07", kZip64LocatorSize)) {
        const quint64 record = littleEndian(bytes, locator + 8, 8);
        if (littleEndian(bytes, locator + 4, 4) != 0 || littleEndian(bytes, locator + 16, 4) != 1 ||
            record > quint64(locator) ||
            !hasSignature(bytes, qint64(record), "PK\x06\x06", kZip64EndRecordSize) ||
            littleEndian(bytes, qint64(record) + 16, 4) != 0 ||
            littleEndian(bytes, qint64(record) + 20, 4) != 0 ||
            littleEndian(bytes, qint64(record) + 24, 8) != littleEndian(bytes, qint64(record) + 32, 8)) {
            refuse();
        }
        declared = littleEndian(bytes, qint64(record) + 32, 8);
        size = littleEndian(bytes, qint64(record) + 40, 8);
        offset = littleEndian(bytes, qint64(record) + 48, 8);
    }
    if (offset > quint64(end) || size > quint64(end) - offset) {
        refuse();
    }
    qint64 walked = 0;
    for (qint64 at = qint64(offset); walked <= FileParserLimits::kMaxArchiveEntries &&
                                     hasSignature(bytes, at, "PK\x01\x02", kDirectoryRecordSize);
         ++walked) {
        at +=
            kDirectoryRecordSize + qint64(littleEndian(bytes, at + 28, 2) + littleEndian(bytes, at + 30, 2) +
                                          littleEndian(bytes, at + 32, 2));
    }
    return std::max(qint64(std::min<quint64>(declared, quint64(FileParserLimits::kMaxArchiveEntries) + 1)),
                    walked);
}

void failTooManyEntries() {
    throw FileParseError(
        QStringLiteral("Archive holds more than %1 entries").arg(FileParserLimits::kMaxArchiveEntries));
}

QString archiveEntryName(struct archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    if (const char* raw = archive_entry_pathname(entry)) {
        return QString::fromUtf8(raw);
    }
    return {};
}

}  // namespace

ArchiveReader::ArchiveReader(const QByteArray& bytes, Format format, ParseGuard& guard)
    : m_archive(archive_read_new()), m_format(format), m_guard(guard) {
    switch (format) {
        case Format::zip:
            // A ZIP without a central directory is read as a stream, where skipping an entry whose size
            // follows its data means inflating it all.
            if (const std::optional<qint64> entries = zipDirectoryEntries(bytes)) {
                if (*entries > FileParserLimits::kMaxArchiveEntries) {
                    failTooManyEntries();
                }
                // Only the seekable reader: the library's other one would read the ZIP as a stream
                // where this one refuses it.
                archive_read_support_format_zip_seekable(m_archive.get());
            } else {
                archive_read_support_format_zip_streamable(m_archive.get());
                m_skippingDecompresses = true;
            }
            break;
        case Format::tar:
            archive_read_support_format_tar(m_archive.get());
            break;
        case Format::tarGzip:
            archive_read_support_filter_gzip(m_archive.get());
            archive_read_support_format_tar(m_archive.get());
            m_skippingDecompresses = true;
            break;
        case Format::gzip:
            archive_read_support_filter_gzip(m_archive.get());
            archive_read_support_format_raw(m_archive.get());
            m_skippingDecompresses = true;
            break;
    }
    if (archive_read_open_memory(m_archive.get(), bytes.constData(), std::size_t(bytes.size())) !=
        ARCHIVE_OK) {
        failDamaged();
    }
}

void ArchiveReader::ArchiveFree::operator()(struct archive* archive) const {
    archive_read_free(archive);
}

bool ArchiveReader::nextEntry(ArchiveEntryInfo& entry) {
    if (m_skippingDecompresses && m_entryUnread) {
        skipRest();
    }
    struct archive_entry* header = nullptr;
    const int status = archive_read_next_header(m_archive.get(), &header);
    if (status == ARCHIVE_EOF) {
        return false;
    }
    if (status < ARCHIVE_WARN) {
        failDamaged();
    }
    // The raw format reads anything, so a gzip stream is only one when the gzip filter took it.
    if (m_format == Format::gzip && archive_filter_code(m_archive.get(), 0) != ARCHIVE_FILTER_GZIP) {
        throw FileParseError(QStringLiteral("Corrupt gzip stream: not gzip data"));
    }
    if (++m_entries > FileParserLimits::kMaxArchiveEntries) {
        failTooManyEntries();
    }
    m_entryUnread = true;
    entry.name = archiveEntryName(header);
    entry.isDirectory = archive_entry_filetype(header) == AE_IFDIR;
    entry.isEncrypted = archive_entry_is_encrypted(header) != 0;
    entry.size = archive_entry_size_is_set(header) ? std::max<qint64>(0, archive_entry_size(header)) : 0;
    return true;
}

std::optional<QByteArray> ArchiveReader::read(qint64 maxBytes, bool& complete) {
    QByteArray data;
    if (!readInto(data, maxBytes, complete)) {
        return std::nullopt;
    }
    return data;
}

bool ArchiveReader::readInto(QByteArray& data, qint64 maxBytes, bool& complete) {
    complete = false;
    const qint64 end = data.size() + maxBytes;
    while (data.size() < end) {
        const qint64 chunk = std::min(kArchiveReadChunk, end - data.size());
        const qsizetype start = data.size();
        data.resize(start + chunk);
        const la_ssize_t got = archive_read_data(m_archive.get(), data.data() + start, std::size_t(chunk));
        // libarchive fails one entry it cannot decode with ARCHIVE_FAILED and damaged data with
        // ARCHIVE_WARN (a wrong checksum) or ARCHIVE_FATAL (sizes that do not match, a cut stream).
        if (got == ARCHIVE_FAILED) {
            data.resize(start);
            return false;
        }
        if (got < 0) {
            failDamaged();
        }
        data.resize(start + got);
        m_guard.consumeUnpacked(got);
        if (got == 0) {
            complete = true;
            m_entryUnread = false;
            break;
        }
    }
    return true;
}

qint64 ArchiveReader::drain() {
    qint64 total = 0;
    bool complete = false;
    while (!complete) {
        const std::optional<QByteArray> chunk = read(kArchiveReadChunk, complete);
        if (!chunk) {
            failDamaged();
        }
        total += chunk->size();
    }
    return total;
}

void ArchiveReader::skipRest() {
    bool complete = false;
    while (!complete && read(kArchiveReadChunk, complete)) {
    }
}

void ArchiveReader::failDamaged() const {
    const char* detail = archive_error_string(m_archive.get());
    QString reason = QStringLiteral("Corrupt ") + archiveFormatName(m_format);
    if (detail != nullptr && *detail != '\0') {
        reason += QStringLiteral(": ") + QString::fromUtf8(detail);
    }
    throw FileParseError(reason);
}
