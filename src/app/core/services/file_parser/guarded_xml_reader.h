#pragma once

#include "core/services/file_parser/file_parser_limits.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ArchiveReader;
class ParseGuard;

/// A QXmlStreamReader that refuses what could blow up a document: a DTD that declares entities (so no
/// entity is ever expanded), elements nested past the cap, more tokens than the file's token budget, a
/// token longer than kMaxXmlTokenBytes and more namespaces in force than kMaxXmlNamespacesInScope, all as
/// FileParseError. Namespaces are followed here, a prefix looked up in one step, not by the reader, which
/// walks every declaration in force for each prefixed name: names are the reader's local names and
/// qualified names, an undeclared prefix makes the XML damaged, and namespace declarations are among an
/// element's attributes. The XML reaches the reader a chunk at a time, from memory or straight from an
/// archive entry as it is decompressed, so neither the part nor its decoded text is ever held whole;
/// on the way an element with more than kMaxXmlAttributes attributes makes the XML damaged (the
/// reader's own checks of attributes take time by their square), and runs of character data far longer
/// than the text budget are cut, as nothing after them could be shown. Malformed XML is left to the
/// caller through hasError(). XML in UTF-16, UTF-32 or another encoding is decoded to UTF-8 before the
/// checks count it, so every bound holds whatever the encoding.
class GuardedXmlReader {
public:
    /// Reads `xml`; `guard` must outlive the reader.
    GuardedXmlReader(const QByteArray& xml, ParseGuard& guard);
    /// Reads the entry `archive` stands on: a part of an office file, whose attribute values are cut to
    /// their first 64 kB on the way, as none is shown and a part name is never longer; the reader would
    /// otherwise scan a hundred megabytes of them.
    GuardedXmlReader(std::unique_ptr<ArchiveReader> archive, ParseGuard& guard);
    /// Reads the entry `archive` stands on; `archive` must outlive the reader.
    GuardedXmlReader(ArchiveReader& archive, ParseGuard& guard);
    ~GuardedXmlReader();
    GuardedXmlReader(const GuardedXmlReader&) = delete;
    GuardedXmlReader& operator=(const GuardedXmlReader&) = delete;

    /// The next token; throws FileParseError past a cap.
    QXmlStreamReader::TokenType readNext();
    /// Reads to the end of the current element, keeping the checks.
    void skipCurrentElement();
    /// Moves to the next start element inside the element whose start the reader stood on when it gave
    /// `depth()`; false once that element has ended.
    bool readNextChildElement(int elementDepth);
    int depth() const { return m_depth; }
    /// The text of the current element's character data, skipping its child elements' markup; of a
    /// longer text only its first `limit` characters (one past the text budget unless given), as no more
    /// could be shown.
    QString readElementText(qsizetype limit = FileParserLimits::kMaxTextChars + 1);

    /// Hands every byte of the XML, decoded to UTF-8, to `observer` as it is read, before the checks:
    /// what a caller counts of the whole part, whether or not it is parsed.
    void observeBytes(std::function<void(QByteArrayView)> observer) { m_observer = std::move(observer); }
    /// Reads the rest of the XML for the observer only, without parsing it.
    void readRestUnparsed();

    QXmlStreamReader& stream() { return m_reader; }
    bool atEnd() const { return m_reader.atEnd(); }
    bool hasError() const { return m_reader.hasError(); }
    bool isStartElement() const { return m_reader.isStartElement(); }
    bool isEndElement() const { return m_reader.isEndElement(); }
    QStringView name() const { return m_reader.name(); }

private:
    class Filter;

    // The next chunk of up to `bytes` bytes, decoded to UTF-8 and shown to the observer; nothing when
    // there is none or it cannot be decompressed.
    std::optional<QByteArray> nextChunk(qint64 bytes);
    // Gives the reader the next chunk of up to `bytes` bytes; false when there is none.
    bool feed(qint64 bytes);
    // At a start element: binds the namespaces it declares and checks that its prefixes are bound.
    void enterNamespaceScope();
    // At an end element: restores the bindings its start shadowed.
    void leaveNamespaceScope();

    struct Shadowed {
        QString prefix;
        // What the prefix was bound to before; nothing when it was not.
        std::optional<QString> namespaceUri;
    };

    QByteArray m_xml;
    qsizetype m_fed = 0;
    std::unique_ptr<ArchiveReader> m_ownedArchive;
    ArchiveReader* m_archive = nullptr;
    std::unique_ptr<Filter> m_filter;
    bool m_encodingKnown = false;
    // Of XML that is not UTF-8: what turns it into UTF-8 before the filter counts it.
    std::optional<QStringDecoder> m_decoder;
    std::function<void(QByteArrayView)> m_observer;
    QXmlStreamReader m_reader;
    ParseGuard& m_guard;
    int m_depth = 0;
    // The namespace each prefix is bound to ("" for the default namespace), the bindings that open
    // elements shadowed, and, for each open element, where its own start in that list.
    QHash<QString, QString> m_namespaces;
    std::vector<Shadowed> m_shadowed;
    std::vector<qsizetype> m_scopeStarts;
};
