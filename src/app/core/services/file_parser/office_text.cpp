#include "core/services/file_parser/office_text.h"

#include "core/constants/file_constraints.h"
#include "core/helpers/prompt_name.h"
#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/guarded_xml_reader.h"
#include "core/services/file_parser/markdown_table.h"
#include "core/services/file_parser/parse_guard.h"
#include "core/services/file_parser/prompt_text.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

namespace Limits = FileParserLimits;

constexpr qsizetype kSpreadsheetMaxColumns = 16384;

// Text kept for writing later holds one character past the text budget at most, as no more could be
// shown.
constexpr qsizetype kMaxKeptChars = Limits::kMaxTextChars + 1;

// Appends what fits of `more` to `text`, which may hold `limit` characters.
void appendWithinBudget(QString& text, QStringView more, qsizetype limit = kMaxKeptChars) {
    text += more.first(std::clamp<qsizetype>(limit - text.size(), 0, more.size()));
}

// The parts of a zip-based office file, by lower-cased name: streamed into an XML reader as they are
// decompressed, one at a time or many in one walk. Of two entries with one name the later counts.
class OfficePackage {
public:
    OfficePackage(const QByteArray& bytes, ParseGuard& guard) : m_bytes(bytes), m_guard(guard) {
        if (isEncryptedPackage(bytes)) {
            failProtected();
        }
        ArchiveReader reader(bytes, ArchiveReader::Format::zip, guard);
        ArchiveEntryInfo entry;
        for (qsizetype index = 0; reader.nextEntry(entry); ++index) {
            if (!entry.isDirectory) {
                m_entries.insert(entry.name.toLower(), index);
            }
            if (entry.isEncrypted) {
                m_encrypted.insert(index);
            }
        }
    }

    [[noreturn]] static void failProtected() {
        throw FileParseError(QStringLiteral("This document is protected with a password"));
    }

    bool contains(const QString& name) const { return m_entries.contains(name); }

    // A reader over the part, which decompresses it as it reads; throws FileParseError when there is
    // none.
    std::unique_ptr<GuardedXmlReader> open(const QString& name) const {
        return std::make_unique<GuardedXmlReader>(seek(name), m_guard);
    }

    // Calls `onPart` with each part of `parts` (names it holds, each with a place of the caller's), the
    // reader standing on it, in one walk in archive order.
    void readEach(const QHash<QString, qsizetype>& parts,
                  const std::function<void(qsizetype place, ArchiveReader& part)>& onPart) const {
        QHash<qsizetype, qsizetype> placeOfEntry;
        for (auto part = parts.constBegin(); part != parts.constEnd(); ++part) {
            placeOfEntry.insert(m_entries.value(part.key()), part.value());
        }
        ArchiveReader reader(m_bytes, ArchiveReader::Format::zip, m_guard);
        ArchiveEntryInfo entry;
        for (qsizetype index = 0; !placeOfEntry.isEmpty() && reader.nextEntry(entry); ++index) {
            if (const auto place = placeOfEntry.constFind(index); place != placeOfEntry.constEnd()) {
                if (entry.isEncrypted) {
                    failProtected();
                }
                onPart(*place, reader);
                placeOfEntry.erase(place);
            }
        }
    }

private:
    std::unique_ptr<ArchiveReader> seek(const QString& name) const {
        const auto found = m_entries.constFind(name);
        if (found == m_entries.constEnd()) {
            throw FileParseError(QStringLiteral("The file holds no ") + name);
        }
        if (m_encrypted.contains(*found)) {
            failProtected();
        }
        auto reader = std::make_unique<ArchiveReader>(m_bytes, ArchiveReader::Format::zip, m_guard);
        ArchiveEntryInfo entry;
        for (qsizetype index = 0; index <= *found; ++index) {
            reader->nextEntry(entry);
        }
        return reader;
    }

    const QByteArray& m_bytes;
    ParseGuard& m_guard;
    // An office file saved with a password is an OLE compound file whose EncryptedPackage stream holds
    // the encrypted ZIP.
    static bool isEncryptedPackage(QByteArrayView bytes) {
        static const QByteArray streamName = QByteArray::fromRawData(
            reinterpret_cast<const char*>(u"EncryptedPackage"), qsizetype(sizeof(u"EncryptedPackage") - 2));
        return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && bytes.contains(streamName);
    }

    // Lower-cased name → the entry's place in the archive.
    QHash<QString, qsizetype> m_entries;
    QSet<qsizetype> m_encrypted;
};

