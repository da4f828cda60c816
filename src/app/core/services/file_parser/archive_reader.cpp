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
            archive_read_support_format_zip(m_archive.get());
            break;
        case Format::tar:
            archive_read_support_format_tar(m_archive.get());
            break;
        case Format::tarGzip:
            archive_read_support_filter_gzip(m_archive.get());
            archive_read_support_format_tar(m_archive.get());
            break;
        case Format::gzip:
            archive_read_support_filter_gzip(m_archive.get());
            archive_read_support_format_raw(m_archive.get());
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
        throw FileParseError(
            QStringLiteral("Archive holds more than %1 entries").arg(FileParserLimits::kMaxArchiveEntries));
    }
    entry.name = archiveEntryName(header);
    entry.isDirectory = archive_entry_filetype(header) == AE_IFDIR;
    entry.size = archive_entry_size_is_set(header) ? std::max<qint64>(0, archive_entry_size(header)) : 0;
    return true;
}

std::optional<QByteArray> ArchiveReader::read(qint64 maxBytes, bool& complete) {
    QByteArray data;
    complete = false;
    while (data.size() < maxBytes) {
        const qint64 chunk = std::min(kArchiveReadChunk, maxBytes - data.size());
        const qsizetype start = data.size();
        data.resize(start + chunk);
        const la_ssize_t got = archive_read_data(m_archive.get(), data.data() + start, std::size_t(chunk));
        // libarchive fails one entry it cannot decode with ARCHIVE_FAILED and damaged data with
        // ARCHIVE_WARN (a wrong checksum) or ARCHIVE_FATAL (sizes that do not match, a cut stream).
        if (got == ARCHIVE_FAILED) {
            return std::nullopt;
        }
        if (got < 0) {
            failDamaged();
        }
        data.resize(start + got);
        m_guard.consumeUnpacked(got);
        if (got == 0) {
            complete = true;
            break;
        }
    }
    return data;
}

QByteArray ArchiveReader::readAll(qint64 expectedSize) {
    bool complete = false;
    QByteArray data;
    data.reserve(qsizetype(std::clamp<qint64>(expectedSize, 0, FileParserLimits::kMaxUnpackedBytes)));
    while (!complete) {
        const std::optional<QByteArray> chunk = read(kArchiveReadChunk, complete);
        if (!chunk) {
            failDamaged();
        }
        data += *chunk;
    }
    return data;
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

void ArchiveReader::failDamaged() const {
    const char* detail = archive_error_string(m_archive.get());
    QString reason = QStringLiteral("Corrupt ") + archiveFormatName(m_format);
    if (detail != nullptr && *detail != '\0') {
        reason += QStringLiteral(": ") + QString::fromUtf8(detail);
    }
    throw FileParseError(reason);
}
