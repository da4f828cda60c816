#include "core/services/file_parser/guarded_xml_reader.h"

#include "core/constants/file_constraints.h"
#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

namespace Limits = FileParserLimits;

constexpr qint64 kFedChunkBytes = 64 * 1024;
// Where the XML declaration, and the encoding it names, is looked for.
constexpr qsizetype kDeclarationBytes = 1024;
// The reader reads a token it has not seen the end of again from its start whenever data arrives, so
// while one token is unfinished the chunks fed grow, up to this.
constexpr qint64 kLargestFedChunkBytes = 4 * 1024 * 1024;
// Characters of text that pass the text budget on their own: each character or reference counted gives
// at least one.
constexpr qsizetype kLongestTextRun = Limits::kMaxTextChars + 1;
// Bytes of an office part's attribute value that reach the reader: more than any part name, which a ZIP
// limits to 65535 bytes, so that a value cut here names no part.
constexpr qint64 kLongestOfficeAttributeValue = 64 * 1024 + 1;

// The decoder of XML whose bytes are not UTF-8, from its first bytes: a byte-order mark, the pattern in
// which "<" or "<?" opens UTF-16 or UTF-32 without one, or the encoding its declaration names; nothing
// for UTF-8. A wide encoding that a declaration names for bytes that are not wide is taken for UTF-8.
std::optional<QStringDecoder> xmlDecoderFor(QByteArrayView head) {
    using Encoding = QStringConverter::Encoding;
    if (const std::optional<Encoding> marked = QStringConverter::encodingForData(head)) {
        return *marked == Encoding::Utf8 ? std::nullopt
                                         : std::optional<QStringDecoder>(std::in_place, *marked);
    }
    const auto at = [head](qsizetype index) { return index < head.size() ? head[index] : char(1); };
    if (at(0) == '<' && at(1) == '\0') {
        return QStringDecoder(at(2) == '\0' && at(3) == '\0' ? Encoding::Utf32LE : Encoding::Utf16LE);
    }
    if (at(0) == '\0' && at(1) == '<') {
        return QStringDecoder(Encoding::Utf16BE);
    }
    if (at(0) == '\0' && at(1) == '\0' && at(2) == '\0' && at(3) == '<') {
        return QStringDecoder(Encoding::Utf32BE);
    }
    if (!head.startsWith("<?xml")) {
        return std::nullopt;
    }
    const QByteArrayView declaration = head.first(std::max<qsizetype>(0, head.indexOf("?>")));
    const qsizetype name = declaration.indexOf("encoding");
    const qsizetype quote = name < 0 ? -1 : declaration.indexOf('=', name) + 1;
    if (quote <= 0) {
        return std::nullopt;
    }
    const QByteArrayView afterEquals = declaration.sliced(quote).trimmed();
    if (afterEquals.isEmpty() || (afterEquals[0] != '"' && afterEquals[0] != '\'')) {
        return std::nullopt;
    }
    const qsizetype close = afterEquals.indexOf(afterEquals[0], 1);
    const QByteArray encodingName = afterEquals.sliced(1, std::max<qsizetype>(0, close - 1)).toByteArray();
    const std::optional<Encoding> named = QStringConverter::encodingForName(encodingName.constData());
    if (named) {
        return *named == Encoding::Latin1 ? std::optional<QStringDecoder>(std::in_place, Encoding::Latin1)
                                          : std::nullopt;
    }
    QStringDecoder decoder(encodingName.constData());
    return decoder.isValid() ? std::optional<QStringDecoder>(std::move(decoder)) : std::nullopt;
}

bool isXmlSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

}  // namespace

