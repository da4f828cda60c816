#include "core/services/file_parser/guarded_xml_reader.h"

#include "core/constants/file_constraints.h"
#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

#include <QStringDecoder>
#include <QXmlStreamAttributes>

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
// at least one UTF-16 unit.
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

// The bytes of the UTF-8 sequence that `byte` leads, as a decoder takes them; 1 for ASCII and for a byte
// that leads none.
int utf8SequenceLength(quint8 byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 2;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    return byte >= 0xF0 && byte <= 0xF4 ? 4 : 1;
}

}  // namespace

// Passes the XML through chunk by chunk, following its markup well enough to bound what the reader holds
// and scans at once: each token counts against the guard's token budget before the reader sees it; a
// tag, comment, CDATA section, processing instruction or document type longer than kMaxXmlTokenBytes,
// and namespace declarations in force past kMaxXmlNamespacesInScope, fail the parse; a start tag with
// more than kMaxXmlAttributes attributes (its "=" signs outside quoted values) makes the XML damaged.
// Each run of character data (what lies between markup) is cut after kLongestTextRun characters, each
// reference and each line break counted once, wherever that falls; a reference longer than
// kMaxXmlReferenceBytes is cut too, which leaves the XML damaged. Each attribute value is cut to its
// first `longestAttributeValue` bytes, ended where no character or entity reference is split.
class GuardedXmlReader::Filter {
public:
    explicit Filter(ParseGuard& guard, qint64 longestAttributeValue = std::numeric_limits<qint64>::max())
        : m_guard(guard), m_longestAttributeValue(longestAttributeValue) {}

    bool tooManyAttributes() const { return m_tooManyAttributes; }