void checkOfficeXml(const GuardedXmlReader& reader, const QString& partName) {
    if (reader.hasError()) {
        throw FileParseError(QStringLiteral("Damaged XML in ") + partName);
    }
}

// The lower-cased part name that a relationship target names, relative to `baseFolder` ("xl/").
QString resolvePartTarget(const QString& baseFolder, const QString& target) {
    const QString joined = target.startsWith(u'/') ? target.mid(1) : baseFolder + target;
    QStringList resolved;
    for (const QString& segment : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QStringLiteral("..")) {
            if (!resolved.isEmpty()) {
                resolved.removeLast();
            }
        } else if (segment != QStringLiteral(".")) {
            resolved.append(segment);
        }
    }
    return resolved.join(u'/').toLower();
}

// Relationship id → lower-cased target part name, for the ids of `wanted` whose targets are parts the
// package holds: a relationship part is read as a stream and keeps no more than its document lists;
// one of more than kMaxPackageRelationships or kMaxPackageRelationshipBytes fails.
QHash<QString, QString> readRelationships(const OfficePackage& package, const QString& relsName,
                                          const QString& baseFolder, const QSet<QString>& wanted) {
    QHash<QString, QString> targets;
    if (!package.contains(relsName) || wanted.isEmpty()) {
        return targets;
    }
    const std::unique_ptr<GuardedXmlReader> relationships = package.open(relsName);
    GuardedXmlReader& reader = *relationships;
    qint64 bytes = 0;
    reader.observeBytes([&bytes](QByteArrayView chunk) {
        bytes += chunk.size();
        if (bytes > Limits::kMaxPackageRelationshipBytes) {
            throw FileParseError(QStringLiteral("The document's relationships take more than ") +
                                 FileConstraints::formatFileSize(Limits::kMaxPackageRelationshipBytes));
        }
    });
    qsizetype count = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Relationship") {
            continue;
        }
        if (++count > Limits::kMaxPackageRelationships) {
            throw FileParseError(QStringLiteral("The document lists more than %1 relationships")
                                     .arg(Limits::kMaxPackageRelationships));
        }
        const QXmlStreamAttributes attributes = reader.stream().attributes();
        const QStringView id = attributes.value(QLatin1StringView("Id"));
        // Most relationships are not listed: looked up without a copy of their id.
        if (!wanted.contains(QString::fromRawData(id.data(), id.size()))) {
            continue;
        }
        QString target =
            resolvePartTarget(baseFolder, attributes.value(QLatin1StringView("Target")).toString());
        if (package.contains(target)) {
            targets.insert(id.toString(), std::move(target));
        }
    }
    checkOfficeXml(reader, relsName);
    return targets;
}

// The value of the namespaced attribute of that local name (r:id, table:name), whatever prefix the
// file chose for its namespace.
QStringView prefixedAttributeOf(const QXmlStreamAttributes& attributes, QLatin1StringView localName) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == localName && !attribute.prefix().isEmpty() &&
            attribute.prefix() != u"xmlns") {
            return attribute.value();
        }
    }
    return {};
}

QString relationshipIdOf(const QXmlStreamAttributes& attributes) {
    return prefixedAttributeOf(attributes, QLatin1StringView("id")).toString();
}

// The text of the OOXML paragraph (w:p, a:p) the reader stands on, piece by piece into `emit`: its
// runs' t elements, tabs and breaks; paragraph and run properties and the fallback copies of alternate
// content are skipped.
void readOoxmlParagraph(GuardedXmlReader& reader, const std::function<void(QStringView)>& emit) {
    const int paragraphDepth = reader.depth();
    while (reader.readNextChildElement(paragraphDepth)) {
        const QStringView name = reader.name();
        if (name == u"t") {
            emit(reader.readElementText());
        } else if (name == u"tab") {
            emit(u"\t");
        } else if (name == u"br" || name == u"cr") {
            emit(u"\n");
        } else if (name == u"pPr" || name == u"rPr" || name == u"Fallback") {
            reader.skipCurrentElement();
        }
    }
}

// Calls `onParagraph` on each OOXML paragraph of the part `reader` reads, standing on its start.
void forEachOoxmlParagraph(GuardedXmlReader& reader, const QString& partName,
                           const std::function<void(GuardedXmlReader&)>& onParagraph) {
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"p") {
            onParagraph(reader);
        } else if (reader.name() == u"Fallback") {
            reader.skipCurrentElement();
        }
    }
    checkOfficeXml(reader, partName);
}

bool isBlank(QStringView text) {
    return text.trimmed().isEmpty();
}

