#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class ParseGuard;

/// A QXmlStreamReader that refuses what could blow up a document: a DTD that declares entities (so no
/// entity is ever expanded), elements nested past the cap and more elements than the file's cap, all
/// as FileParseError. An element with more than kMaxXmlAttributes attributes makes the XML damaged
/// before the reader looks at it (the reader's own checks of attributes take time by their square), and
/// runs of character data far longer than the text budget are cut first, as nothing after them could
/// be shown. Malformed XML is left to the caller through hasError().
class GuardedXmlReader {
public:
    /// `guard` must outlive the reader.
    GuardedXmlReader(const QByteArray& xml, ParseGuard& guard);

    /// The next token; throws FileParseError past a cap.
    QXmlStreamReader::TokenType readNext();
    /// Reads to the end of the current element, keeping the checks.
    void skipCurrentElement();
    /// Moves to the next start element inside the element whose start the reader stood on when it gave
    /// `depth()`; false once that element has ended.
    bool readNextChildElement(int elementDepth);
    int depth() const { return m_depth; }
    /// The text of the current element's character data, skipping its child elements' markup; past
    /// the text budget only its first kMaxTextChars + 1 characters, as no more could be shown.
    QString readElementText();

    QXmlStreamReader& stream() { return m_reader; }
    bool atEnd() const { return m_reader.atEnd(); }
    bool hasError() const { return m_reader.hasError(); }
    bool isStartElement() const { return m_reader.isStartElement(); }
    bool isEndElement() const { return m_reader.isEndElement(); }
    QStringView name() const { return m_reader.name(); }

private:
    QByteArray m_xml;
    QXmlStreamReader m_reader;
    ParseGuard& m_guard;
    int m_depth = 0;
};
