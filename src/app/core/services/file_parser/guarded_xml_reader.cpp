#include "core/services/file_parser/guarded_xml_reader.h"

#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <algorithm>

namespace {

constexpr qint64 kFedChunkBytes = 64 * 1024;
// Text that long passes the text budget on its own.
constexpr qsizetype kLongestTextRun = 3 * FileParserLimits::kMaxTextChars + 3;

}  // namespace

// Passes the XML through chunk by chunk, counting the attributes of each start tag (the "=" signs
// outside its quoted values) and cutting each run of character data (what lies between a '>' and the
// next '<') to its first kLongestTextRun bytes, ended where no character or entity reference is split.
// Comments and other markup are taken as tags: a '>' inside one ends it early, which only counts fewer
// attributes.
class GuardedXmlReader::Filter {
public:
    bool tooManyAttributes() const { return m_tooManyAttributes; }

    QByteArray pass(QByteArrayView chunk) {
        QByteArray kept;
        qsizetype keptFrom = 0;
        for (qsizetype at = 0; at < chunk.size(); ++at) {
            const char character = chunk[at];
            const bool wasDropping = m_dropping;
            if (m_inTag) {
                passInTag(character);
            } else if (character == '<') {
                m_inTag = true;
                m_atTagStart = true;
                m_attributes = 0;
                m_dropping = false;
            } else if (!m_dropping) {
                if (++m_run > kLongestTextRun && (quint8(character) & 0x80) == 0 && !m_inReference) {
                    m_dropping = true;
                }
                m_inReference = character == '&' || (m_inReference && character != ';');
            }
            if (m_dropping && !wasDropping) {
                kept += chunk.sliced(keptFrom, at - keptFrom);
            } else if (!m_dropping && wasDropping) {
                keptFrom = at;
            }
        }
        if (!m_dropping) {
            kept += chunk.sliced(keptFrom);
        }
        return kept;
    }

private:
    void passInTag(char character) {
        if (m_atTagStart) {
            m_startTag = character != '/' && character != '!' && character != '?';
            m_atTagStart = false;
        }
        if (m_quote != 0) {
            m_quote = character == m_quote ? 0 : m_quote;
        } else if (character == '"' || character == '\'') {
            m_quote = character;
        } else if (character == '=' && m_startTag) {
            m_tooManyAttributes = m_tooManyAttributes || ++m_attributes > FileParserLimits::kMaxXmlAttributes;
        } else if (character == '>') {
            m_inTag = false;
            m_run = 0;
            m_inReference = false;
        }
    }

    bool m_inTag = false;
    bool m_startTag = false;
    bool m_atTagStart = false;
    char m_quote = 0;
    qsizetype m_attributes = 0;
    bool m_tooManyAttributes = false;
    qsizetype m_run = 0;
    bool m_inReference = false;
    bool m_dropping = false;
};

GuardedXmlReader::GuardedXmlReader(const QByteArray& xml, ParseGuard& guard)
    : m_xml(xml), m_filter(std::make_unique<Filter>()), m_guard(guard) {}

GuardedXmlReader::GuardedXmlReader(std::unique_ptr<ArchiveReader> archive, ParseGuard& guard)
    : m_archive(std::move(archive)), m_filter(std::make_unique<Filter>()), m_guard(guard) {}

GuardedXmlReader::~GuardedXmlReader() = default;

bool GuardedXmlReader::feed() {
    QByteArray chunk;
    if (m_archive) {
        bool complete = false;
        std::optional<QByteArray> read = m_archive->read(kFedChunkBytes, complete);
        if (!read) {
            m_reader.raiseError(QStringLiteral("The part cannot be decompressed"));
            return false;
        }
        chunk = std::move(*read);
    } else {
        chunk = m_xml.sliced(m_fed, std::min<qsizetype>(kFedChunkBytes, m_xml.size() - m_fed));
        m_fed += chunk.size();
    }
    if (chunk.isEmpty()) {
        return false;
    }
    m_reader.addData(m_filter->pass(chunk));
    if (m_filter->tooManyAttributes()) {
        m_reader.raiseError(QStringLiteral("An element has more than %1 attributes")
                                .arg(FileParserLimits::kMaxXmlAttributes));
    }
    return true;
}

QXmlStreamReader::TokenType GuardedXmlReader::readNext() {
    QXmlStreamReader::TokenType token = m_reader.readNext();
    while (token == QXmlStreamReader::Invalid &&
           m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed()) {
        token = m_reader.readNext();
    }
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
