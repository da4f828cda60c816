#include "core/services/file_parser/guarded_xml_reader.h"

#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <algorithm>

namespace {

// Where the construct that starts at `at` with `open` ends, past its `close`; -1 when it does not end.
qsizetype endOfConstruct(QByteArrayView xml, qsizetype at, QByteArrayView open, QByteArrayView close) {
    const qsizetype found = xml.indexOf(close, at + open.size());
    return found < 0 ? -1 : found + close.size();
}

// Whether a start tag of `xml` has more than kMaxXmlAttributes attributes, by one pass over its bytes:
// comments, CDATA sections and processing instructions are stepped over, and the "=" signs of a tag
// outside its quoted values are its attributes.
bool hasElementWithTooManyAttributes(QByteArrayView xml) {
    qsizetype at = xml.indexOf('<');
    while (at >= 0) {
        const QByteArrayView rest = xml.sliced(at);
        qsizetype next = at + 1;
        if (rest.startsWith("<!--")) {
            next = endOfConstruct(xml, at, "<!--", "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            next = endOfConstruct(xml, at, "<![CDATA[", "]]>");
        } else if (rest.startsWith("<?")) {
            next = endOfConstruct(xml, at, "<?", "?>");
        } else if (rest.size() > 1 && rest[1] != '!' && rest[1] != '/') {
            qsizetype attributes = 0;
            char quote = 0;
            for (; next < xml.size(); ++next) {
                const char character = xml[next];
                if (quote != 0) {
                    quote = character == quote ? 0 : quote;
                } else if (character == '"' || character == '\'') {
                    quote = character;
                } else if (character == '=') {
                    if (++attributes > FileParserLimits::kMaxXmlAttributes) {
                        return true;
                    }
                } else if (character == '>' || character == '<') {
                    break;
                }
            }
        }
        at = next < 0 ? -1 : xml.indexOf('<', next);
    }
    return false;
}

// Where to cut a text run so that no character or entity reference is split: at most `at`.
qsizetype safeTextCut(QByteArrayView xml, qsizetype runStart, qsizetype at) {
    while (at > runStart && (quint8(xml[at]) & 0xC0) == 0x80) {
        --at;
    }
    constexpr qsizetype kLongestEntityReference = 12;
    const qsizetype ampersand = xml.sliced(0, at).lastIndexOf('&');
    if (ampersand >= std::max(runStart, at - kLongestEntityReference) &&
        xml.sliced(ampersand, at - ampersand).indexOf(';') < 0) {
        at = ampersand;
    }
    return at;
}

// `xml` with every run of character data longer than `maxRun` bytes cut to its first `maxRun`: text
// that long passes the text budget on its own, so nothing after it could be shown, and the XML reader
// would hold the whole run at once. A run is what lies between a '>' and the next '<'.
QByteArray withLongTextRunsCut(const QByteArray& xml, qsizetype maxRun) {
    QByteArray cut;
    qsizetype copied = 0;
    qsizetype runStart = xml.indexOf('>');
    while (runStart >= 0) {
        ++runStart;
        qsizetype runEnd = xml.indexOf('<', runStart);
        runEnd = runEnd < 0 ? xml.size() : runEnd;
        const qsizetype lastClose = QByteArrayView(xml).sliced(runStart, runEnd - runStart).lastIndexOf('>');
        if (lastClose >= 0) {
            runStart += lastClose + 1;
        }
        if (runEnd - runStart > maxRun) {
            const qsizetype keepEnd = safeTextCut(xml, runStart, runStart + maxRun);
            cut += QByteArrayView(xml).sliced(copied, keepEnd - copied);
            copied = runEnd;
        }
        runStart = runEnd < xml.size() ? xml.indexOf('>', runEnd) : -1;
    }
    if (copied == 0) {
        return xml;
    }
    cut += QByteArrayView(xml).sliced(copied);
    return cut;
}

}  // namespace

GuardedXmlReader::GuardedXmlReader(const QByteArray& xml, ParseGuard& guard)
    : m_xml(withLongTextRunsCut(xml, 3 * FileParserLimits::kMaxTextChars + 3)),
      m_reader(m_xml),
      m_guard(guard) {
    if (hasElementWithTooManyAttributes(m_xml)) {
        m_reader.raiseError(QStringLiteral("An element has more than %1 attributes")
                                .arg(FileParserLimits::kMaxXmlAttributes));
    }
}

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
            m_guard.countXmlElement();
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
            text += m_reader.text().first(
                std::min(m_reader.text().size(), FileParserLimits::kMaxTextChars + 1 - text.size()));
        } else if (m_reader.isEndElement() && m_depth < depth) {
            break;
        }
    }
    return text;
}
