#include "core/services/file_parser/archive_reader.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

namespace Limits = FileParserLimits;

constexpr qint64 kArchiveReadChunk = 64 * 1024;
// Bytes of a plain TAR handed to the archive library at once.
constexpr qsizetype kTarChunkBytes = 1024 * 1024;
constexpr qsizetype kTarBlockBytes = 512;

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

// The UTF-8 bytes of `name` cut to at most `bytes` bytes before a character's first byte.
QByteArrayView utf8Head(QByteArrayView name, qsizetype bytes) {
    qsizetype end = std::min(bytes, name.size());
    while (end > 0 && end < name.size() && (quint8(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.first(end);
}

QByteArrayView utf8Tail(QByteArrayView name, qsizetype bytes) {
    qsizetype start = std::max<qsizetype>(0, name.size() - bytes);
    while (start < name.size() && (quint8(name[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return name.sliced(start);
}

// The entry's path in the character set the parse reads names in (UTF-8), as the archive library
// already holds it; of a path of more than kMaxShownNameChars characters only its start and its end, so
// that a name of megabytes is never converted whole. A character takes at most four bytes.
QString archiveEntryName(struct archive_entry* entry) {
    const char* stored = archive_entry_pathname(entry);
    if (stored == nullptr) {
        stored = archive_entry_pathname_utf8(entry);
    }
    if (stored == nullptr) {
        return {};
    }
    const QByteArrayView name(stored, qsizetype(std::strlen(stored)));
    if (name.size() <= 4 * Limits::kMaxShownNameChars) {
        QString whole = QString::fromUtf8(name);
        if (whole.size() <= Limits::kMaxShownNameChars) {
            return whole;
        }
    }
    const qsizetype half = Limits::kMaxShownNameChars / 2;
    const QString head = QString::fromUtf8(utf8Head(name, 4 * half));
    const QString tail = QString::fromUtf8(utf8Tail(name, 4 * (half - 1)));
    const qsizetype headEnd = head[half - 1].isHighSurrogate() ? half - 1 : half;
    const qsizetype tailStart =
        tail[tail.size() - (half - 1)].isLowSurrogate() ? tail.size() - half + 2 : tail.size() - half + 1;
    return head.first(headEnd) + u'…' + tail.sliced(tailStart);
}

// The method of the ZIP member the reader stands on when it is neither stored nor Deflate, by the name
// the archive library gives it in its format name ("ZIP 4.6 (bzip)").
std::optional<QString> unreadZipCompression(struct archive* archive) {
    const char* formatName = archive_format_name(archive);
    const QByteArrayView name(formatName == nullptr ? "" : formatName);
    const qsizetype open = name.indexOf('(');
    const QByteArrayView method =
        open < 0 || !name.endsWith(')') ? QByteArrayView() : name.sliced(open + 1, name.size() - open - 2);
    if (method == "uncompressed" || method == "deflation") {
        return std::nullopt;
    }
    static const QHash<QByteArray, QString> knownNames{
        {"deflation-64-bit", QStringLiteral("Deflate64")},
        {"bzip", QStringLiteral("bzip2")},
        {"lzma", QStringLiteral("LZMA")},
        {"xz", QStringLiteral("XZ")},
        {"ppmd-1", QStringLiteral("PPMd")},
        {"zstd", QStringLiteral("Zstandard")},
    };
    return knownNames.value(method.toByteArray(), method.isEmpty() ? QStringLiteral("an unknown method")
                                                                   : QString::fromLatin1(method));
}

// A number of a TAR header field: octal digits after optional spaces, or base 256 when the first byte's
// high bit is set; capped far above any size a file can have.
qint64 tarNumber(const char* field, int width) {
    constexpr qint64 kCap = qint64(1) << 56;
    qint64 value = 0;
    if ((quint8(field[0]) & 0x80) != 0) {
        for (int index = 1; index < width; ++index) {
            value = std::min(kCap, value * 256 + quint8(field[index]));
        }
        return value;
    }
    int index = 0;
    while (index < width && field[index] == ' ') {
        ++index;
    }
    for (; index < width && field[index] >= '0' && field[index] <= '7'; ++index) {
        value = std::min(kCap, value * 8 + (field[index] - '0'));
    }
    return value;
}

// Whether the 512 bytes are a TAR header: their checksum, summed unsigned or signed as the archive
// library accepts it, is the one they hold.
bool isTarHeader(const char* block) {
    qint64 unsignedSum = 0;
    qint64 signedSum = 0;
    for (qsizetype index = 0; index < kTarBlockBytes; ++index) {
        const char byte = index >= 148 && index < 156 ? ' ' : block[index];
        unsignedSum += quint8(byte);
        signedSum += qint8(byte);
    }
    const qint64 stated = tarNumber(block + 148, 8);
    return stated == unsignedSum || stated == signedSum;
}

[[noreturn]] void failSparseMap() {
    throw FileParseError(QStringLiteral("Archive holds a sparse file whose map has more than %1 entries")
                             .arg(Limits::kMaxSparseMapEntries));
}

}  // namespace

// Hands the archive library the bytes of a TAR, from memory or as a gzip stream of it decompresses,
// each counted against the unpack caps as it goes, so that headers count as data does. On the way it
// looks at every 512-byte block for what would make the library build the map of a sparse file, some
// fifty bytes an entry, before anything of the file is read: an old GNU sparse header's chain of
// extension blocks, and a pax header whose records list the map (GNU.sparse.offset, GNU.sparse.map) or
// say that it opens the data (GNU.sparse.major=1), whose first line then counts its entries. A map of
// more than kMaxSparseMapEntries fails the parse before the library reads it. Every header starts a
// block, so none is missed, whatever the sizes of the entries before it.
class ArchiveReader::TarStream {
public:
    TarStream(const QByteArray& bytes, bool gzip, ParseGuard& guard) : m_bytes(bytes), m_guard(guard) {
        if (gzip) {
            m_gzip.reset(archive_read_new());
            archive_read_support_filter_gzip(m_gzip.get());
            archive_read_support_format_raw(m_gzip.get());
            struct archive_entry* entry = nullptr;
            if (archive_read_open_memory(m_gzip.get(), bytes.constData(), std::size_t(bytes.size())) !=
                    ARCHIVE_OK ||
                archive_read_next_header(m_gzip.get(), &entry) != ARCHIVE_OK) {
                m_gzipFailed = true;
            }
        }
    }

    static la_ssize_t read(struct archive* archive, void* self, const void** buffer) {
        return static_cast<TarStream*>(self)->readInto(archive, buffer);
    }

    // Throws what stopped the stream, when something did: the library only learns that it ended.
    void rethrowFailure() const {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    enum class Pax { length, key, value, lost };

    la_ssize_t readInto(struct archive* archive, const void** buffer) {
        // Nothing may be thrown through the library; the failure is kept for the caller.
        try {
            const QByteArrayView chunk = nextChunk();
            m_guard.consumeUnpacked(chunk.size());
            watch(chunk);
            *buffer = chunk.data();
            return la_ssize_t(chunk.size());
        } catch (...) {
            m_failure = std::current_exception();
        }
        archive_set_error(archive, EIO, "The archive could not be read");
        return ARCHIVE_FATAL;
    }

    QByteArrayView nextChunk() {
        if (!m_gzip) {
            const QByteArrayView chunk =
                QByteArrayView(m_bytes).sliced(m_fed, std::min(kTarChunkBytes, m_bytes.size() - m_fed));
            m_fed += chunk.size();
            return chunk;
        }
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status =
            m_gzipFailed ? ARCHIVE_FATAL : archive_read_data_block(m_gzip.get(), &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return {};
        }
        if (status != ARCHIVE_OK) {
            const char* detail = archive_error_string(m_gzip.get());
            throw FileParseError(QStringLiteral("Corrupt TAR archive") +
                                 (detail != nullptr && *detail != '\0'
                                      ? QStringLiteral(": ") + QString::fromUtf8(detail)
                                      : QString()));
        }
        return QByteArrayView(static_cast<const char*>(block), qsizetype(size));
    }

    void watch(QByteArrayView chunk) {
        if (chunk.isEmpty()) {
            return;
        }
        qsizetype at = 0;
        if (m_partial > 0) {
            const qsizetype taken = std::min(kTarBlockBytes - m_partial, chunk.size());
            std::memcpy(m_block + m_partial, chunk.data(), std::size_t(taken));
            m_partial += taken;
            at = taken;
            if (m_partial < kTarBlockBytes) {
                return;
            }
            watchBlock(m_block);
            m_partial = 0;
        }
        for (; at + kTarBlockBytes <= chunk.size(); at += kTarBlockBytes) {
            watchBlock(chunk.data() + at);
        }
        m_partial = chunk.size() - at;
        std::memcpy(m_block, chunk.data() + at, std::size_t(m_partial));
    }

    void watchBlock(const char* block) {
        if (m_paxLeft > 0) {
            const qint64 bytes = std::min<qint64>(m_paxLeft, kTarBlockBytes);
            for (qint64 index = 0; index < bytes; ++index) {
                watchPaxByte(block[index]);
            }
            m_paxLeft -= bytes;
            if (m_paxLeft == 0) {
                endPaxHeader();
            }
            return;
        }
        if (m_inExtensionBlocks) {
            // 21 entries a block, after the 4 of the header.
            countSparseEntries(21);
            m_inExtensionBlocks = block[504] != '\0';
            return;
        }
        if (m_mapOpensNextData && m_atMapStart) {
            m_mapOpensNextData = false;
            m_atMapStart = false;
            qint64 entries = 0;
            for (qsizetype index = 0; index < 20 && block[index] >= '0' && block[index] <= '9'; ++index) {
                entries = entries * 10 + (block[index] - '0');
            }
            countSparseEntries(entries);
            return;
        }
        const char type = block[156];
        if ((type != 'S' && type != 'x' && type != 'X' && !m_mapOpensNextData) || !isTarHeader(block)) {
            return;
        }
        if (m_mapOpensNextData) {
            m_atMapStart = true;
        } else if (type == 'S') {
            m_sparseEntries = 0;
            countSparseEntries(4);
            m_inExtensionBlocks = block[482] != '\0';
        } else {
            m_paxLeft = tarNumber(block + 124, 12);
            m_pax = Pax::length;
            m_recordLength = 0;
            m_recordRead = 0;
            m_sparseEntries = 0;
            m_sparseMajorOne = false;
            if (m_paxLeft == 0) {
                endPaxHeader();
            }
        }
    }

    // Follows the records of a pax header, "<length> <key>=<value>\n", by their lengths.
    void watchPaxByte(char character) {
        if (m_pax == Pax::lost) {
            return;
        }
        ++m_recordRead;
        switch (m_pax) {
            case Pax::length:
                if (character >= '0' && character <= '9') {
                    m_recordLength =
                        std::min<qint64>(m_recordLength * 10 + (character - '0'), qint64(1) << 40);
                } else if (character == ' ') {
                    m_pax = Pax::key;
                    m_key.truncate(0);
                } else {
                    m_pax = Pax::lost;
                }
                break;
            case Pax::key:
                if (character == '=') {
                    m_pax = Pax::value;
                    m_value.truncate(0);
                    m_mapCommas = 0;
                } else if (m_key.size() < 32) {
                    m_key += character;
                }
                break;
            case Pax::value:
                m_mapCommas += character == ',' ? 1 : 0;
                if (m_value.size() < 8) {
                    m_value += character;
                }
                break;
            case Pax::lost:
                break;
        }
        if (m_pax != Pax::lost && m_recordRead >= m_recordLength) {
            endPaxRecord();
        }
    }

    void endPaxRecord() {
        if (m_pax == Pax::value) {
            if (m_key == "GNU.sparse.offset") {
                countSparseEntries(1);
            } else if (m_key == "GNU.sparse.map") {
                countSparseEntries((m_mapCommas + 1) / 2);
            } else if (m_key == "GNU.sparse.major") {
                m_sparseMajorOne = m_value == "1\n";
            }
        }
        m_pax = m_recordLength > 0 ? Pax::length : Pax::lost;
        m_recordLength = 0;
        m_recordRead = 0;
    }

    void endPaxHeader() {
        m_mapOpensNextData = m_sparseMajorOne;
        m_atMapStart = false;
    }

    void countSparseEntries(qint64 entries) {
        m_sparseEntries += entries;
        if (m_sparseEntries > Limits::kMaxSparseMapEntries) {
            failSparseMap();
        }
    }

    struct ArchiveFree {
        void operator()(struct archive* archive) const { archive_read_free(archive); }
    };

    const QByteArray& m_bytes;
    ParseGuard& m_guard;
    qsizetype m_fed = 0;
    // Of a gzip-compressed TAR: the reader of the gzip stream.
    std::unique_ptr<struct archive, ArchiveFree> m_gzip;
    bool m_gzipFailed = false;
    std::exception_ptr m_failure;
    // The start of a block that the last chunk ended within.
    char m_block[kTarBlockBytes] = {};
    qsizetype m_partial = 0;
    // Of the sparse file whose headers are being read.
    qint64 m_sparseEntries = 0;
    bool m_inExtensionBlocks = false;
    qint64 m_paxLeft = 0;
    Pax m_pax = Pax::length;
    qint64 m_recordLength = 0;
    qint64 m_recordRead = 0;
    QByteArray m_key;
    QByteArray m_value;
    qint64 m_mapCommas = 0;
    bool m_sparseMajorOne = false;
    // After a pax header of a map that opens the data: the next header, then the block that opens its data.
    bool m_mapOpensNextData = false;
    bool m_atMapStart = false;
};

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
        case Format::tarGzip:
            archive_read_support_format_tar(m_archive.get());
            m_tarStream = std::make_unique<TarStream>(bytes, format == Format::tarGzip, guard);
            break;
        case Format::gzip:
            archive_read_support_filter_gzip(m_archive.get());
            archive_read_support_format_raw(m_archive.get());
            m_skippingDecompresses = true;
            break;
    }
    const int opened =
        m_tarStream
            ? archive_read_open(m_archive.get(), m_tarStream.get(), nullptr, &TarStream::read, nullptr)
            : archive_read_open_memory(m_archive.get(), bytes.constData(), std::size_t(bytes.size()));
    if (opened != ARCHIVE_OK) {
        failDamaged();
    }
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::ArchiveFree::operator()(struct archive* archive) const {
    archive_read_free(archive);
}

bool ArchiveReader::nextEntry(ArchiveEntryInfo& entry) {
    if (m_skippingDecompresses && m_entryUnread) {
        if (m_unreadCompression) {
            throw FileParseError(
                QStringLiteral("ZIP archive read as a stream holds a member compressed with ") +
                *m_unreadCompression + QStringLiteral(", which is not read"));
        }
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
    m_unreadCompression = m_format == Format::zip ? unreadZipCompression(m_archive.get()) : std::nullopt;
    entry.name = archiveEntryName(header);
    entry.unreadCompression = m_unreadCompression;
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
    if (m_unreadCompression) {
        return false;
    }
    const qint64 end = data.size() + maxBytes;
    while (data.size() < end) {
        const qint64 chunk = std::min(kArchiveReadChunk, end - data.size());
        const qsizetype start = data.size();
        data.resize(start + chunk);
        const la_ssize_t got = archive_read_data(m_archive.get(), data.data() + start, std::size_t(chunk));
        // libarchive fails one entry it cannot decode with ARCHIVE_FAILED and damaged data with
        // ARCHIVE_WARN (a wrong checksum) or ARCHIVE_FATAL (sizes that do not match, a cut stream).
        if (got < 0 && m_tarStream) {
            m_tarStream->rethrowFailure();
        }
        if (got == ARCHIVE_FAILED) {
            data.resize(start);
            return false;
        }
        if (got < 0) {
            failDamaged();
        }
        data.resize(start + got);
        // A TAR's bytes are counted as the library takes them.
        if (!m_tarStream) {
            m_guard.consumeUnpacked(got);
        }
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
    if (m_tarStream) {
        m_tarStream->rethrowFailure();
    }
    const char* detail = archive_error_string(m_archive.get());
    QString reason = QStringLiteral("Corrupt ") + archiveFormatName(m_format);
    if (detail != nullptr && *detail != '\0') {
        reason += QStringLiteral(": ") + QString::fromUtf8(detail);
    }
    throw FileParseError(reason);
}
