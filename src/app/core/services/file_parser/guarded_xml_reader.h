#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

/// A QXmlStreamReader that refuses what could blow up a document: a DTD that declares entities (so no
/// entity is ever expanded) and elements nested past the cap, both as FileParseError. Malformed XML is
/// left to the caller through hasError().
class GuardedXmlReader {
public:
    /// `xml` must outlive the reader.
    explicit GuardedXmlReader(const QByteArray& xml);

    /// The next token; throws FileParseError past a cap.
    QXmlStreamReader::TokenType readNext();
    /// Reads to the end of the current element, keeping the checks.
    void skipCurrentElement();
    /// Moves to the next start element inside the element whose start the reader stood on when it gave
    /// `depth()`; false once that element has ended.
    bool readNextChildElement(int elementDepth);
    int depth() const { return m_depth; }
    /// The text of the current element's character data, skipping its child elements' markup.
    QString readElementText();

    QXmlStreamReader& stream() { return m_reader; }
    bool atEnd() const { return m_reader.atEnd(); }
    bool hasError() const { return m_reader.hasError(); }
    bool isStartElement() const { return m_reader.isStartElement(); }
    bool isEndElement() const { return m_reader.isEndElement(); }
    QStringView name() const { return m_reader.name(); }

private:
    QXmlStreamReader m_reader;
    int m_depth = 0;
};