// The lines of one slide: its paragraphs that hold more than white space, as far as the budget goes.
class SlideLines {
public:
    void add(QString line) {
        if (isBlank(line) || m_chars > Limits::kMaxTextChars) {
            return;
        }
        m_chars += line.size();
        m_lines.append(std::move(line));
    }

    // "--- Slide N ---" and a line for each paragraph.
    void write(qsizetype number, PromptText& out) const {
        out.setLeftOut(QStringLiteral("the rest of slide %1 and every slide after it").arg(number));
        out.append(QStringLiteral("--- Slide %1 ---\n").arg(number));
        for (const QString& line : m_lines) {
            out.append(line);
            out.append(u'\n');
        }
    }

    // What the lines hold, which writing them passes.
    qsizetype chars() const { return m_chars; }

private:
    QStringList m_lines;
    qsizetype m_chars = 0;
};

// The parts a document lists (slides, sheets) as they are read in archive order, each by its place: the
// order in which the listing first names it, which is the order they are first written in. A part is
// kept while the parts kept before it hold no more than the text budget, as past that none after them
// is ever written; so what is kept stays within twice the budget. `Part` tells the characters writing
// it passes at least, through chars().
template <typename Part>
class ListedParts {
public:
    // Whether a part at `place` could still be written.
    bool mayBeWritten(qsizetype place) const { return place < m_firstUnwritten; }

    void keep(qsizetype place, Part part) {
        if (!mayBeWritten(place)) {
            return;
        }
        m_keptChars += part.chars();
        m_parts.insert_or_assign(place, std::move(part));
        if (m_keptChars <= Limits::kMaxTextChars) {
            return;
        }
        qsizetype before = 0;
        for (auto kept = m_parts.begin(); kept != m_parts.end(); ++kept) {
            if (before > Limits::kMaxTextChars) {
                m_firstUnwritten = kept->first;
                m_parts.erase(kept, m_parts.end());
                break;
            }
            before += kept->second.chars();
        }
        m_keptChars = before;
    }

    // The part at `place`; one that was not kept is never asked for, as the text has passed the budget
    // before its first listing.
    const Part& at(qsizetype place) const { return m_parts.at(place); }

private:
    std::map<qsizetype, Part> m_parts;
    qsizetype m_keptChars = 0;
    qsizetype m_firstUnwritten = std::numeric_limits<qsizetype>::max();
};

// The distinct parts a listing names, each by its place: the order in which it first names them.
struct ListedPartNames {
    QHash<QString, qsizetype> placeOf;
    QStringList byPlace;

    qsizetype placeOfPart(const QString& part) {
        if (const auto known = placeOf.constFind(part); known != placeOf.constEnd()) {
            return *known;
        }
        placeOf.insert(part, byPlace.size());
        byPlace.append(part);
        return byPlace.size() - 1;
    }
};

// A cell's text as a table cell: one line, its pipes escaped.
QString sheetCellText(QString text) {
    if (!text.contains(u'|') && !text.contains(u'\n') && !text.contains(u'\r')) {
        return text;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    text.replace(QStringLiteral("|"), QStringLiteral("\\|"));
    return text;
}

// The text of the string item (si, is) the reader stands on; phonetic runs are skipped.
QString readSpreadsheetString(GuardedXmlReader& reader, qsizetype limit = kMaxKeptChars) {
    QString text;
    const int itemDepth = reader.depth();
    while (reader.readNextChildElement(itemDepth)) {
        if (reader.name() == u"t") {
            appendWithinBudget(text, reader.readElementText(), limit);
        } else if (reader.name() == u"rPh") {
            reader.skipCurrentElement();
        }
    }
    return text;
}

// The workbook's shared strings, read in two passes that keep no more than the table shows: the first
// only as far as the cells read need, learning which strings are empty; the second for the texts of
// the strings the shown cells use.
class SharedStrings {
public:
    explicit SharedStrings(const OfficePackage& package) : m_package(package) {
        if (package.contains(partName())) {
            m_scan = package.open(partName());
        }
    }

    // Whether string `index` is empty or missing.
    bool isEmpty(qsizetype index) {
        while (index >= qsizetype(m_empty.size()) && m_scan && !m_scan->atEnd()) {
            if (m_scan->readNext() == QXmlStreamReader::StartElement && m_scan->name() == u"si") {
                m_empty.push_back(readSpreadsheetString(*m_scan).isEmpty());
            }
        }
        if (m_scan) {
            checkOfficeXml(*m_scan, partName());
        }
        return index < 0 || index >= qsizetype(m_empty.size()) || m_empty[std::size_t(index)];
    }

    // Marks string `index`, not empty, as one a shown cell uses.
    void want(qsizetype index) {
        m_wanted.resize(std::max(m_wanted.size(), std::size_t(index) + 1));
        m_wanted[std::size_t(index)] = true;
    }

    // Reads the texts of the wanted strings.
    void readWanted() {
        if (!m_scan || m_wanted.empty()) {
            return;
        }
        m_scan.reset();
        const std::unique_ptr<GuardedXmlReader> texts = m_package.open(partName());
        GuardedXmlReader& reader = *texts;
        std::size_t index = 0;
        qsizetype keptChars = 0;
        while (index < m_wanted.size() && !reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"si") {
                continue;
            }
            if (m_wanted[index]) {
                QString text = sheetCellText(
                    readSpreadsheetString(reader, std::max<qsizetype>(0, kMaxKeptChars - keptChars)));
                keptChars += text.size();
                m_texts.insert(qsizetype(index), std::move(text));
            } else {
                reader.skipCurrentElement();
            }
            ++index;
        }
        checkOfficeXml(reader, partName());
    }

    // The text of a wanted string, as a table cell.
    QString cellText(qsizetype index) const { return m_texts.value(index); }

private:
    static QString partName() { return QStringLiteral("xl/sharedstrings.xml"); }

    const OfficePackage& m_package;
    std::unique_ptr<GuardedXmlReader> m_scan;
    std::vector<bool> m_empty;
    std::vector<bool> m_wanted;
    QHash<qsizetype, QString> m_texts;
};

