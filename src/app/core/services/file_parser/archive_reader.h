#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct archive;
class ParseGuard;

/// One entry of an archive as its header describes it.
struct ArchiveEntryInfo {
    /// The stored path, "/"-separated; a directory may end in "/".
    QString name;
    bool isDirectory = false;
    /// Whether its data or its header is encrypted.
    bool isEncrypted = false;
    /// The size the header states; 0 when it states none.
    qint64 size = 0;
};

/// Walks a ZIP, TAR (plain or gzip-compressed) or single gzip stream held in memory, entry by entry,
/// decompressing only what is read, and what skipping an entry cannot do without (the rest of an entry
/// in a gzip stream or a ZIP read as a stream). Every byte decompressed counts against the guard's
/// unpack caps; entries past the entry cap (a ZIP's central directory is counted before anything is
/// read), damaged data (a wrong checksum, sizes that do not match the data, a cut stream) and a format
/// other than the expected one fail with FileParseError.
class ArchiveReader {
public:
    enum class Format { zip, tar, tarGzip, gzip };

    /// `bytes` and `guard` must outlive the reader.
    ArchiveReader(const QByteArray& bytes, Format format, ParseGuard& guard);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    /// Moves to the next entry; false at the end of the archive.
    bool nextEntry(ArchiveEntryInfo& entry);
    /// Up to `maxBytes` more bytes of the current entry, `complete` telling whether its end was reached;
    /// nothing when the entry cannot be decoded though the archive is sound (encrypted, compressed by an
    /// unsupported method).
    std::optional<QByteArray> read(qint64 maxBytes, bool& complete);
    /// Decompresses the rest of the current entry without keeping it; the count of bytes it held.
    qint64 drain();

private:
    // Appends up to `maxBytes` more bytes of the current entry to `data`; false when it cannot be
    // decoded.
    bool readInto(QByteArray& data, qint64 maxBytes, bool& complete);
    // Decompresses the rest of the current entry, counted, as far as it can be decoded.
    void skipRest();
    [[noreturn]] void failDamaged() const;

    struct ArchiveFree {
        void operator()(struct archive* archive) const;
    };

    // Owned from the first line of the constructor, so a constructor that throws frees it too.
    std::unique_ptr<struct archive, ArchiveFree> m_archive;
    Format m_format;
    ParseGuard& m_guard;
    qint64 m_entries = 0;
    // Whether moving past an entry decompresses what was not read of it.
    bool m_skippingDecompresses = false;
    bool m_entryUnread = false;
};
