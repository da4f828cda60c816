#include "core/services/file_parser/guarded_xml_reader.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"

GuardedXmlReader::GuardedXmlReader(const QByteArray& xml) : m_reader(xml) {}

QXmlStreamReader::TokenType GuardedXmlReader::readNext() {
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    switch (token) {
        case QXmlStreamReader::DTD:
            if (!m_reader.entityDeclarations().isEmpty() || m_reader.text().contains(u"<!ENTITY")) {
                throw FileParseError(QStringLiteral("XML that declares entities is not read"));
            }
            break;
        case QXmlStreamReader::StartElement:
            if (++m_depth > FileParserLimits::kMaxXmlDepth) {
                throw FileParseError(
                    QStringLiteral("XML nests deeper than %1 levels").arg(FileParserLimits::kMaxXmlDepth));
            }
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            break;
        default:
            break;
    }
    return token;
}

void GuardedXmlReader::skipCurrentElement() {
    const int depth = m_depth;
    while (!m_reader.atEnd() && m_depth >= depth) {
        readNext();
    }
}

bool GuardedXmlReader::readNextChildElement(int elementDepth) {
    while (!m_reader.atEnd() && m_depth >= elementDepth) {
        if (readNext() == QXmlStreamReader::StartElement && m_depth > elementDepth) {
            return true;
        }
    }
    return false;
}

QString GuardedXmlReader::readElementText() {
    QString text;
    const int depth = m_depth;
    while (!m_reader.atEnd()) {
        readNext();
        if (m_reader.isCharacters()) {
            text += m_reader.text();
        } else if (m_reader.isEndElement() && m_depth < depth) {
            break;
        }
    }
    return text;
}