// The rows of one sheet that a table shows: the first kMaxTableRows rows that hold a value (as far as
// the text budget goes), each as its cells by column, and how many such rows there are.
class SheetTable {
public:
    struct Cell {
        qsizetype column = 0;
        QString text{};
        // The shared string that gives the text, or -1.
        qsizetype sharedString = -1;
        // The columns from `column` on that hold the same text (an OpenDocument repeat).
        qsizetype span = 1;
    };

    // Adds `repeat` copies of a row of non-empty cells in any order, a later cell of a column
    // replacing an earlier one; a row without cells is not kept.
    void add(QList<Cell> cells, qint64 repeat = 1) {
        if (cells.isEmpty()) {
            return;
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell& left, const Cell& right) { return left.column < right.column; });
        QList<Cell> row;
        for (Cell& cell : cells) {
            if (!row.isEmpty() && row.constLast().column == cell.column) {
                row.last() = std::move(cell);
            } else {
                row.append(std::move(cell));
            }
        }
        m_total += repeat;
        const qsizetype width = row.constLast().column + row.constLast().span;
        qsizetype rowChars = 3 * width;
        for (const Cell& cell : row) {
            rowChars += cell.text.size() * cell.span;
        }
        for (qint64 copy = 0; copy < repeat && !full(); ++copy) {
            m_width = std::max(m_width, width);
            m_estimatedChars += rowChars;
            m_shown.append(row);
        }
    }

    // Whether no more rows can be shown: a full table, or one whose text already passes the budget.
    bool full() const {
        return m_shown.size() >= Limits::kMaxTableRows || m_estimatedChars > Limits::kMaxTextChars;
    }
    // What the rows hold, which writing them passes.
    qsizetype chars() const { return m_estimatedChars; }
    // Raises the count of rows to `total` when it is higher, for rows counted without being read.
    void countAtLeast(qint64 total) { m_total = std::max(m_total, total); }

    void wantSharedStrings(SharedStrings& sharedStrings) const {
        for (const QList<Cell>& row : m_shown) {
            for (const Cell& cell : row) {
                if (cell.sharedString >= 0) {
                    sharedStrings.want(cell.sharedString);
                }
            }
        }
    }

    // The rows as a Markdown table, each padded to the widest.
    void write(PromptText& out, const SharedStrings* sharedStrings = nullptr) const {
        MarkdownTable table(out, m_total);
        for (const QList<Cell>& row : m_shown) {
            auto cell = row.cbegin();
            for (qsizetype column = 0; column < m_width; ++column) {
                if (cell != row.cend() && column >= cell->column + cell->span) {
                    ++cell;
                }
                if (cell == row.cend() || column < cell->column) {
                    table.addCell(u"");
                    continue;
                }
                table.addCell(cell->sharedString >= 0 && sharedStrings != nullptr
                                  ? sharedStrings->cellText(cell->sharedString)
                                  : cell->text);
            }
            table.endRow();
        }
        table.finish();
    }

private:
    QList<QList<Cell>> m_shown;
    qsizetype m_width = 0;
    qsizetype m_estimatedChars = 0;
    qint64 m_total = 0;
};