// Passes the XML through chunk by chunk, following its markup well enough to bound what the reader holds
// and scans at once: a tag, comment, CDATA section, processing instruction or document type longer than
// kMaxXmlTokenBytes, and namespace declarations in force past kMaxXmlNamespacesInScope, fail the parse; a
// start tag with more than kMaxXmlAttributes attributes (its "=" signs outside quoted values) makes the
// XML damaged. Each run of character data (what lies between markup) is cut to its first kLongestTextRun
// bytes, and each attribute value to its first `longestAttributeValue` bytes, ended where no character
// or entity reference is split.
class GuardedXmlReader::Filter {
public:
    explicit Filter(qint64 longestAttributeValue = std::numeric_limits<qint64>::max())
        : m_longestAttributeValue(longestAttributeValue) {}

    bool tooManyAttributes() const { return m_tooManyAttributes; }

    QByteArray pass(QByteArrayView chunk) {
        QByteArray kept;
        qsizetype keptFrom = 0;
        for (qsizetype at = 0; at < chunk.size(); ++at) {
            if (m_dropping && m_quote != 0 && isTag()) {
                // The rest of a cut attribute value: only its closing quote matters.
                const qsizetype quote = chunk.indexOf(m_quote, at);
                const qsizetype skipped = (quote < 0 ? chunk.size() : quote) - at;
                countMarkupBytes(skipped);
                at += skipped;
                if (at == chunk.size()) {
                    break;
                }
            }
            const char character = chunk[at];
            const bool wasDropping = m_dropping;
            if (m_markup != Markup::none) {
                passInMarkup(character);
            } else if (character == '<') {
                m_markup = Markup::opening;
                m_markupBytes = 1;
                m_dropping = false;
            } else if (!m_dropping) {
                // A reference counts once, at its "&"; a line break written as CR LF once.
                const bool counted =
                    !m_inReference && (quint8(character) & 0xC0) != 0x80 && character != '\r';
                m_run += counted ? 1 : 0;
                if (m_run > kLongestTextRun && (quint8(character) & 0x80) == 0 && !m_inReference) {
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
    enum class Markup {
        none,
        // After "<", before its kind is known; `m_opening` holds what came after it.
        opening,
        startTag,
        endTag,
        comment,
        cdata,
        instruction,
        declaration
    };

    bool isTag() const { return m_markup == Markup::startTag || m_markup == Markup::endTag; }

    void countMarkupBytes(qint64 bytes) {
        m_markupBytes += bytes;
        if (m_markupBytes > Limits::kMaxXmlTokenBytes) {
            throw FileParseError(QStringLiteral("XML holds a tag, comment or section longer than ") +
                                 FileConstraints::formatFileSize(Limits::kMaxXmlTokenBytes));
        }
    }

    void passInMarkup(char character) {
        countMarkupBytes(1);
        switch (m_markup) {
            case Markup::opening:
                passOpening(character);
                return;
            case Markup::startTag:
            case Markup::endTag:
                passInTag(character);
                return;
            case Markup::comment:
                endAfter("-->", character);
                return;
            case Markup::cdata:
                endAfter("]]>", character);
                return;
            case Markup::instruction:
                endAfter("?>", character);
                return;
            case Markup::declaration:
                passInDeclaration(character);
                return;
            case Markup::none:
                return;
        }
    }

    void passOpening(char character) {
        m_opening += character;
        m_ending.truncate(0);
        const auto startsAs = [this](QByteArrayView whole) {
            return QByteArrayView(whole).startsWith(m_opening);
        };
        if (m_opening == "?") {
            m_markup = Markup::instruction;
        } else if (m_opening == "/") {
            m_markup = Markup::endTag;
        } else if (m_opening == "!--") {
            m_markup = Markup::comment;
        } else if (m_opening == "![CDATA[") {
            m_markup = Markup::cdata;
        } else if (startsAs("!--") || startsAs("![CDATA[")) {
            return;
        } else if (m_opening.startsWith('!')) {
            m_markup = Markup::declaration;
            m_quote = 0;
            m_inSubset = false;
        } else {
            m_markup = Markup::startTag;
            startTag();
            passInTag(character);
        }
        if (m_markup != Markup::opening) {
            m_opening.truncate(0);
        }
    }

    void startTag() {
        m_quote = 0;
        m_attributes = 0;
        m_tagNamespaces = 0;
        m_inName = false;
        m_selfClosing = false;
    }

    void passInTag(char character) {
        if (m_quote != 0) {
            passInAttributeValue(character);
            return;
        }
        if (character == '>') {
            endTag();
            return;
        }
        m_selfClosing = character == '/';
        if (character == '"' || character == '\'') {
            m_quote = character;
            m_valueBytes = 0;
            m_inValueReference = false;
            m_inName = false;
        } else if (character == '=') {
            if (m_markup == Markup::startTag) {
                countAttribute();
            }
            m_inName = false;
        } else if (isXmlSpace(character) || character == '/') {
            m_inName = false;
        } else {
            // A byte of a name: whether the name is "xmlns" or starts with "xmlns:".
            constexpr char kXmlns[] = "xmlns:";
            if (!m_inName) {
                m_inName = true;
                m_nameLength = 0;
                m_nameDeclaresNamespace = true;
            }
            if (m_nameLength < 6) {
                m_nameDeclaresNamespace = m_nameDeclaresNamespace && character == kXmlns[m_nameLength];
            }
            ++m_nameLength;
        }
    }

    void passInAttributeValue(char character) {
        if (character == m_quote) {
            m_quote = 0;
            m_dropping = false;
            return;
        }
        // Cut before a character's first byte, outside a reference.
        if (!m_dropping && ++m_valueBytes > m_longestAttributeValue && (quint8(character) & 0xC0) != 0x80 &&
            !m_inValueReference) {
            m_dropping = true;
        }
        m_inValueReference = character == '&' || (m_inValueReference && character != ';');
    }

    void countAttribute() {
        m_tooManyAttributes = m_tooManyAttributes || ++m_attributes > Limits::kMaxXmlAttributes;
        // "xmlns" alone or "xmlns:" and a prefix; the sixth byte was only checked when there was one.
        if (!m_nameDeclaresNamespace || m_nameLength < 5 || m_nameLength == 6) {
            return;
        }
        if (m_namespacesInScope + ++m_tagNamespaces > Limits::kMaxXmlNamespacesInScope) {
            throw FileParseError(QStringLiteral("XML declares more than %1 namespaces at once")
                                     .arg(Limits::kMaxXmlNamespacesInScope));
        }
    }

    void endTag() {
        if (m_markup == Markup::startTag) {
            // The reader compares each attribute of an element with every one before it.
            m_attributePairs += qint64(m_attributes) * qint64(m_attributes - 1) / 2;
            m_tooManyAttributes = m_tooManyAttributes || m_attributePairs > Limits::kMaxXmlAttributePairs;
        }
        if (m_markup == Markup::endTag) {
            if (!m_scopes.empty()) {
                m_namespacesInScope -= m_scopes.back();
                m_scopes.pop_back();
            }
        } else if (!m_selfClosing) {
            m_scopes.push_back(m_tagNamespaces);
            m_namespacesInScope += m_tagNamespaces;
        }
        endMarkup();
    }

    // A document type ends at the first ">" outside its quoted literals and its internal subset. The
    // subset's comments, processing instructions and markup declarations are followed as tokens of their
    // own, so that nothing they hold ("]>" in a comment) ends it early; the attribute definitions of its
    // attribute-list declarations are counted, as the reader checks each element against all of them.
    void passInDeclaration(char character) {
        if (!m_inSubset) {
            if (m_quote != 0) {
                m_quote = character == m_quote ? 0 : m_quote;
            } else if (character == '"' || character == '\'') {
                m_quote = character;
            } else if (character == '[') {
                m_inSubset = true;
                m_subset = Subset::between;
            } else if (character == '>') {
                endMarkup();
            }
            return;
        }
        switch (m_subset) {
            case Subset::between:
                if (character == '<') {
                    m_subset = Subset::opening;
                    m_opening.truncate(0);
                } else if (character == ']') {
                    m_inSubset = false;
                }
                return;
            case Subset::opening:
                m_opening += character;
                m_ending.truncate(0);
                if (m_opening == "?") {
                    m_subset = Subset::instruction;
                } else if (m_opening == "!--") {
                    m_subset = Subset::comment;
                } else if (m_opening != "!" && m_opening != "!-") {
                    m_subset = Subset::markupDeclaration;
                    m_listsAttributes = false;
                    m_quote = 0;
                }
                return;
            case Subset::comment:
                endSubsetTokenAfter("-->", character);
                return;
            case Subset::instruction:
                endSubsetTokenAfter("?>", character);
                return;
            case Subset::markupDeclaration:
                passInMarkupDeclaration(character);
                return;
        }
    }

    void passInMarkupDeclaration(char character) {
        if (m_opening.size() <= 8) {
            if (m_opening.size() < 8) {
                m_opening += character;
            }
            m_listsAttributes = m_opening.startsWith("!ATTLIST");
        }
        if (m_quote != 0) {
            m_quote = character == m_quote ? 0 : m_quote;
            return;
        }
        if (character == '"' || character == '\'' || (character == '#' && m_listsAttributes)) {
            m_quote = character == '#' ? 0 : character;
            // Each definition has a default: a quoted value, #REQUIRED, #IMPLIED or #FIXED and a value.
            if (m_listsAttributes && ++m_attributeDefinitions > Limits::kMaxXmlAttributeDefinitions) {
                throw FileParseError(
                    QStringLiteral("XML declares more than %1 attributes in its document type")
                        .arg(Limits::kMaxXmlAttributeDefinitions));
            }
        } else if (character == '>') {
            m_subset = Subset::between;
        }
    }

    // Whether, with `character`, the last bytes of a comment, section or instruction are `end`.
    bool endsWith(QByteArrayView end, char character) {
        m_ending += character;
        if (m_ending.size() > end.size()) {
            m_ending.remove(0, 1);
        }
        if (m_ending != end) {
            return false;
        }
        m_ending.truncate(0);
        return true;
    }

    // Ends the markup once its last bytes are `end`.
    void endAfter(QByteArrayView end, char character) {
        if (endsWith(end, character)) {
            endMarkup();
        }
    }

    void endSubsetTokenAfter(QByteArrayView end, char character) {
        if (endsWith(end, character)) {
            m_subset = Subset::between;
        }
    }

    void endMarkup() {
        m_markup = Markup::none;
        m_ending.truncate(0);
        m_run = 0;
        m_inReference = false;
    }

    const qint64 m_longestAttributeValue;
    Markup m_markup = Markup::none;
    qint64 m_markupBytes = 0;
    // Emptied by truncating, which keeps their memory: they change at every tag.
    QByteArray m_opening;
    // The last bytes of a comment, section or instruction, as long as its end marker.
    QByteArray m_ending;
    char m_quote = 0;
    // Of the attribute value being read.
    qint64 m_valueBytes = 0;
    bool m_inValueReference = false;
    // Of a document type: whether its internal subset is being read, and where in it.
    enum class Subset { between, opening, comment, instruction, markupDeclaration };
    bool m_inSubset = false;
    Subset m_subset = Subset::between;
    bool m_listsAttributes = false;
    qsizetype m_attributeDefinitions = 0;
    // Of the start tag being read.
    qsizetype m_attributes = 0;
    qsizetype m_tagNamespaces = 0;
    bool m_inName = false;
    qsizetype m_nameLength = 0;
    bool m_nameDeclaresNamespace = false;
    bool m_selfClosing = false;
    bool m_tooManyAttributes = false;
    qint64 m_attributePairs = 0;
    // The namespace declarations of each open element, and their sum.
    std::vector<qsizetype> m_scopes;
    qsizetype m_namespacesInScope = 0;
    qsizetype m_run = 0;
    bool m_inReference = false;
    bool m_dropping = false;
};

GuardedXmlReader::GuardedXmlReader(const QByteArray& xml, ParseGuard& guard)
    : m_xml(xml), m_filter(std::make_unique<Filter>()), m_guard(guard) {}

GuardedXmlReader::GuardedXmlReader(std::unique_ptr<ArchiveReader> archive, ParseGuard& guard)
    : m_ownedArchive(std::move(archive)),
      m_archive(m_ownedArchive.get()),
      m_filter(std::make_unique<Filter>(kLongestOfficeAttributeValue)),
      m_guard(guard) {}

GuardedXmlReader::GuardedXmlReader(ArchiveReader& archive, ParseGuard& guard)
    : m_archive(&archive), m_filter(std::make_unique<Filter>(kLongestOfficeAttributeValue)), m_guard(guard) {}

GuardedXmlReader::~GuardedXmlReader() = default;

std::optional<QByteArray> GuardedXmlReader::nextChunk(qint64 bytes) {
    QByteArray chunk;
    if (m_archive) {
        bool complete = false;
        std::optional<QByteArray> read = m_archive->read(bytes, complete);
        if (!read) {
            m_reader.raiseError(QStringLiteral("The part cannot be decompressed"));
            return std::nullopt;
        }
        chunk = std::move(*read);
    } else {
        chunk = m_xml.sliced(m_fed, qsizetype(std::min<qint64>(bytes, m_xml.size() - m_fed)));
        m_fed += chunk.size();
        m_guard.checkDeadline();
    }
    if (chunk.isEmpty()) {
        return std::nullopt;
    }
    if (!m_encodingKnown) {
        m_encodingKnown = true;
        m_decoder =
            xmlDecoderFor(QByteArrayView(chunk).first(std::min<qsizetype>(chunk.size(), kDeclarationBytes)));
        // The reader gets UTF-8 only, so the filter counts what it reads: a text first locks its decoding
        // to UTF-8 against what the declaration names.
        m_reader.addData(QString());
    }
    if (m_decoder) {
        chunk = QString(m_decoder->decode(chunk)).toUtf8();
    }
    if (m_observer) {
        m_observer(chunk);
    }
    return chunk;
}

bool GuardedXmlReader::feed(qint64 bytes) {
    const std::optional<QByteArray> chunk = nextChunk(bytes);
    if (!chunk) {
        return false;
    }
    m_reader.addData(m_filter->pass(*chunk));
    if (m_filter->tooManyAttributes()) {
        m_reader.raiseError(
            QStringLiteral("An element has more than %1 attributes").arg(Limits::kMaxXmlAttributes));
    }
    return true;
}

void GuardedXmlReader::readRestUnparsed() {
    while (nextChunk(kLargestFedChunkBytes)) {
    }
}

QXmlStreamReader::TokenType GuardedXmlReader::readNext() {
    QXmlStreamReader::TokenType token = m_reader.readNext();
    qint64 chunk = kFedChunkBytes;
    while (token == QXmlStreamReader::Invalid &&
           m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed(chunk)) {
        token = m_reader.readNext();
        chunk = std::min(2 * chunk, kLargestFedChunkBytes);
    }
    switch (token) {
        case QXmlStreamReader::DTD:
            if (!m_reader.entityDeclarations().isEmpty() || m_reader.text().contains(u"<!ENTITY")) {
                throw FileParseError(QStringLiteral("XML that declares entities is not read"));
            }
            break;
        case QXmlStreamReader::StartElement:
            if (++m_depth > Limits::kMaxXmlDepth) {
                throw FileParseError(
                    QStringLiteral("XML nests deeper than %1 levels").arg(Limits::kMaxXmlDepth));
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

QString GuardedXmlReader::readElementText(qsizetype limit) {
    QString text;
    const int depth = m_depth;
    while (!m_reader.atEnd()) {
        readNext();
        if (m_reader.isCharacters()) {
            text +=
                m_reader.text().first(std::clamp<qsizetype>(limit - text.size(), 0, m_reader.text().size()));
        } else if (m_reader.isEndElement() && m_depth < depth) {
            break;
        }
    }
    return text;
}