    QByteArray pass(QByteArrayView chunk) {
        QByteArray kept;
        qsizetype keptFrom = 0;
        for (qsizetype at = 0; at < chunk.size(); ++at) {
            if (m_dropping && m_markup == Markup::none) {
                // The rest of a cut run of character data: only the markup after it matters.
                at = chunk.indexOf('<', at);
                if (at < 0) {
                    break;
                }
            }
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
                passInText(character);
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

    // A byte of character data. Characters count where they start: a continuation byte that its lead
    // byte announced, the byte after "&" in a reference and a line feed after a carriage return count
    // nothing, and every other byte counts one, as it gives at least one UTF-16 unit.
    void passInText(char character) {
        if (!m_inRun) {
            m_inRun = true;
            m_guard.countXmlToken();
        }
        if (m_referenceBytes > 0) {
            if (character == ';') {
                m_referenceBytes = 0;
            } else if (++m_referenceBytes > Limits::kMaxXmlReferenceBytes) {
                m_dropping = true;
            }
            return;
        }
        const auto byte = quint8(character);
        const bool announced = (byte & 0xC0) == 0x80 && m_continuationBytes > 0;
        const bool counted = !announced && !(character == '\n' && m_afterCarriageReturn);
        m_continuationBytes = announced ? m_continuationBytes - 1 : utf8SequenceLength(byte) - 1;
        m_afterCarriageReturn = character == '\r';
        if (counted && ++m_run > kLongestTextRun) {
            m_dropping = true;
            return;
        }
        if (character == '&') {
            m_referenceBytes = 1;
            m_guard.countXmlToken();
        }
    }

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
        clearEnding();
        const auto startsAs = [this](QByteArrayView whole) {
            return QByteArrayView(whole).startsWith(m_opening);
        };
        if (m_opening == "?") {
            m_markup = Markup::instruction;
            m_guard.countXmlToken();
        } else if (m_opening == "/") {
            m_markup = Markup::endTag;
        } else if (m_opening == "!--") {
            m_markup = Markup::comment;
            m_guard.countXmlToken();
        } else if (m_opening == "![CDATA[") {
            m_markup = Markup::cdata;
            m_guard.countXmlToken();
        } else if (startsAs("!--") || startsAs("![CDATA[")) {
            return;
        } else if (m_opening.startsWith('!')) {
            m_markup = Markup::declaration;
            m_quote = 0;
            m_inSubset = false;
            m_guard.countXmlToken();
        } else {
            m_markup = Markup::startTag;
            m_guard.countXmlToken();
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
        if (character == '&' && !m_inValueReference) {
            m_guard.countXmlToken();
        }
        m_inValueReference = character == '&' || (m_inValueReference && character != ';');
    }

    void countAttribute() {
        m_guard.countXmlToken();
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
                clearEnding();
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
        m_ending = m_ending << 8 | quint8(character);
        m_endingBytes = std::min(m_endingBytes + 1, 4);
        quint32 marker = 0;
        for (const char byte : end) {
            marker = marker << 8 | quint8(byte);
        }
        const quint32 mask = end.size() >= 4 ? ~quint32(0) : (quint32(1) << (8 * end.size())) - 1;
        if (m_endingBytes < end.size() || (m_ending & mask) != marker) {
            return false;
        }
        clearEnding();
        return true;
    }

    void clearEnding() {
        m_ending = 0;
        m_endingBytes = 0;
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
        clearEnding();
        m_inRun = false;
        m_run = 0;
        m_referenceBytes = 0;
        m_continuationBytes = 0;
        m_afterCarriageReturn = false;
    }

    ParseGuard& m_guard;
    const qint64 m_longestAttributeValue;
    Markup m_markup = Markup::none;
    qint64 m_markupBytes = 0;
    // Emptied by truncating, which keeps their memory: they change at every tag.
    QByteArray m_opening;
    // The last bytes of a comment, section or instruction, the latest lowest, and how many there are.
    quint32 m_ending = 0;
    int m_endingBytes = 0;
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
    // Of the run of character data being read.
    bool m_inRun = false;
    qsizetype m_run = 0;
    qsizetype m_referenceBytes = 0;
    int m_continuationBytes = 0;
    bool m_afterCarriageReturn = false;
    bool m_dropping = false;
};

GuardedXmlReader::GuardedXmlReader(const QByteArray& xml, ParseGuard& guard)
    : m_xml(xml), m_filter(std::make_unique<Filter>(guard)), m_guard(guard) {
    m_reader.setNamespaceProcessing(false);
}

GuardedXmlReader::GuardedXmlReader(std::unique_ptr<ArchiveReader> archive, ParseGuard& guard)
    : m_ownedArchive(std::move(archive)),
      m_archive(m_ownedArchive.get()),
      m_filter(std::make_unique<Filter>(guard, kLongestOfficeAttributeValue)),
      m_guard(guard) {
    m_reader.setNamespaceProcessing(false);
}

GuardedXmlReader::GuardedXmlReader(ArchiveReader& archive, ParseGuard& guard)
    : m_archive(&archive),
      m_filter(std::make_unique<Filter>(guard, kLongestOfficeAttributeValue)),
      m_guard(guard) {
    m_reader.setNamespaceProcessing(false);
}

GuardedXmlReader::~GuardedXmlReader() = default;

std::optional<QByteArray> GuardedXmlReader::nextChunk(qint64 bytes) {
    QByteArray chunk;
    if (m_archive) {
        bool complete = false;
        std::optional<QByteArray> read = m_archive->read(bytes, complete);
        if (!read) {
            if (const std::optional<QString>& method = m_archive->unreadCompression()) {
                throw FileParseError(QStringLiteral("This document has a part compressed with ") + *method +
                                     QStringLiteral("; office documents use only Deflate"));
            }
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
            enterNamespaceScope();
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            leaveNamespaceScope();
            break;
        default:
            break;
    }
    return token;
}

void GuardedXmlReader::enterNamespaceScope() {
    m_scopeStarts.push_back(qsizetype(m_shadowed.size()));
    const QXmlStreamAttributes attributes = m_reader.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const bool declaresDefault = attribute.qualifiedName() == u"xmlns";
        if (!declaresDefault && attribute.prefix() != u"xmlns") {
            continue;
        }
        const QString prefix = declaresDefault ? QString() : attribute.name().toString();
        const auto bound = m_namespaces.constFind(prefix);
        m_shadowed.push_back(
            {prefix, bound == m_namespaces.constEnd() ? std::nullopt : std::optional(*bound)});
        m_namespaces.insert(prefix, attribute.value().toString());
    }
    const auto isDeclared = [this](QStringView prefix) {
        return prefix.isEmpty() || prefix == u"xml" || prefix == u"xmlns" ||
               m_namespaces.contains(QString::fromRawData(prefix.data(), prefix.size()));
    };
    bool declared = isDeclared(m_reader.prefix());
    for (qsizetype index = 0; declared && index < attributes.size(); ++index) {
        declared = isDeclared(attributes[index].prefix());
    }
    if (!declared) {
        m_reader.raiseError(QStringLiteral("A namespace prefix is not declared"));
    }
}

void GuardedXmlReader::leaveNamespaceScope() {
    if (m_scopeStarts.empty()) {
        return;
    }
    for (auto shadowed = qsizetype(m_shadowed.size()); shadowed > m_scopeStarts.back(); --shadowed) {
        const Shadowed& binding = m_shadowed[std::size_t(shadowed - 1)];
        if (binding.namespaceUri) {
            m_namespaces.insert(binding.prefix, *binding.namespaceUri);
        } else {
            m_namespaces.remove(binding.prefix);
        }
    }
    m_shadowed.resize(std::size_t(m_scopeStarts.back()));
    m_scopeStarts.pop_back();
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