void writeSheetHeading(const QString& name, bool first, PromptText& out) {
    if (!first) {
        out.append(u'\n');
    }
    const QString shownName = PromptName::escaped(name);
    out.setLeftOut(QStringLiteral("the rest of sheet \"%1\" and every sheet after it").arg(shownName));
    out.append(u"## ");
    out.append(shownName);
    out.append(u"\n\n");
}

// The rows of a worksheet's XML that hold a cell value (a v or is element), counted over its bytes as
// they come, tag by tag without parsing them: past the rows a table shows, the rest of a sheet is only
// counted, and the XML reader would spend most of the time on it.
class SpreadsheetValueRows {
public:
    void count(QByteArrayView bytes) {
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            const char character = bytes[at];
            if (character == '<') {
                if (m_state == State::name) {
                    endName();
                }
                if (m_state == State::rowTag) {
                    // A row tag that does not end opens no row.
                    m_inRow = false;
                }
                m_state = State::opened;
                continue;
            }
            switch (m_state) {
                case State::between: {
                    const qsizetype next = bytes.sliced(at).indexOf('<');
                    at = next < 0 ? bytes.size() : at + next - 1;
                    break;
                }
                case State::opened:
                    m_closing = character == '/';
                    m_localName.clear();
                    m_state = State::name;
                    if (!m_closing) {
                        passInName(character);
                    }
                    break;
                case State::name:
                    passInName(character);
                    break;
                case State::rowTag:
                    passInRowTag(character);
                    break;
            }
        }
    }

    qint64 rows() const { return m_rows; }

private:
    enum class State {
        between,
        // After "<".
        opened,
        // In a tag's name; `m_localName` holds the start of what follows its last ":".
        name,
        // In a row tag after its name; `m_lastByte` is the byte before.
        rowTag
    };

    static bool endsName(char character) {
        return character == '>' || character == '/' || character == ' ' || character == '\t' ||
               character == '\n' || character == '\r';
    }

    void passInName(char character) {
        if (!endsName(character)) {
            if (character == ':') {
                m_localName.clear();
            } else if (m_localName.size() < 4) {
                m_localName += character;
            }
            m_lastByte = character;
            return;
        }
        endName();
        if (m_state == State::rowTag) {
            passInRowTag(character);
        }
    }

    void endName() {
        m_state = State::between;
        if (m_localName == "row") {
            if (m_closing && m_inRow && m_rowHasValue) {
                ++m_rows;
            }
            m_rowHasValue = false;
            m_state = State::rowTag;
        } else if (!m_closing && (m_localName == "v" || m_localName == "is")) {
            m_rowHasValue = m_rowHasValue || m_inRow;
        }
    }

    void passInRowTag(char character) {
        if (character == '>') {
            m_inRow = !m_closing && m_lastByte != '/';
            m_state = State::between;
        }
        m_lastByte = character;
    }

    State m_state = State::between;
    QByteArray m_localName;
    bool m_closing = false;
    char m_lastByte = 0;
    bool m_inRow = false;
    bool m_rowHasValue = false;
    qint64 m_rows = 0;
};

// The zero-based column of a cell reference such as "AB12"; nothing when it names no column.
std::optional<qsizetype> spreadsheetColumnOf(QStringView reference) {
    qsizetype column = 0;
    qsizetype letters = 0;
    for (const QChar character : reference) {
        const char16_t unit = character.unicode();
        if (unit < u'A' || unit > u'Z') {
            break;
        }
        column = column * 26 + (unit - u'A' + 1);
        if (column > kSpreadsheetMaxColumns) {
            throw FileParseError(QStringLiteral("Cell reference out of range: ") +
                                 reference.left(16).toString());
        }
        ++letters;
    }
    if (letters == 0) {
        return std::nullopt;
    }
    return column - 1;
}

