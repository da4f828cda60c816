#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct archive;
class ParseGuard;

/// One entry of an archive as its header describes it.
struct ArchiveEntryInfo {
    /// The stored path, "/"-separated; a directory may end in "/". A path longer than kMaxShownNameChars
    /// keeps its start and its end around "…", cut before anything else is made of it.
    QString name;
    bool isDirectory = false;
    /// Whether its data or its header is encrypted.
    bool isEncrypted = false;
    /// The size the header states; 0 when it states none.
    qint64 size = 0;
    /// Of a ZIP member compressed by a method other than Deflate: the method's name ("bzip2",
    /// "PPMd"). Such a member is never decompressed: no office file uses one, and their decoders take
    /// seconds over a few megabytes or as much memory as the member asks for.
    std::optional<QString> unreadCompression{};
};

/// Walks a ZIP, TAR (plain or gzip-compressed) or single gzip stream held in memory, entry by entry,
/// decompressing only what is read, and what skipping an entry cannot do without (the rest of an entry
/// in a gzip stream or a ZIP read as a stream). Every byte decompressed counts against the guard's
/// unpack caps, a TAR's headers included; entries past the entry cap (a ZIP's central directory is
/// counted before anything is read), a TAR's sparse file whose map has more than kMaxSparseMapEntries
/// entries (refused before the archive library reads the map), damaged data (a wrong checksum, sizes
/// that do not match the data, a cut stream), a ZIP read as a stream that holds a member it cannot
/// skip undecompressed, and a format other than the expected one fail with FileParseError.
class ArchiveReader {
public:
    enum class Format { zip, tar, tarGzip, gzip };

    /// `bytes` and `guard` must outlive the reader.
    ArchiveReader(const QByteArray& bytes, Format format, ParseGuard& guard);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    /// Moves to the next entry; false at the end of the archive.
    bool nextEntry(ArchiveEntryInfo& entry);
    /// Up to `maxBytes` more bytes of the current entry, `complete` telling whether its end was reached;
    /// nothing when the entry cannot be decoded though the archive is sound (encrypted, compressed by a
    /// method that is not read).
    std::optional<QByteArray> read(qint64 maxBytes, bool& complete);
    /// Decompresses the rest of the current entry without keeping it; the count of bytes it held.
    qint64 drain();
    /// Of the current entry: the method it is compressed with when that is one that is not read.
    const std::optional<QString>& unreadCompression() const { return m_unreadCompression; }

private:
    class TarStream;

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
    // Of a TAR: what hands the archive library the TAR's bytes, counted and watched.
    std::unique_ptr<TarStream> m_tarStream;
    Format m_format;
    ParseGuard& m_guard;
    qint64 m_entries = 0;
    // Whether moving past an entry decompresses what was not read of it.
    bool m_skippingDecompresses = false;
    bool m_entryUnread = false;
    std::optional<QString> m_unreadCompression;
};