// The cell the reader stands on, its text or shared string; nothing when it shows no text.
std::optional<SheetTable::Cell> readSpreadsheetCell(GuardedXmlReader& reader, qsizetype column,
                                                    QStringView type, SharedStrings& sharedStrings,
                                                    qsizetype limit) {
    QString value;
    QString inlineText;
    const int cellDepth = reader.depth();
    while (reader.readNextChildElement(cellDepth)) {
        if (reader.name() == u"v") {
            value = reader.readElementText(limit);
        } else if (reader.name() == u"is") {
            inlineText = readSpreadsheetString(reader, limit);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        if (!ok || sharedStrings.isEmpty(index)) {
            return std::nullopt;
        }
        return SheetTable::Cell{.column = column, .sharedString = index};
    }
    QString text = type == u"inlineStr" ? inlineText
                   : type == u"b"       ? (value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                                        : value;
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return SheetTable::Cell{.column = column, .text = sheetCellText(std::move(text))};
}

SheetTable readWorksheet(ArchiveReader& part, const QString& partName, SharedStrings& sharedStrings,
                         ParseGuard& guard) {
    SheetTable rows;
    GuardedXmlReader reader(part, guard);
    SpreadsheetValueRows valueRows;
    reader.observeBytes([&valueRows](QByteArrayView bytes) { valueRows.count(bytes); });
    QList<SheetTable::Cell> cells;
    qsizetype rowWidth = 0;
    // A row's cells are kept only as far as the text budget goes.
    qsizetype rowChars = 0;
    bool inRow = false;
    while (!reader.atEnd() && !rows.full()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == u"row") {
                inRow = true;
                cells.clear();
                rowWidth = 0;
                rowChars = 0;
            } else if (reader.name() == u"c" && inRow) {
                const QXmlStreamAttributes attributes = reader.stream().attributes();
                const qsizetype column =
                    spreadsheetColumnOf(attributes.value(QLatin1StringView("r"))).value_or(rowWidth);
                std::optional<SheetTable::Cell> cell = readSpreadsheetCell(
                    reader, column, attributes.value(QLatin1StringView("t")), sharedStrings,
                    std::max<qsizetype>(0, kMaxKeptChars - rows.chars() - rowChars));
                if (cell) {
                    rowChars += cell->text.size();
                    rowWidth = std::max(rowWidth, column + 1);
                    cells.append(std::move(*cell));
                }
                // The rest of a row whose text passes the budget could not be shown: the table ends here.
                if (rows.chars() + rowChars >= kMaxKeptChars) {
                    rows.add(cells);
                    break;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"row") {
            rows.add(cells);
            inRow = false;
        }
    }
    if (rows.full()) {
        reader.readRestUnparsed();
        rows.countAtLeast(valueRows.rows());
    }
    checkOfficeXml(reader, partName);
    return rows;
}

bool isWorksheet(const QString& partName) {
    return partName.startsWith(u"xl/worksheets/") && partName.endsWith(u".xml");
}

bool isSlide(const QString& partName) {
    return partName.startsWith(u"ppt/slides/") && partName.endsWith(u".xml");
}

void writeDocx(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const QString mainPart = QStringLiteral("word/document.xml");
    const OfficePackage package(bytes, guard);
    bool first = true;
    forEachOoxmlParagraph(*package.open(mainPart), mainPart, [&](GuardedXmlReader& reader) {
        if (!first) {
            out.append(u'\n');
        }
        first = false;
        readOoxmlParagraph(reader, [&](QStringView text) { out.append(text); });
    });
}

void writeXlsx(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    const OfficePackage package(bytes, guard);
    const std::unique_ptr<GuardedXmlReader> workbook = package.open(workbookPart);

    // Each worksheet is read once, however often the workbook lists it, in one walk over the archive
    // after the listing; the listing stops where its headings and ids alone would pass the budget.
    QList<std::pair<QString, QString>> listedIds;
    QSet<QString> ids;
    qsizetype headingChars = 0;
    GuardedXmlReader& reader = *workbook;
    while (!reader.atEnd() && headingChars <= Limits::kMaxTextChars) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"sheet") {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.stream().attributes();
        QString name = attributes.value(QLatin1StringView("name")).toString();
        QString id = relationshipIdOf(attributes);
        headingChars += name.size() + 5 + id.size();
        ids.insert(id);
        listedIds.append({std::move(name), std::move(id)});
    }
    checkOfficeXml(reader, workbookPart);
    const QHash<QString, QString> targets =
        readRelationships(package, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"), ids);
    ListedPartNames sheetParts;
    QList<std::pair<QString, qsizetype>> listings;
    for (const auto& [name, id] : std::as_const(listedIds)) {
        const QString partName = targets.value(id);
        if (isWorksheet(partName)) {
            listings.append({name, sheetParts.placeOfPart(partName)});
        }
    }
    SharedStrings sharedStrings(package);
    ListedParts<SheetTable> tables;
    package.readEach(sheetParts.placeOf, [&](qsizetype place, ArchiveReader& part) {
        if (tables.mayBeWritten(place)) {
            SheetTable table = readWorksheet(part, sheetParts.byPlace[place], sharedStrings, guard);
            table.wantSharedStrings(sharedStrings);
            tables.keep(place, std::move(table));
        }
    });
    sharedStrings.readWanted();
    for (qsizetype index = 0; index < listings.size(); ++index) {
        writeSheetHeading(listings[index].first, index == 0, out);
        tables.at(listings[index].second).write(out, &sharedStrings);
    }
}

void writePptx(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const QString presentationPart = QStringLiteral("ppt/presentation.xml");
    const OfficePackage package(bytes, guard);
    const std::unique_ptr<GuardedXmlReader> presentation = package.open(presentationPart);

    // Each slide part is read once, however often the presentation lists it, in one walk over the
    // archive after the listing; the listing stops where its slide headings and ids alone would pass the
    // budget.
    constexpr qsizetype kSlideHeadingChars = 16;
    QStringList listedIds;
    QSet<QString> ids;
    qsizetype listingChars = 0;
    GuardedXmlReader& reader = *presentation;
    while (!reader.atEnd() && listingChars <= Limits::kMaxTextChars) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"sldId") {
            continue;
        }
        QString id = relationshipIdOf(reader.stream().attributes());
        listingChars += kSlideHeadingChars + id.size();
        ids.insert(id);
        listedIds.append(std::move(id));
    }
    checkOfficeXml(reader, presentationPart);
    const QHash<QString, QString> targets = readRelationships(
        package, QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/"), ids);
    ListedPartNames slideParts;
    QList<qsizetype> listing;
    for (const QString& id : std::as_const(listedIds)) {
        const QString partName = targets.value(id);
        if (isSlide(partName)) {
            listing.append(slideParts.placeOfPart(partName));
        }
    }
    ListedParts<SlideLines> slides;
    package.readEach(slideParts.placeOf, [&](qsizetype place, ArchiveReader& part) {
        if (!slides.mayBeWritten(place)) {
            return;
        }
        SlideLines lines;
        GuardedXmlReader slide(part, guard);
        forEachOoxmlParagraph(slide, slideParts.byPlace[place], [&](GuardedXmlReader& paragraph) {
            QString line;
            readOoxmlParagraph(paragraph, [&](QStringView text) { appendWithinBudget(line, text); });
            lines.add(std::move(line));
        });
        slides.keep(place, std::move(lines));
    });
    for (qsizetype index = 0; index < listing.size(); ++index) {
        if (index > 0) {
            out.append(u'\n');
        }
        slides.at(listing[index]).write(index + 1, out);
    }
}

// What OpenDocument repeat attributes spell out in one file: spaces, cells and copies of rows.
class OdfRepeatBudget {
public:
    void consume(qint64 items) {
        m_items += items;
        if (m_items > Limits::kMaxOdfExpandedCells) {
            throw FileParseError(
                QStringLiteral("Repeated cells or spaces exceed %1").arg(Limits::kMaxOdfExpandedCells));
        }
    }

private:
    qint64 m_items = 0;
};

qint64 odfRepeatOf(const QXmlStreamAttributes& attributes, const char* name) {
    bool ok = false;
    const qint64 count = prefixedAttributeOf(attributes, QLatin1StringView(name)).toLongLong(&ok);
    // Past the cap any count fails alike; clamping keeps the products below from overflowing.
    return ok && count > 0 ? std::min(count, Limits::kMaxOdfExpandedCells + 1) : 1;
}

// The text of the ODF paragraph or heading the reader stands on, nested spans and notes included, its
// first `limit` characters at most.
QString readOdfParagraph(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit = kMaxKeptChars) {
    QString text;
    const int paragraphDepth = reader.depth();
    while (!reader.atEnd() && reader.depth() >= paragraphDepth) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            appendWithinBudget(text, reader.stream().text(), limit);
        } else if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (name == u"s") {
                const qint64 spaces = odfRepeatOf(reader.stream().attributes(), "c");
                budget.consume(spaces);
                appendWithinBudget(text, QString(std::min<qint64>(spaces, limit - text.size()), u' '), limit);
            } else if (name == u"tab") {
                appendWithinBudget(text, u"\t", limit);
            } else if (name == u"line-break") {
                appendWithinBudget(text, u"\n", limit);
            }
        }
    }
    return text;
}

bool isOdfParagraph(QStringView name) {
    return name == u"p" || name == u"h";
}

QString odfCellText(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit) {
    QString text;
    bool first = true;
    const int cellDepth = reader.depth();
    while (reader.readNextChildElement(cellDepth)) {
        if (isOdfParagraph(reader.name())) {
            if (!first) {
                appendWithinBudget(text, u"\n", limit);
            }
            first = false;
            appendWithinBudget(text, readOdfParagraph(reader, budget, limit - text.size()), limit);
        } else {
            reader.skipCurrentElement();
        }
    }
    return sheetCellText(std::move(text));
}

// One table:table-row: its cells, a repeated one as one cell spanning its columns, their texts holding
// `limit` characters together at most.
QList<SheetTable::Cell> readOdfRow(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit) {
    QList<SheetTable::Cell> cells;
    qsizetype rowChars = 0;
    qint64 column = 0;
    const int rowDepth = reader.depth();
    while (reader.readNextChildElement(rowDepth)) {
        if (reader.name() != u"table-cell" && reader.name() != u"covered-table-cell") {
            reader.skipCurrentElement();
            continue;
        }
        const qint64 repeat = odfRepeatOf(reader.stream().attributes(), "number-columns-repeated");
        const QString text = odfCellText(reader, budget, std::max<qsizetype>(0, limit - rowChars));
        rowChars += text.size();
        if (text.isEmpty()) {
            column = std::min(column + repeat, Limits::kMaxOdfExpandedCells + 1);
            continue;
        }
        const qint64 previousEnd = cells.isEmpty() ? 0 : cells.constLast().column + cells.constLast().span;
        budget.consume(column - previousEnd + repeat);
        cells.append({.column = qsizetype(column), .text = text, .span = qsizetype(repeat)});
        column += repeat;
    }
    return cells;
}

void writeOdf(const QByteArray& bytes, OfficeText::Kind kind, PromptText& out, ParseGuard& guard) {
    const QString contentPart = QStringLiteral("content.xml");
    const OfficePackage package(bytes, guard);
    const std::unique_ptr<GuardedXmlReader> content = package.open(contentPart);
    GuardedXmlReader& reader = *content;
    OdfRepeatBudget budget;
    // A sheet or page is written when it ends, so only one is held at a time.
    std::optional<std::pair<QString, SheetTable>> sheet;
    qsizetype sheets = 0;
    std::optional<SlideLines> page;
    qsizetype pages = 0;
    qsizetype paragraphs = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == u"page" && page) {
            if (pages > 0) {
                out.append(u'\n');
            }
            page->write(++pages, out);
            page.reset();
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"table" && sheet) {
            writeSheetHeading(sheet->first, sheets++ == 0, out);
            sheet->second.write(out);
            sheet.reset();
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (kind == OfficeText::Kind::ods && name == u"table") {
            sheet.emplace(
                prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("name")).toString(),
                SheetTable());
        } else if (kind == OfficeText::Kind::ods && name == u"table-row" && sheet) {
            const qint64 repeat = odfRepeatOf(reader.stream().attributes(), "number-rows-repeated");
            const QList<SheetTable::Cell> cells =
                readOdfRow(reader, budget, std::max<qsizetype>(0, kMaxKeptChars - sheet->second.chars()));
            if (!cells.isEmpty()) {
                budget.consume((repeat - 1) * (cells.constLast().column + cells.constLast().span));
            }
            sheet->second.add(cells, repeat);
        } else if (kind == OfficeText::Kind::odp && name == u"page") {
            page.emplace();
        } else if (name == u"notes" || name == u"tracked-changes") {
            reader.skipCurrentElement();
        } else if (isOdfParagraph(name) && kind != OfficeText::Kind::ods) {
            QString text = readOdfParagraph(reader, budget);
            if (page) {
                page->add(std::move(text));
            } else if (kind == OfficeText::Kind::odt) {
                if (paragraphs++ > 0) {
                    out.append(u'\n');
                }
                out.append(text);
            }
        }
    }
    checkOfficeXml(reader, contentPart);
}

}  // namespace

std::optional<OfficeText::Kind> OfficeText::kindForExtension(QStringView extension) {
    static const QHash<QString, Kind> kinds{
        {QStringLiteral(".docx"), Kind::docx}, {QStringLiteral(".xlsx"), Kind::xlsx},
        {QStringLiteral(".pptx"), Kind::pptx}, {QStringLiteral(".odt"), Kind::odt},
        {QStringLiteral(".ods"), Kind::ods},   {QStringLiteral(".odp"), Kind::odp},
    };
    const auto found = kinds.constFind(extension.toString());
    if (found == kinds.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void OfficeText::write(const QByteArray& bytes, Kind kind, PromptText& out, ParseGuard& guard) {
    switch (kind) {
        case Kind::docx:
            writeDocx(bytes, out, guard);
            return;
        case Kind::xlsx:
            writeXlsx(bytes, out, guard);
            return;
        case Kind::pptx:
            writePptx(bytes, out, guard);
            return;
        case Kind::odt:
        case Kind::ods:
        case Kind::odp:
            break;
    }
    writeOdf(bytes, kind, out, guard);
}
