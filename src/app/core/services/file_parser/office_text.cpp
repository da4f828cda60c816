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
#include "core/services/file_parser/sheet_number_format.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <variant>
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

struct Relationship {
    QString id;
    // The last segment of the relationship's type, such as "header".
    QString kind;
    // The lower-cased name of the target part.
    QString target;
};

// The relationships of `relsName` that `wanted` picks by id and kind, in the part's order, whose targets
// are parts the package holds: a relationship part is read as a stream and keeps no more than its
// document lists; one of more than kMaxPackageRelationships or kMaxPackageRelationshipBytes fails.
QList<Relationship> readRelationships(GuardedXmlReader& reader, const OfficePackage& package,
                                      const QString& relsName, const QString& baseFolder,
                                      const std::function<bool(QStringView id, QStringView kind)>& wanted) {
    QList<Relationship> found;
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
        const QStringView type = attributes.value(QLatin1StringView("Type"));
        if (!wanted(id, type.sliced(type.lastIndexOf(u'/') + 1))) {
            continue;
        }
        QString target =
            resolvePartTarget(baseFolder, attributes.value(QLatin1StringView("Target")).toString());
        if (package.contains(target)) {
            found.append({.id = id.toString(),
                          .kind = type.sliced(type.lastIndexOf(u'/') + 1).toString(),
                          .target = std::move(target)});
        }
    }
    checkOfficeXml(reader, relsName);
    return found;
}

QList<Relationship> readRelationships(const OfficePackage& package, const QString& relsName,
                                      const QString& baseFolder,
                                      const std::function<bool(QStringView id, QStringView kind)>& wanted) {
    if (!package.contains(relsName)) {
        return {};
    }
    return readRelationships(*package.open(relsName), package, relsName, baseFolder, wanted);
}

// The relationship part of a part: "ppt/slides/_rels/slide1.xml.rels" of "ppt/slides/slide1.xml".
QString relationshipsPartOf(const QString& partName) {
    const qsizetype folderEnd = partName.lastIndexOf(u'/') + 1;
    return partName.left(folderEnd) + QStringLiteral("_rels/") + partName.mid(folderEnd) +
           QStringLiteral(".rels");
}

// Relationship id → target part, for the ids of `wanted`.
QHash<QString, QString> relationshipTargets(const OfficePackage& package, const QString& relsName,
                                            const QString& baseFolder, const QSet<QString>& wanted) {
    QHash<QString, QString> targets;
    if (wanted.isEmpty()) {
        return targets;
    }
    // Most relationships are not listed: looked up without a copy of their id.
    const QList<Relationship> found =
        readRelationships(package, relsName, baseFolder, [&wanted](QStringView id, QStringView) {
            return wanted.contains(QString::fromRawData(id.data(), id.size()));
        });
    for (const Relationship& relationship : found) {
        targets.insert(relationship.id, relationship.target);
    }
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

// The text with the escapes of characters that XML cannot hold ("_x000D_" for a carriage return,
// "_x005F_" for the underscore itself) replaced by the characters.
QString decodedOoxmlEscapes(QString text) {
    qsizetype at = text.indexOf(u"_x");
    if (at < 0) {
        return text;
    }
    QString decoded;
    qsizetype copied = 0;
    for (; at >= 0 && at + 7 <= text.size(); at = text.indexOf(u"_x", at + 1)) {
        bool ok = false;
        const ushort code = QStringView(text).sliced(at + 2, 4).toUShort(&ok, 16);
        if (!ok || text[at + 6] != u'_') {
            continue;
        }
        decoded += QStringView(text).sliced(copied, at - copied);
        decoded += QChar(code);
        copied = at + 7;
        at += 6;
    }
    decoded += QStringView(text).sliced(copied);
    return decoded;
}

// The text of the string item (si, is) the reader stands on; phonetic runs are skipped.
QString readSpreadsheetString(GuardedXmlReader& reader, qsizetype limit = kMaxKeptChars) {
    QString text;
    const int itemDepth = reader.depth();
    while (reader.readNextChildElement(itemDepth)) {
        if (reader.name() == u"t") {
            appendWithinBudget(text, decodedOoxmlEscapes(reader.readElementText()), limit);
        } else if (reader.name() == u"rPh") {
            reader.skipCurrentElement();
        }
    }
    return text;
}

// The number formats of a workbook's cell styles (styles.xml) and the epoch of its dates.
class SheetStyles {
public:
    SheetStyles(const OfficePackage& package, const QString& stylesPart, bool date1904)
        : m_date1904(date1904) {
        if (!stylesPart.isEmpty()) {
            read(*package.open(stylesPart), stylesPart);
        }
    }

    // A number as the cell style `style` shows it.
    QString shown(double value, qsizetype style) const {
        if (style < 0 || style >= m_formatOfStyle.size() || m_formatOfStyle[style] < 0) {
            return SheetNumberFormat::general(value);
        }
        return m_formats[m_formatOfStyle[style]].format(value, m_date1904).trimmed();
    }

private:
    // Styles and formats kept of a workbook: far more than a sheet's program lets it define.
    static constexpr qsizetype kMaxStyles = 65'536;

    void read(GuardedXmlReader& reader, const QString& partName) {
        QHash<int, QString> customCodes;
        QHash<QString, qsizetype> formatOfCode;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            if (reader.name() == u"numFmt" && customCodes.size() < kMaxStyles) {
                customCodes.insert(attributes.value(QLatin1StringView("numFmtId")).toInt(),
                                   attributes.value(QLatin1StringView("formatCode")).toString());
            } else if (reader.name() == u"cellXfs") {
                const int depth = reader.depth();
                while (reader.readNextChildElement(depth)) {
                    if (reader.name() != u"xf" || m_formatOfStyle.size() >= kMaxStyles) {
                        reader.skipCurrentElement();
                        continue;
                    }
                    const int id = reader.stream().attributes().value(QLatin1StringView("numFmtId")).toInt();
                    const QString code = customCodes.value(id, SheetNumberFormat::builtInCode(id));
                    if (code.compare(u"General", Qt::CaseInsensitive) == 0) {
                        m_formatOfStyle.append(-1);
                    } else {
                        auto known = formatOfCode.constFind(code);
                        if (known == formatOfCode.constEnd()) {
                            known = formatOfCode.insert(code, m_formats.size());
                            m_formats.append(SheetNumberFormat(code));
                        }
                        m_formatOfStyle.append(*known);
                    }
                    reader.skipCurrentElement();
                }
            }
        }
        checkOfficeXml(reader, partName);
    }

    bool m_date1904 = false;
    QList<SheetNumberFormat> m_formats;
    // Cell style → its format in m_formats, or -1 for General.
    QList<qsizetype> m_formatOfStyle;
};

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

// The rows of one sheet that a table shows: the rows that hold a value, as far as the text budget goes,
// each as its cells by column, and how many such rows there are.
// A sheet as its heading shows it, and how many sheets follow it (-1: not known yet).
struct SheetHeading {
    QString name;
    bool hidden = false;
    qsizetype sheetsAfter = -1;
};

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
    bool full() const { return m_estimatedChars > Limits::kMaxTextChars; }
    // What the rows hold, which writing them passes.
    qsizetype chars() const { return m_estimatedChars; }
    // The rows after those added are not counted: the cut line cannot say how many there are.
    void stopCounting() { m_counted = false; }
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

    // The heading "## name" and the rows as a Markdown table, each padded to the widest; `first`: the
    // first sheet written.
    // Then the sheet's printed headers and footers and its `comments`.
    void write(PromptText& out, const SheetHeading& heading, bool first,
               const SharedStrings* sharedStrings = nullptr, const QStringList& comments = {}) const {
        if (!first) {
            out.append(u'\n');
        }
        const QString shownName = PromptName::escaped(heading.name);
        qint64 written = 0;
        try {
            out.append(u"## ");
            out.append(shownName);
            out.append(heading.hidden ? u" (hidden)\n\n" : u"\n\n");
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
                ++written;
            }
            table.finish();
            writeNotes(out, comments);
        } catch (const PromptText::Cut&) {
            out.setLeftOut(leftOut(shownName,
                                   m_counted ? std::optional<qint64>(m_total - written) : std::nullopt,
                                   heading.sheetsAfter));
            throw;
        }
    }

    // A printed header or footer line, such as "Header: Sales 2024".
    void addPageText(QString line) {
        // A sheet has three headers and three footers at most: odd, even and first pages.
        constexpr qsizetype kMaxPageTexts = 6;
        if (m_pageTexts.size() < kMaxPageTexts && !m_pageTexts.contains(line)) {
            m_estimatedChars += line.size();
            m_pageTexts.append(std::move(line));
        }
    }

private:
    void writeNotes(PromptText& out, const QStringList& comments) const {
        if (m_pageTexts.isEmpty() && comments.isEmpty()) {
            return;
        }
        out.append(u'\n');
        for (const QString& line : m_pageTexts) {
            out.append(line);
            out.append(u'\n');
        }
        if (!comments.isEmpty()) {
            out.append(u"Comments:\n");
            for (const QString& comment : comments) {
                out.append(comment);
                out.append(u'\n');
            }
        }
    }

    // What the cut line names as left out of a sheet cut after its first rows. The name is cut short,
    // so the line always fits the reply.
    static QString leftOut(const QString& shownName, std::optional<qint64> rows, qsizetype sheetsAfter) {
        constexpr qsizetype kLongestShownName = 100;
        const QString name = shownName.size() > kLongestShownName
                                 ? shownName.left(kLongestShownName) + QStringLiteral("…")
                                 : shownName;
        const QString left = !rows ? QStringLiteral("the rest of sheet \"%1\"").arg(name)
                                   : QStringLiteral("the rest of sheet \"%1\" (%2)")
                                         .arg(name, *rows == 1 ? QStringLiteral("1 row")
                                                               : QStringLiteral("%1 rows").arg(*rows));
        return sheetsAfter < 0    ? left + QStringLiteral(" and every sheet after it")
               : sheetsAfter == 0 ? left
               : sheetsAfter == 1 ? left + QStringLiteral(" and the sheet after it")
                                  : left + QStringLiteral(" and the %1 sheets after it").arg(sheetsAfter);
    }

    QList<QList<Cell>> m_shown;
    qsizetype m_width = 0;
    qsizetype m_estimatedChars = 0;
    qint64 m_total = 0;
    bool m_counted = true;
    QStringList m_pageTexts;
};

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

// The cell the reader stands on, its text (a number as its style `style` shows it) or shared string;
// nothing when it shows no text.
std::optional<SheetTable::Cell> readSpreadsheetCell(GuardedXmlReader& reader, qsizetype column,
                                                    QStringView type, qsizetype style,
                                                    SharedStrings& sharedStrings, const SheetStyles& styles,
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
    bool isNumber = false;
    const double number = type.isEmpty() || type == u"n" ? value.toDouble(&isNumber) : 0;
    QString text = type == u"inlineStr" ? inlineText
                   : type == u"b"       ? (value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                   : type == u"str"     ? decodedOoxmlEscapes(std::move(value))
                   : isNumber           ? styles.shown(number, style)
                                        : value;
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return SheetTable::Cell{.column = column, .text = sheetCellText(std::move(text))};
}

// A printed header or footer of a sheet as it shows on paper: its left, centre and right parts without
// the codes of fields (page numbers, dates, file names) and fonts.
QString sheetPageText(QStringView code) {
    QStringList parts;
    QString part;
    const auto endPart = [&parts, &part] {
        if (!isBlank(part)) {
            parts.append(part.simplified());
        }
        part.clear();
    };
    for (qsizetype at = 0; at < code.size(); ++at) {
        if (code[at] != u'&' || at + 1 == code.size()) {
            part += code[at];
            continue;
        }
        const QChar next = code[++at];
        if (next == u'&') {
            part += u'&';
        } else if (next == u'L' || next == u'C' || next == u'R') {
            endPart();
        } else if (next == u'"') {
            const qsizetype end = code.indexOf(u'"', at + 1);
            at = end < 0 ? code.size() : end;
        } else if (next.isDigit()) {
            while (at + 1 < code.size() && code[at + 1].isDigit()) {
                ++at;
            }
        } else if (next == u'K') {
            at = std::min(at + 6, code.size());
        }
    }
    endPart();
    return parts.join(QStringLiteral("  "));
}

// The comments of a sheet's comment part, each as "A1: Author: text".
QStringList readSheetComments(GuardedXmlReader& reader, const QString& partName) {
    constexpr qsizetype kMaxAuthors = 10'000;
    QStringList authors;
    QStringList comments;
    qsizetype chars = 0;
    while (!reader.atEnd() && chars <= Limits::kMaxTextChars) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"author") {
            const QString author = reader.readElementText(256);
            if (authors.size() < kMaxAuthors) {
                authors.append(author);
            }
        } else if (reader.name() == u"comment") {
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            const QString reference = attributes.value(QLatin1StringView("ref")).left(16).toString();
            const QString author = authors.value(attributes.value(QLatin1StringView("authorId")).toInt());
            QString text;
            const int depth = reader.depth();
            while (reader.readNextChildElement(depth)) {
                if (reader.name() == u"text") {
                    text = readSpreadsheetString(reader).simplified();
                }
            }
            QString line = reference + QStringLiteral(": ") +
                           (author.isEmpty() ? QString() : author + QStringLiteral(": ")) + text;
            chars += line.size();
            comments.append(std::move(line));
        }
    }
    checkOfficeXml(reader, partName);
    return comments;
}

SheetTable readWorksheet(ArchiveReader& part, const QString& partName, SharedStrings& sharedStrings,
                         const SheetStyles& styles, ParseGuard& guard) {
    SheetTable rows;
    GuardedXmlReader reader(part, guard);
    SpreadsheetValueRows valueRows;
    reader.observeBytes([&valueRows](QByteArrayView bytes) { valueRows.count(bytes); });
    QList<SheetTable::Cell> cells;
    // The column of a cell that names none: the one after the cell before it.
    qsizetype nextColumn = 0;
    // A row's cells are kept only as far as the text budget goes.
    qsizetype rowChars = 0;
    bool inRow = false;
    while (!reader.atEnd() && !rows.full()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == u"row") {
                inRow = true;
                cells.clear();
                nextColumn = 0;
                rowChars = 0;
            } else if (reader.name() == u"c" && inRow) {
                const QXmlStreamAttributes attributes = reader.stream().attributes();
                const qsizetype column =
                    spreadsheetColumnOf(attributes.value(QLatin1StringView("r"))).value_or(nextColumn);
                nextColumn = column + 1;
                // A row has no column past the last a sheet can have.
                if (column >= kSpreadsheetMaxColumns) {
                    reader.skipCurrentElement();
                    continue;
                }
                bool hasStyle = false;
                const qsizetype style = attributes.value(QLatin1StringView("s")).toLongLong(&hasStyle);
                std::optional<SheetTable::Cell> cell = readSpreadsheetCell(
                    reader, column, attributes.value(QLatin1StringView("t")), hasStyle ? style : 0,
                    sharedStrings, styles, std::max<qsizetype>(0, kMaxKeptChars - rows.chars() - rowChars));
                if (cell) {
                    rowChars += cell->text.size();
                    cells.append(std::move(*cell));
                }
                // The rest of a row whose text passes the budget could not be shown: the table ends here.
                if (rows.chars() + rowChars >= kMaxKeptChars) {
                    rows.add(cells);
                    break;
                }
            } else if (reader.name() != u"headerFooter" &&
                       (reader.name().endsWith(u"Header") || reader.name().endsWith(u"Footer"))) {
                const bool header = reader.name().endsWith(u"Header");
                const QString text = sheetPageText(reader.readElementText());
                if (!isBlank(text)) {
                    rows.addPageText((header ? QStringLiteral("Header: ") : QStringLiteral("Footer: ")) +
                                     text);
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

// How a list item's or a note's counter is written.
enum class CounterStyle { decimal, decimalZero, lowerLetter, upperLetter, lowerRoman, upperRoman, none };

QString romanNumeral(qint64 value) {
    if (value <= 0 || value >= 4000) {
        return QString::number(value);
    }
    static constexpr std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString text;
    for (const auto& [amount, digits] : kDigits) {
        for (; value >= amount; value -= amount) {
            text += QLatin1StringView(digits);
        }
    }
    return text;
}

// a … z, then aa … zz and so on, as lists letter their items.
QString letterNumeral(qint64 value) {
    constexpr qint64 kLongestLetters = 20;
    if (value <= 0 || (value - 1) / 26 >= kLongestLetters) {
        return QString::number(value);
    }
    return QString(qsizetype((value - 1) / 26 + 1), QChar(u'a' + char16_t((value - 1) % 26)));
}

QString counterText(qint64 value, CounterStyle style) {
    switch (style) {
        case CounterStyle::decimal:
            return QString::number(value);
        case CounterStyle::decimalZero:
            return value >= 0 && value < 10 ? QStringLiteral("0") + QString::number(value)
                                            : QString::number(value);
        case CounterStyle::lowerLetter:
            return letterNumeral(value);
        case CounterStyle::upperLetter:
            return letterNumeral(value).toUpper();
        case CounterStyle::lowerRoman:
            return romanNumeral(value);
        case CounterStyle::upperRoman:
            return romanNumeral(value).toUpper();
        case CounterStyle::none:
            break;
    }
    return {};
}

// The character a symbol font draws for `code` (a w:sym, a list bullet), where the font is one of the
// two that documents use for symbols; they place their glyphs at U+F020–U+F0FF or at the byte itself.
// Other codes are characters of their own.
QString symbolFontCharacter(QStringView font, char32_t code) {
    static const QHash<int, char16_t> symbol{
        {0x22, u'∀'}, {0x24, u'∃'}, {0x27, u'∋'}, {0x2A, u'∗'}, {0x2D, u'−'}, {0x40, u'≅'}, {0x41, u'Α'},
        {0x42, u'Β'}, {0x43, u'Χ'}, {0x44, u'Δ'}, {0x45, u'Ε'}, {0x46, u'Φ'}, {0x47, u'Γ'}, {0x48, u'Η'},
        {0x49, u'Ι'}, {0x4A, u'ϑ'}, {0x4B, u'Κ'}, {0x4C, u'Λ'}, {0x4D, u'Μ'}, {0x4E, u'Ν'}, {0x4F, u'Ο'},
        {0x50, u'Π'}, {0x51, u'Θ'}, {0x52, u'Ρ'}, {0x53, u'Σ'}, {0x54, u'Τ'}, {0x55, u'Υ'}, {0x56, u'ς'},
        {0x57, u'Ω'}, {0x58, u'Ξ'}, {0x59, u'Ψ'}, {0x5A, u'Ζ'}, {0x5C, u'∴'}, {0x5E, u'⊥'}, {0x61, u'α'},
        {0x62, u'β'}, {0x63, u'χ'}, {0x64, u'δ'}, {0x65, u'ε'}, {0x66, u'φ'}, {0x67, u'γ'}, {0x68, u'η'},
        {0x69, u'ι'}, {0x6A, u'ϕ'}, {0x6B, u'κ'}, {0x6C, u'λ'}, {0x6D, u'μ'}, {0x6E, u'ν'}, {0x6F, u'ο'},
        {0x70, u'π'}, {0x71, u'θ'}, {0x72, u'ρ'}, {0x73, u'σ'}, {0x74, u'τ'}, {0x75, u'υ'}, {0x76, u'ϖ'},
        {0x77, u'ω'}, {0x78, u'ξ'}, {0x79, u'ψ'}, {0x7A, u'ζ'}, {0x7E, u'∼'}, {0xA2, u'′'}, {0xA3, u'≤'},
        {0xA5, u'∞'}, {0xA7, u'♣'}, {0xA8, u'♦'}, {0xA9, u'♥'}, {0xAA, u'♠'}, {0xAB, u'↔'}, {0xAC, u'←'},
        {0xAD, u'↑'}, {0xAE, u'→'}, {0xAF, u'↓'}, {0xB0, u'°'}, {0xB1, u'±'}, {0xB2, u'″'}, {0xB3, u'≥'},
        {0xB4, u'×'}, {0xB5, u'∝'}, {0xB6, u'∂'}, {0xB7, u'•'}, {0xB8, u'÷'}, {0xB9, u'≠'}, {0xBA, u'≡'},
        {0xBB, u'≈'}, {0xBC, u'…'}, {0xC4, u'⊗'}, {0xC5, u'⊕'}, {0xC6, u'∅'}, {0xC7, u'∩'}, {0xC8, u'∪'},
        {0xCE, u'∈'}, {0xCF, u'∉'}, {0xD2, u'®'}, {0xD3, u'©'}, {0xD4, u'™'}, {0xD5, u'∏'}, {0xD6, u'√'},
        {0xD7, u'⋅'}, {0xD8, u'¬'}, {0xD9, u'∧'}, {0xDA, u'∨'}, {0xDB, u'⇔'}, {0xDC, u'⇐'}, {0xDD, u'⇑'},
        {0xDE, u'⇒'}, {0xDF, u'⇓'}, {0xE0, u'◊'}, {0xE5, u'∑'}, {0xF2, u'∫'}};
    static const QHash<int, char16_t> wingdings{
        {0x4A, u'☺'}, {0x4C, u'☹'}, {0x6C, u'●'}, {0x6E, u'■'}, {0x6F, u'□'}, {0x71, u'❑'},
        {0x75, u'◆'}, {0x76, u'❖'}, {0x9F, u'•'}, {0xA7, u'▪'}, {0xA8, u'◻'}, {0xD8, u'➢'},
        {0xE8, u'➔'}, {0xFB, u'✘'}, {0xFC, u'✔'}, {0xFD, u'☒'}, {0xFE, u'☑'}};
    const bool inSymbolArea = code >= 0xF020 && code <= 0xF0FF;
    const QHash<int, char16_t>* table = font.startsWith(u"Wingdings", Qt::CaseInsensitive)  ? &wingdings
                                        : font.compare(u"Symbol", Qt::CaseInsensitive) == 0 ? &symbol
                                                                                            : nullptr;
    if (table != nullptr && (inSymbolArea || code <= 0xFF)) {
        const int byte = int(code & 0xFF);
        if (const auto known = table->constFind(byte); known != table->constEnd()) {
            return QString(QChar(*known));
        }
        if (table == &symbol && byte >= 0x20 && byte < 0x7F) {
            return QString(QChar(byte));
        }
    }
    if (inSymbolArea) {
        return QString(QChar(char16_t(code - 0xF000)));
    }
    return code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&code, 1) : QString();
}

// A table's rows of cell texts, kept as far as the text budget goes, and how many rows it has.
struct TextTable {
    QList<QStringList> rows;
    qint64 totalRows = 0;
    qsizetype chars = 0;

    void addRow() {
        ++totalRows;
        if (chars <= Limits::kMaxTextChars) {
            rows.append(QStringList());
        }
    }
    // Adds a cell to the last row, and `span - 1` empty ones after it for the columns it spans.
    void addCell(QString text, qsizetype span = 1) {
        if (rows.isEmpty() || rows.size() < totalRows) {
            return;
        }
        chars += text.size() + 3 * span;
        rows.last().append(sheetCellText(std::move(text)));
        for (qsizetype column = 1; column < std::min<qsizetype>(span, kSpreadsheetMaxColumns); ++column) {
            rows.last().append(QString());
        }
    }

    // The rows as a Markdown table, each padded to the widest.
    void write(PromptText& out) const {
        qsizetype width = 0;
        for (const QStringList& row : rows) {
            width = std::max(width, row.size());
        }
        MarkdownTable table(out, totalRows);
        for (const QStringList& row : rows) {
            for (qsizetype column = 0; column < width; ++column) {
                table.addCell(column < row.size() ? QStringView(row[column]) : QStringView());
            }
            table.endRow();
        }
        table.finish();
    }

    // The cells row by row, for a table inside a cell or a text box, where no table can be drawn.
    QString flattened() const {
        QStringList lines;
        for (const QStringList& row : rows) {
            lines.append(row.join(QStringLiteral(" | ")));
        }
        return lines.join(u' ');
    }
};

// Writes the blocks of a document's text into a PromptText: paragraphs a line each, tables as Markdown
// tables set apart by an empty line.
class BlockWriter {
public:
    explicit BlockWriter(PromptText& out) : m_out(out) {}

    void paragraph(QStringView text) {
        if (!m_first) {
            m_out.append(u'\n');
        }
        m_first = false;
        m_out.append(text);
    }

    void table(const TextTable& table) {
        if (table.rows.isEmpty()) {
            return;
        }
        m_out.append(m_first ? u"" : u"\n\n");
        table.write(m_out);
        // The next paragraph's line break leaves an empty line after the table.
        m_first = false;
    }

    // Starts a section after what was written, such as "--- Footnotes ---".
    void heading(QStringView heading) {
        m_out.append(m_first ? u"" : u"\n\n");
        m_out.append(heading);
        m_first = false;
    }

private:
    PromptText& m_out;
    bool m_first = true;
};

// The text of one slide as far as the budget goes: its paragraphs that hold more than white space, its
// tables, then what belongs to it beside the slide itself (charts, diagrams, comments, notes).
class SlideLines {
public:
    void add(QString line) {
        if (isBlank(line) || m_chars > Limits::kMaxTextChars) {
            return;
        }
        m_chars += line.size();
        m_blocks.emplace_back(std::move(line));
    }

    void addTable(TextTable table) {
        if (table.rows.isEmpty() || m_chars > Limits::kMaxTextChars) {
            return;
        }
        m_chars += table.chars;
        m_blocks.emplace_back(std::move(table));
    }

    // A section of lines under `heading`, such as "Notes:"; nothing when no line holds text.
    void addSection(const QString& heading, const QStringList& lines) {
        if (std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) { return isBlank(line); })) {
            return;
        }
        add(heading);
        for (const QString& line : lines) {
            add(line);
        }
    }

    void setHidden(bool hidden) { m_hidden = hidden; }

    // "--- Slide N ---" and a line for each paragraph, tables set apart by empty lines, then the blocks of
    // the parts that belong to the slide.
    void write(qsizetype number, PromptText& out, const QList<const SlideLines*>& parts = {}) const {
        out.setLeftOut(QStringLiteral("the rest of slide %1 and every slide after it").arg(number));
        out.append(QStringLiteral("--- Slide %1%2 ---\n")
                       .arg(number)
                       .arg(m_hidden ? QStringLiteral(" (hidden)") : QString()));
        bool afterTable = false;
        writeBlocks(out, afterTable);
        for (const SlideLines* part : parts) {
            part->writeBlocks(out, afterTable);
        }
    }

private:
    // The lines and tables; `afterTable`: the text written last ends a table.
    void writeBlocks(PromptText& out, bool& afterTable) const {
        for (const auto& block : m_blocks) {
            if (const QString* line = std::get_if<QString>(&block)) {
                out.append(afterTable ? u"\n" : u"");
                out.append(*line);
                out.append(u'\n');
                afterTable = false;
            } else {
                out.append(u'\n');
                std::get<TextTable>(block).write(out);
                afterTable = true;
            }
        }
    }

public:
    // What the lines hold, which writing them passes.
    qsizetype chars() const { return m_chars; }

private:
    std::vector<std::variant<QString, TextTable>> m_blocks;
    qsizetype m_chars = 0;
    bool m_hidden = false;
};

// The attribute w:val of the element the reader stands on.
QString wordValueOf(GuardedXmlReader& reader) {
    return prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("val")).toString();
}

// A paragraph's place in a list: the numbering it uses (w:numId) and its level.
struct WordListItem {
    QString numberingId;
    int level = 0;
};

// The numbering definitions of a Word document (numbering.xml) and the lists its paragraph styles make
// (styles.xml), with the counters of the lists as the body is read.
class WordNumbering {
public:
    WordNumbering(const OfficePackage& package, const QString& numberingPart, const QString& stylesPart) {
        if (!numberingPart.isEmpty()) {
            readNumbering(*package.open(numberingPart), numberingPart);
        }
        if (!stylesPart.isEmpty()) {
            readStyles(*package.open(stylesPart), stylesPart);
        }
    }

    // The list item a paragraph of style `styleId` is, through the styles it is based on.
    std::optional<WordListItem> styleItem(const QString& styleId) const {
        QString id = styleId;
        for (int step = 0; step < kMaxStyleChain && !id.isEmpty(); ++step) {
            const auto style = m_styles.constFind(id);
            if (style == m_styles.constEnd()) {
                break;
            }
            if (style->item) {
                return style->item;
            }
            id = style->basedOn;
        }
        return std::nullopt;
    }

    // The label of the next item of the list, its counters moved on; empty when it is no list.
    QString nextLabel(const WordListItem& item) {
        const auto instance = m_instances.find(item.numberingId);
        if (instance == m_instances.end()) {
            return {};
        }
        const auto list = m_lists.find(instance->listId);
        if (list == m_lists.end()) {
            return {};
        }
        const int level = std::clamp(item.level, 0, kLevels - 1);
        if (instance->startOverride[level] && !instance->overrideUsed[level]) {
            list->counters[level] = *instance->startOverride[level];
            instance->overrideUsed[level] = true;
        } else if (list->started[level]) {
            ++list->counters[level];
        } else {
            list->counters[level] = list->levels[level].start;
        }
        list->started[level] = true;
        for (int deeper = level + 1; deeper < kLevels; ++deeper) {
            list->started[deeper] = false;
        }
        const Level& shown = list->levels[level];
        if (shown.bullet) {
            QString bullet;
            for (const char32_t code : shown.text.toUcs4()) {
                bullet += symbolFontCharacter(shown.font, code);
            }
            return bullet;
        }
        QString label;
        for (qsizetype at = 0; at < shown.text.size(); ++at) {
            const QChar character = shown.text[at];
            if (character == u'%' && at + 1 < shown.text.size() && shown.text[at + 1] >= u'1' &&
                shown.text[at + 1] <= u'9') {
                const int named = shown.text[++at].unicode() - u'1';
                const qint64 value = named <= level && list->started[named] ? list->counters[named]
                                                                            : list->levels[named].start;
                label += counterText(value, list->levels[named].style);
            } else {
                label += character;
            }
        }
        return label;
    }

private:
    static constexpr int kLevels = 9;
    static constexpr int kMaxStyleChain = 16;
    // Lists, list instances and styles kept of a document: far more than any real one defines.
    static constexpr qsizetype kMaxDefinitions = 10'000;

    struct Level {
        qint64 start = 1;
        CounterStyle style = CounterStyle::decimal;
        bool bullet = false;
        QString text;
        QString font;
    };
    struct List {
        std::array<Level, kLevels> levels{};
        std::array<qint64, kLevels> counters{};
        std::array<bool, kLevels> started{};
    };
    struct Instance {
        QString listId;
        std::array<std::optional<qint64>, kLevels> startOverride{};
        std::array<bool, kLevels> overrideUsed{};
    };
    struct Style {
        QString basedOn;
        std::optional<WordListItem> item;
    };

    static int levelOf(GuardedXmlReader& reader) {
        return std::clamp(
            prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("ilvl")).toInt(), 0,
            kLevels - 1);
    }

    static CounterStyle counterStyleOf(QStringView format) {
        static const QHash<QString, CounterStyle> styles{
            {QStringLiteral("decimalZero"), CounterStyle::decimalZero},
            {QStringLiteral("lowerLetter"), CounterStyle::lowerLetter},
            {QStringLiteral("upperLetter"), CounterStyle::upperLetter},
            {QStringLiteral("lowerRoman"), CounterStyle::lowerRoman},
            {QStringLiteral("upperRoman"), CounterStyle::upperRoman},
            {QStringLiteral("none"), CounterStyle::none}};
        return styles.value(format.toString(), CounterStyle::decimal);
    }

    static Level readLevel(GuardedXmlReader& reader) {
        Level level;
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            const QStringView name = reader.name();
            if (name == u"start") {
                level.start = wordValueOf(reader).toLongLong();
            } else if (name == u"numFmt") {
                const QString format = wordValueOf(reader);
                level.bullet = format == u"bullet";
                level.style = counterStyleOf(format);
            } else if (name == u"lvlText") {
                level.text = wordValueOf(reader);
            } else if (name == u"rFonts") {
                level.font =
                    prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("ascii")).toString();
            }
        }
        return level;
    }

    void readNumbering(GuardedXmlReader& reader, const QString& partName) {
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            const int depth = reader.depth();
            if (reader.name() == u"abstractNum" && m_lists.size() < kMaxDefinitions) {
                List& list = m_lists[prefixedAttributeOf(reader.stream().attributes(),
                                                         QLatin1StringView("abstractNumId"))
                                         .toString()];
                while (reader.readNextChildElement(depth)) {
                    if (reader.name() == u"lvl") {
                        const int level = levelOf(reader);
                        list.levels[level] = readLevel(reader);
                    }
                }
            } else if (reader.name() == u"num" && m_instances.size() < kMaxDefinitions) {
                Instance& instance =
                    m_instances[prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("numId"))
                                    .toString()];
                int overridden = 0;
                while (reader.readNextChildElement(depth)) {
                    if (reader.name() == u"abstractNumId") {
                        instance.listId = wordValueOf(reader);
                    } else if (reader.name() == u"lvlOverride") {
                        overridden = levelOf(reader);
                    } else if (reader.name() == u"startOverride") {
                        instance.startOverride[overridden] = wordValueOf(reader).toLongLong();
                    }
                }
            }
        }
        checkOfficeXml(reader, partName);
    }

    void readStyles(GuardedXmlReader& reader, const QString& partName) {
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"style" ||
                m_styles.size() >= kMaxDefinitions) {
                continue;
            }
            Style& style =
                m_styles[prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("styleId"))
                             .toString()];
            const int depth = reader.depth();
            while (reader.readNextChildElement(depth)) {
                if (reader.name() == u"basedOn") {
                    style.basedOn = wordValueOf(reader);
                } else if (reader.name() == u"numId") {
                    style.item = WordListItem{.numberingId = wordValueOf(reader),
                                              .level = style.item ? style.item->level : 0};
                } else if (reader.name() == u"ilvl") {
                    style.item =
                        WordListItem{.numberingId = style.item ? style.item->numberingId : QString(),
                                     .level = std::clamp(wordValueOf(reader).toInt(), 0, kLevels - 1)};
                } else if (reader.name() == u"rPr") {
                    reader.skipCurrentElement();
                }
            }
        }
        checkOfficeXml(reader, partName);
    }

    QHash<QString, List> m_lists;
    QHash<QString, Instance> m_instances;
    QHash<QString, Style> m_styles;
};

// The footnotes, endnotes and comments a document refers to, numbered in the order of their first
// reference as the document shows them; their texts are read after the body.
class WordNotes {
public:
    enum class Kind { footnote, endnote, comment };

    // The mark that stands in the text for the note `id` of `kind`, such as "[^2]".
    QString mark(Kind kind, const QString& id) {
        QHash<QString, qint64>& numbers = m_numbers[int(kind)];
        auto number = numbers.constFind(id);
        if (number == numbers.constEnd()) {
            number = numbers.insert(id, numbers.size() + 1);
        }
        return QStringLiteral("[^") + label(kind, *number) + u']';
    }

    bool any(Kind kind) const { return !m_numbers[int(kind)].isEmpty(); }
    std::optional<qint64> numberOf(Kind kind, const QString& id) const {
        const auto number = m_numbers[int(kind)].constFind(id);
        return number == m_numbers[int(kind)].constEnd() ? std::nullopt : std::optional<qint64>(*number);
    }

    static QString label(Kind kind, qint64 number) {
        switch (kind) {
            case Kind::footnote:
                return QString::number(number);
            case Kind::endnote:
                return romanNumeral(number);
            case Kind::comment:
                return QStringLiteral("c") + QString::number(number);
        }
        return {};
    }

private:
    std::array<QHash<QString, qint64>, 3> m_numbers;
};

// One paragraph of a Word document: its text (a list label first), and the paragraphs of the text boxes
// anchored in it, which a reader sees apart from it.
struct WordParagraph {
    QString text;
    QStringList boxes;
};

// Reads the blocks (paragraphs, tables, content controls) of Word parts: the body, headers and footers,
// notes and comments.
class WordBlocks {
public:
    WordBlocks(WordNumbering& numbering, WordNotes& notes) : m_numbering(numbering), m_notes(notes) {}

    struct Sink {
        std::function<void(WordParagraph)> paragraph;
        std::function<void(TextTable)> table;
    };

    // Reads the blocks inside the element that `depth()` gave `containerDepth` (0: the whole part).
    void read(GuardedXmlReader& reader, int containerDepth, const Sink& sink) {
        while (reader.readNextChildElement(containerDepth)) {
            const QStringView name = reader.name();
            if (name == u"p") {
                if (std::optional<WordParagraph> paragraph = readParagraph(reader)) {
                    sink.paragraph(std::move(*paragraph));
                }
            } else if (name == u"tbl") {
                sink.table(readTable(reader));
            } else if (name == u"sectPr" || name == u"sdtPr" || name == u"Fallback" || name == u"moveFrom" ||
                       name == u"del") {
                reader.skipCurrentElement();
            }
        }
    }

    // The blocks inside that element as one line of text: a table cell's or a note's.
    QString readAsLine(GuardedXmlReader& reader, int containerDepth) {
        QString text;
        const auto add = [&text](QStringView more) {
            if (more.isEmpty()) {
                return;
            }
            if (!text.isEmpty()) {
                appendWithinBudget(text, u" ");
            }
            appendWithinBudget(text, more);
        };
        read(reader, containerDepth,
             {.paragraph =
                  [&add](const WordParagraph& paragraph) {
                      add(paragraph.text);
                      for (const QString& box : paragraph.boxes) {
                          add(box);
                      }
                  },
              .table = [&add](const TextTable& table) { add(table.flattened()); }});
        return text;
    }

private:
    // The paragraph the reader stands on; nothing for the old place of a moved paragraph, which is no
    // paragraph of the document as it reads.
    std::optional<WordParagraph> readParagraph(GuardedXmlReader& reader) {
        WordParagraph paragraph;
        QString styleId;
        std::optional<WordListItem> item;
        bool moved = false;
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            const QStringView name = reader.name();
            QString& text = paragraph.text;
            if (name == u"t") {
                appendWithinBudget(text, reader.readElementText());
            } else if (name == u"tab") {
                appendWithinBudget(text, u"\t");
            } else if (name == u"br" || name == u"cr") {
                appendWithinBudget(text, u"\n");
            } else if (name == u"noBreakHyphen") {
                appendWithinBudget(text, u"-");
            } else if (name == u"sym") {
                const QXmlStreamAttributes attributes = reader.stream().attributes();
                bool ok = false;
                const uint code = prefixedAttributeOf(attributes, QLatin1StringView("char")).toUInt(&ok, 16);
                if (ok) {
                    appendWithinBudget(
                        text, symbolFontCharacter(prefixedAttributeOf(attributes, QLatin1StringView("font")),
                                                  char32_t(code)));
                }
            } else if (name == u"footnoteReference" || name == u"endnoteReference" ||
                       name == u"commentReference") {
                const WordNotes::Kind kind = name == u"footnoteReference"  ? WordNotes::Kind::footnote
                                             : name == u"endnoteReference" ? WordNotes::Kind::endnote
                                                                           : WordNotes::Kind::comment;
                appendWithinBudget(text, m_notes.mark(kind, prefixedAttributeOf(reader.stream().attributes(),
                                                                                QLatin1StringView("id"))
                                                                .toString()));
            } else if (name == u"txbxContent") {
                read(reader, reader.depth(),
                     {.paragraph =
                          [&paragraph](WordParagraph box) {
                              paragraph.boxes.append(std::move(box.text));
                              paragraph.boxes += box.boxes;
                          },
                      .table =
                          [&paragraph](const TextTable& table) {
                              for (const QStringList& row : table.rows) {
                                  paragraph.boxes.append(row.join(QStringLiteral(" | ")));
                              }
                          }});
            } else if (name == u"pPr") {
                readParagraphProperties(reader, styleId, item);
            } else if (name == u"moveFrom") {
                moved = true;
                reader.skipCurrentElement();
            } else if (name == u"rPr" || name == u"Fallback" || name == u"del") {
                reader.skipCurrentElement();
            }
        }
        if (!item && !styleId.isEmpty()) {
            item = m_numbering.styleItem(styleId);
        }
        if (moved && isBlank(paragraph.text) && paragraph.boxes.isEmpty()) {
            return std::nullopt;
        }
        if (item && !item->numberingId.isEmpty() && item->numberingId != u"0") {
            const QString label = m_numbering.nextLabel(*item);
            if (!label.isEmpty()) {
                paragraph.text = QString(2 * item->level, u' ') + label + u' ' + paragraph.text;
            }
        }
        return paragraph;
    }

    static void readParagraphProperties(GuardedXmlReader& reader, QString& styleId,
                                        std::optional<WordListItem>& item) {
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            const QStringView name = reader.name();
            if (name == u"pStyle") {
                styleId = wordValueOf(reader);
            } else if (name == u"numId") {
                item = WordListItem{.numberingId = wordValueOf(reader), .level = item ? item->level : 0};
            } else if (name == u"ilvl") {
                item = WordListItem{.numberingId = item ? item->numberingId : QString(),
                                    .level = std::clamp(wordValueOf(reader).toInt(), 0, 8)};
            } else if (name == u"rPr" || name == u"sectPr" || name == u"pPrChange") {
                reader.skipCurrentElement();
            }
        }
    }

    TextTable readTable(GuardedXmlReader& reader) {
        TextTable table;
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            const QStringView name = reader.name();
            if (name == u"tr") {
                table.addRow();
            } else if (name == u"tc") {
                qsizetype span = 1;
                QString text;
                const int cellDepth = reader.depth();
                while (reader.readNextChildElement(cellDepth)) {
                    if (reader.name() == u"gridSpan") {
                        span = std::clamp<qsizetype>(wordValueOf(reader).toLongLong(), 1,
                                                     kSpreadsheetMaxColumns);
                    } else if (reader.name() == u"p" || reader.name() == u"tbl") {
                        // The cell's blocks from this one on, read as the cell's line.
                        text = readCellFrom(reader, cellDepth);
                        break;
                    }
                }
                table.addCell(std::move(text), span);
            } else if (name == u"tblPr" || name == u"tblGrid" || name == u"trPr" || name == u"tblPrEx") {
                reader.skipCurrentElement();
            }
        }
        return table;
    }

    // The text of the cell whose first block the reader stands on, and of the blocks after it.
    QString readCellFrom(GuardedXmlReader& reader, int cellDepth) {
        QString text;
        if (reader.name() == u"p") {
            if (const std::optional<WordParagraph> first = readParagraph(reader)) {
                text = (QStringList{first->text} + first->boxes).join(u' ');
            }
        } else {
            text = readTable(reader).flattened();
        }
        const QString rest = readAsLine(reader, cellDepth);
        if (!rest.isEmpty()) {
            appendWithinBudget(text, text.isEmpty() ? u"" : u" ");
            appendWithinBudget(text, rest);
        }
        return text;
    }

    WordNumbering& m_numbering;
    WordNotes& m_notes;
};

// The parts of a Word document beside its body that the main part's relationships name.
struct WordParts {
    QStringList headers;
    QStringList footers;
    QString footnotes;
    QString endnotes;
    QString comments;
    QString numbering;
    QString styles;
};

WordParts readWordParts(const OfficePackage& package) {
    WordParts parts;
    static const QSet<QString> kinds{QStringLiteral("header"),    QStringLiteral("footer"),
                                     QStringLiteral("footnotes"), QStringLiteral("endnotes"),
                                     QStringLiteral("comments"),  QStringLiteral("numbering"),
                                     QStringLiteral("styles")};
    const QList<Relationship> relationships =
        readRelationships(package, QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/"),
                          [](QStringView, QStringView kind) {
                              return kinds.contains(QString::fromRawData(kind.data(), kind.size()));
                          });
    // Headers and footers read of a document, each found by a walk over the package: a real one has
    // three at most for each of its sections.
    constexpr qsizetype kMaxPageParts = 100;
    QSet<QString> pageParts;
    for (const Relationship& relationship : relationships) {
        const QString& kind = relationship.kind;
        const QString& target = relationship.target;
        if (kind == u"header" || kind == u"footer") {
            if (pageParts.size() < kMaxPageParts && !pageParts.contains(target)) {
                pageParts.insert(target);
                (kind == u"header" ? parts.headers : parts.footers).append(target);
            }
        } else if (kind == u"footnotes") {
            parts.footnotes = target;
        } else if (kind == u"endnotes") {
            parts.endnotes = target;
        } else if (kind == u"comments") {
            parts.comments = target;
        } else if (kind == u"numbering") {
            parts.numbering = target;
        } else if (kind == u"styles") {
            parts.styles = target;
        }
    }
    return parts;
}

class WordDocument {
public:
    WordDocument(const OfficePackage& package, PromptText& out, ParseGuard& guard)
        : m_package(package),
          m_parts(readWordParts(package)),
          m_numbering(package, m_parts.numbering, m_parts.styles),
          m_blocks(m_numbering, m_notes),
          m_out(out),
          m_writer(out),
          m_guard(guard) {}

    // The body, then its headers, footers, notes and comments, each in a section of its own.
    void write() {
        const QString mainPart = QStringLiteral("word/document.xml");
        {
            const std::unique_ptr<GuardedXmlReader> body = m_package.open(mainPart);
            m_blocks.read(*body, 0, bodySink());
            checkOfficeXml(*body, mainPart);
        }
        writeHeadersAndFooters(m_parts.headers, QStringLiteral("--- Header ---"));
        writeHeadersAndFooters(m_parts.footers, QStringLiteral("--- Footer ---"));
        writeNotes(WordNotes::Kind::footnote, m_parts.footnotes, u"footnote",
                   QStringLiteral("--- Footnotes ---"));
        writeNotes(WordNotes::Kind::endnote, m_parts.endnotes, u"endnote",
                   QStringLiteral("--- Endnotes ---"));
        writeNotes(WordNotes::Kind::comment, m_parts.comments, u"comment",
                   QStringLiteral("--- Comments ---"));
    }

private:
    WordBlocks::Sink bodySink() {
        return {.paragraph =
                    [this](const WordParagraph& paragraph) {
                        m_writer.paragraph(paragraph.text);
                        for (const QString& box : paragraph.boxes) {
                            m_writer.paragraph(box);
                        }
                    },
                .table = [this](const TextTable& table) { m_writer.table(table); }};
    }

    // Each header or footer whose text differs from those before it, under `heading`.
    void writeHeadersAndFooters(const QStringList& parts, const QString& heading) {
        QSet<QString> written;
        for (const QString& part : parts) {
            PromptText text(m_guard);
            BlockWriter writer(text);
            try {
                const std::unique_ptr<GuardedXmlReader> reader = m_package.open(part);
                m_blocks.read(*reader, 0,
                              {.paragraph =
                                   [&writer](const WordParagraph& paragraph) {
                                       if (!isBlank(paragraph.text)) {
                                           writer.paragraph(paragraph.text);
                                       }
                                       for (const QString& box : paragraph.boxes) {
                                           if (!isBlank(box)) {
                                               writer.paragraph(box);
                                           }
                                       }
                                   },
                               .table = [&writer](const TextTable& table) { writer.table(table); }});
                checkOfficeXml(*reader, part);
            } catch (const PromptText::Cut&) {
                // A header past the budget is shown as far as it goes, where the document's text is cut.
                text.truncate(text.size());
            }
            QString shown = text.take();
            if (isBlank(shown) || written.contains(shown)) {
                continue;
            }
            if (written.isEmpty()) {
                m_writer.heading(heading);
            }
            m_writer.paragraph(shown);
            written.insert(std::move(shown));
        }
    }

    // The notes of `kind` the text refers to, in the order of their numbers, each as "[^1]: text".
    void writeNotes(WordNotes::Kind kind, const QString& part, QStringView element, const QString& heading) {
        if (part.isEmpty() || !m_notes.any(kind)) {
            return;
        }
        std::map<qint64, QString> texts;
        qsizetype keptChars = 0;
        {
            const std::unique_ptr<GuardedXmlReader> notes = m_package.open(part);
            GuardedXmlReader& reader = *notes;
            while (!reader.atEnd() && keptChars <= Limits::kMaxTextChars) {
                if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != element) {
                    continue;
                }
                const QXmlStreamAttributes attributes = reader.stream().attributes();
                const std::optional<qint64> number = m_notes.numberOf(
                    kind, prefixedAttributeOf(attributes, QLatin1StringView("id")).toString());
                if (!number || texts.contains(*number)) {
                    reader.skipCurrentElement();
                    continue;
                }
                QString text;
                const QStringView author = prefixedAttributeOf(attributes, QLatin1StringView("author"));
                if (kind == WordNotes::Kind::comment && !author.isEmpty()) {
                    text = author.toString() + QStringLiteral(": ");
                }
                text += m_blocks.readAsLine(reader, reader.depth()).trimmed();
                keptChars += text.size();
                texts.emplace(*number, std::move(text));
            }
            checkOfficeXml(reader, part);
        }
        m_writer.heading(heading);
        m_out.setLeftOut(QStringLiteral("the rest of the notes and comments"));
        for (const auto& [number, text] : texts) {
            m_writer.paragraph(QStringLiteral("[^") + WordNotes::label(kind, number) + QStringLiteral("]: ") +
                               text);
        }
    }

    const OfficePackage& m_package;
    WordParts m_parts;
    WordNumbering m_numbering;
    WordNotes m_notes;
    WordBlocks m_blocks;
    PromptText& m_out;
    BlockWriter m_writer;
    ParseGuard& m_guard;
};

void writeDocx(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const OfficePackage package(bytes, guard);
    WordDocument(package, out, guard).write();
}

void writeXlsx(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    const OfficePackage package(bytes, guard);
    const std::unique_ptr<GuardedXmlReader> workbook = package.open(workbookPart);

    // Each worksheet is read once, however often the workbook lists it, in one walk over the archive
    // after the listing; the listing stops where its headings and ids alone would pass the budget.
    QList<std::pair<SheetHeading, QString>> listedIds;
    QSet<QString> ids;
    qsizetype headingChars = 0;
    bool date1904 = false;
    GuardedXmlReader& reader = *workbook;
    while (!reader.atEnd() && headingChars <= Limits::kMaxTextChars) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.stream().attributes();
        if (reader.name() == u"workbookPr") {
            const QStringView epoch = attributes.value(QLatin1StringView("date1904"));
            date1904 = epoch == u"1" || epoch == u"true";
            continue;
        }
        if (reader.name() != u"sheet") {
            continue;
        }
        QString name = attributes.value(QLatin1StringView("name")).toString();
        const QStringView state = attributes.value(QLatin1StringView("state"));
        QString id = relationshipIdOf(attributes);
        headingChars += name.size() + 5 + id.size();
        ids.insert(id);
        listedIds.append(
            {SheetHeading{.name = std::move(name), .hidden = state == u"hidden" || state == u"veryHidden"},
             std::move(id)});
    }
    checkOfficeXml(reader, workbookPart);
    QHash<QString, QString> targets;
    QString stylesPart;
    for (Relationship& relationship : readRelationships(
             package, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"),
             [&ids](QStringView id, QStringView kind) {
                 return kind == u"styles" || ids.contains(QString::fromRawData(id.data(), id.size()));
             })) {
        if (relationship.kind == u"styles") {
            stylesPart = std::move(relationship.target);
        } else {
            targets.insert(relationship.id, std::move(relationship.target));
        }
    }
    ListedPartNames sheetParts;
    QList<std::pair<SheetHeading, qsizetype>> listings;
    for (auto& [heading, id] : listedIds) {
        const QString partName = targets.value(id);
        if (isWorksheet(partName)) {
            listings.append({std::move(heading), sheetParts.placeOfPart(partName)});
        }
    }
    const SheetStyles styles(package, stylesPart, date1904);
    SharedStrings sharedStrings(package);
    ListedParts<SheetTable> tables;
    package.readEach(sheetParts.placeOf, [&](qsizetype place, ArchiveReader& part) {
        if (tables.mayBeWritten(place)) {
            SheetTable table = readWorksheet(part, sheetParts.byPlace[place], sharedStrings, styles, guard);
            table.wantSharedStrings(sharedStrings);
            tables.keep(place, std::move(table));
        }
    });
    sharedStrings.readWanted();

    // The comments of each sheet, from the parts its relationships name, in two walks.
    QHash<QString, qsizetype> relationshipParts;
    for (qsizetype place = 0; place < sheetParts.byPlace.size(); ++place) {
        const QString rels = relationshipsPartOf(sheetParts.byPlace[place]);
        if (tables.mayBeWritten(place) && package.contains(rels)) {
            relationshipParts.insert(rels, place);
        }
    }
    QHash<qsizetype, QString> commentsPartOf;
    ListedPartNames commentParts;
    package.readEach(relationshipParts, [&](qsizetype place, ArchiveReader& part) {
        const QString& sheet = sheetParts.byPlace[place];
        GuardedXmlReader rels(part, guard);
        for (const Relationship& relationship : readRelationships(
                 rels, package, relationshipsPartOf(sheet), sheet.left(sheet.lastIndexOf(u'/') + 1),
                 [](QStringView, QStringView kind) { return kind == u"comments"; })) {
            commentsPartOf.insert(place, relationship.target);
            commentParts.placeOfPart(relationship.target);
        }
    });
    QHash<QString, QStringList> comments;
    package.readEach(commentParts.placeOf, [&](qsizetype place, ArchiveReader& part) {
        GuardedXmlReader reader(part, guard);
        comments.insert(commentParts.byPlace[place], readSheetComments(reader, commentParts.byPlace[place]));
    });

    for (qsizetype index = 0; index < listings.size(); ++index) {
        listings[index].first.sheetsAfter = listings.size() - index - 1;
        const qsizetype place = listings[index].second;
        tables.at(place).write(out, listings[index].first, index == 0, &sharedStrings,
                               comments.value(commentsPartOf.value(place)));
    }
}

// A DrawingML table (a:tbl) the reader stands on: each cell's paragraphs as one line.
TextTable readDrawingTable(GuardedXmlReader& reader) {
    TextTable table;
    const int depth = reader.depth();
    while (reader.readNextChildElement(depth)) {
        if (reader.name() == u"tr") {
            table.addRow();
        } else if (reader.name() == u"tc") {
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            const qsizetype span = std::clamp<qsizetype>(
                attributes.value(QLatin1StringView("gridSpan")).toLongLong(), 1, kSpreadsheetMaxColumns);
            QString text;
            const int cellDepth = reader.depth();
            while (reader.readNextChildElement(cellDepth)) {
                if (reader.name() == u"p") {
                    if (!text.isEmpty()) {
                        appendWithinBudget(text, u" ");
                    }
                    readOoxmlParagraph(reader, [&text](QStringView more) { appendWithinBudget(text, more); });
                } else if (reader.name() == u"tcPr") {
                    reader.skipCurrentElement();
                }
            }
            // A cell that a span before it covers holds no text of its own.
            if (attributes.value(QLatin1StringView("hMerge")) != u"1") {
                table.addCell(text.trimmed(), span);
            }
        }
    }
    return table;
}

// The text of a slide or notes page: its paragraphs as lines and its tables, under `heading` when one is
// given. A notes page's placeholders of its own layout (slide image, number, date, header and footer)
// are no notes.
SlideLines readSlidePart(GuardedXmlReader& reader, const QString& partName, const QString& heading = {}) {
    SlideLines lines;
    lines.add(heading);
    const bool isNotesPage = !heading.isEmpty();
    bool placeholderOnly = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (name == u"sld") {
            lines.setHidden(reader.stream().attributes().value(QLatin1StringView("show")) == u"0");
        } else if (name == u"sp") {
            placeholderOnly = false;
        } else if (name == u"ph") {
            static const QSet<QString> layoutOnly{QStringLiteral("sldNum"), QStringLiteral("dt"),
                                                  QStringLiteral("hdr"), QStringLiteral("ftr"),
                                                  QStringLiteral("sldImg")};
            placeholderOnly =
                isNotesPage &&
                layoutOnly.contains(reader.stream().attributes().value(QLatin1StringView("type")).toString());
        } else if (name == u"tbl") {
            lines.addTable(readDrawingTable(reader));
        } else if (name == u"p" && !placeholderOnly) {
            QString line;
            readOoxmlParagraph(reader, [&line](QStringView text) { appendWithinBudget(line, text); });
            lines.add(std::move(line));
        } else if (name == u"Fallback" || (name == u"p" && placeholderOnly)) {
            reader.skipCurrentElement();
        }
    }
    checkOfficeXml(reader, partName);
    return lines.chars() == heading.size() ? SlideLines() : lines;
}

// The text of a chart (c:chartSpace): its title and axis titles, its series' names and its categories.
QStringList readChartText(GuardedXmlReader& reader, const QString& partName) {
    // Categories shown of one chart: the rest are values a reader looks up in its sheet.
    constexpr qsizetype kMaxShownCategories = 1000;
    QStringList titles;
    QStringList series;
    QStringList categories;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (name == u"title") {
            QString title;
            const int depth = reader.depth();
            while (reader.readNextChildElement(depth)) {
                if (reader.name() == u"t" || reader.name() == u"v") {
                    appendWithinBudget(title, reader.readElementText());
                }
            }
            titles.append(title);
        } else if (name == u"tx" || name == u"cat") {
            const bool isCategory = name == u"cat";
            const int depth = reader.depth();
            while (reader.readNextChildElement(depth)) {
                if (reader.name() != u"v") {
                    continue;
                }
                QString value = reader.readElementText(Limits::kMaxTextChars / kMaxShownCategories);
                if (!isCategory) {
                    series.append(std::move(value));
                } else if (categories.size() < kMaxShownCategories) {
                    categories.append(std::move(value));
                }
            }
        }
    }
    checkOfficeXml(reader, partName);
    QStringList lines;
    for (const QString& title : std::as_const(titles)) {
        if (!isBlank(title)) {
            lines.append(QStringLiteral("Title: ") + title);
        }
    }
    if (!series.isEmpty()) {
        lines.append(QStringLiteral("Series: ") + series.join(QStringLiteral(", ")));
    }
    if (!categories.isEmpty()) {
        lines.append(QStringLiteral("Categories: ") + categories.join(QStringLiteral(", ")));
    }
    return lines;
}

// The texts of the comments of a comment part: p:text of the older form, the paragraphs of the newer.
QStringList readSlideComments(GuardedXmlReader& reader, const QString& partName) {
    QStringList comments;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"text") {
            comments.append(reader.readElementText());
        } else if (reader.name() == u"txBody") {
            QStringList paragraphs;
            const int depth = reader.depth();
            while (reader.readNextChildElement(depth)) {
                if (reader.name() == u"p") {
                    QString line;
                    readOoxmlParagraph(reader, [&line](QStringView text) { appendWithinBudget(line, text); });
                    paragraphs.append(std::move(line));
                }
            }
            comments.append(paragraphs.join(u' '));
        }
    }
    checkOfficeXml(reader, partName);
    return comments;
}

// What a slide's relationships name beside it, in the order its text shows them.
enum class SlidePartKind { chart, diagram, comments, notes };

std::optional<SlidePartKind> slidePartKindOf(QStringView relationshipKind) {
    if (relationshipKind == u"chart") {
        return SlidePartKind::chart;
    }
    if (relationshipKind == u"diagramData") {
        return SlidePartKind::diagram;
    }
    if (relationshipKind == u"comments") {
        return SlidePartKind::comments;
    }
    if (relationshipKind == u"notesSlide") {
        return SlidePartKind::notes;
    }
    return std::nullopt;
}

SlideLines readSlideExtra(SlidePartKind kind, GuardedXmlReader& reader, const QString& partName) {
    SlideLines lines;
    switch (kind) {
        case SlidePartKind::chart:
            lines.addSection(QStringLiteral("Chart:"), readChartText(reader, partName));
            break;
        case SlidePartKind::diagram: {
            QStringList paragraphs;
            forEachOoxmlParagraph(reader, partName, [&paragraphs](GuardedXmlReader& paragraph) {
                QString line;
                readOoxmlParagraph(paragraph, [&line](QStringView text) { appendWithinBudget(line, text); });
                paragraphs.append(std::move(line));
            });
            lines.addSection(QStringLiteral("Diagram:"), paragraphs);
            break;
        }
        case SlidePartKind::comments:
            lines.addSection(QStringLiteral("Comments:"), readSlideComments(reader, partName));
            break;
        case SlidePartKind::notes:
            return readSlidePart(reader, partName, QStringLiteral("Notes:"));
    }
    return lines;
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
    const QHash<QString, QString> targets = relationshipTargets(
        package, QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/"), ids);
    ListedPartNames slideParts;
    QList<qsizetype> listing;
    for (const QString& id : std::as_const(listedIds)) {
        const QString partName = targets.value(id);
        if (isSlide(partName)) {
            listing.append(slideParts.placeOfPart(partName));
        }
    }

    // The parts each slide names beside it (notes, charts, diagrams, comments), from the slides'
    // relationship parts, read in one walk.
    QHash<QString, qsizetype> relationshipParts;
    for (qsizetype place = 0; place < slideParts.byPlace.size(); ++place) {
        const QString rels = relationshipsPartOf(slideParts.byPlace[place]);
        if (package.contains(rels)) {
            relationshipParts.insert(rels, place);
        }
    }
    QList<QList<std::pair<SlidePartKind, QString>>> extrasOfSlide(slideParts.byPlace.size());
    ListedPartNames extraParts;
    QHash<QString, SlidePartKind> kindOfExtra;
    package.readEach(relationshipParts, [&](qsizetype place, ArchiveReader& part) {
        const QString& slide = slideParts.byPlace[place];
        GuardedXmlReader rels(part, guard);
        const QList<Relationship> named = readRelationships(
            rels, package, relationshipsPartOf(slide), slide.left(slide.lastIndexOf(u'/') + 1),
            [](QStringView, QStringView kind) { return slidePartKindOf(kind).has_value(); });
        for (const Relationship& relationship : named) {
            const SlidePartKind kind = *slidePartKindOf(relationship.kind);
            extrasOfSlide[place].append({kind, relationship.target});
            kindOfExtra.insert(relationship.target, kind);
            extraParts.placeOfPart(relationship.target);
        }
        std::stable_sort(extrasOfSlide[place].begin(), extrasOfSlide[place].end(),
                         [](const auto& left, const auto& right) { return left.first < right.first; });
    });

    // The slides and the parts they name, in one walk; a part is kept while all kept beside the slides
    // stay within the budget.
    const qsizetype slideCount = slideParts.byPlace.size();
    QHash<QString, qsizetype> allParts = slideParts.placeOf;
    for (auto extra = extraParts.placeOf.constBegin(); extra != extraParts.placeOf.constEnd(); ++extra) {
        if (!allParts.contains(extra.key())) {
            allParts.insert(extra.key(), slideCount + extra.value());
        }
    }
    ListedParts<SlideLines> slides;
    QHash<QString, SlideLines> extras;
    qsizetype extraChars = 0;
    package.readEach(allParts, [&](qsizetype place, ArchiveReader& part) {
        if (place < slideCount) {
            if (slides.mayBeWritten(place)) {
                GuardedXmlReader slide(part, guard);
                slides.keep(place, readSlidePart(slide, slideParts.byPlace[place]));
            }
            return;
        }
        const QString& partName = extraParts.byPlace[place - slideCount];
        if (extraChars > Limits::kMaxTextChars) {
            return;
        }
        GuardedXmlReader extra(part, guard);
        SlideLines lines = readSlideExtra(kindOfExtra.value(partName), extra, partName);
        extraChars += lines.chars();
        extras.insert(partName, std::move(lines));
    });
    for (qsizetype index = 0; index < listing.size(); ++index) {
        if (index > 0) {
            out.append(u'\n');
        }
        QList<const SlideLines*> parts;
        for (const auto& [kind, partName] : std::as_const(extrasOfSlide[listing[index]])) {
            if (const auto found = extras.constFind(partName); found != extras.constEnd()) {
                parts.append(&*found);
            }
        }
        slides.at(listing[index]).write(index + 1, out, parts);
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

bool isOdfParagraph(QStringView name) {
    return name == u"p" || name == u"h";
}

// The footnotes, endnotes and comments of an OpenDocument text, taken out of the sentences they sit
// in: a mark stays in the text, the note goes to a section after the body.
class OdfNotes {
public:
    QString addNote(bool endnote, const QString& citation, const QString& body) {
        const QString mark = QStringLiteral("[^") + citation.trimmed() + u']';
        keep(endnote ? m_endnotes : m_footnotes, mark + QStringLiteral(": ") + body);
        return mark;
    }

    QString addComment(const QString& author, const QString& body) {
        const QString mark = QStringLiteral("[^c%1]").arg(m_comments.size() + 1);
        keep(m_comments, mark + QStringLiteral(": ") +
                             (author.isEmpty() ? QString() : author + QStringLiteral(": ")) + body);
        return mark;
    }

    void write(BlockWriter& writer) const {
        const std::pair<const QStringList*, QString> sections[] = {
            {&m_footnotes, QStringLiteral("--- Footnotes ---")},
            {&m_endnotes, QStringLiteral("--- Endnotes ---")},
            {&m_comments, QStringLiteral("--- Comments ---")}};
        for (const auto& [notes, heading] : sections) {
            if (notes->isEmpty()) {
                continue;
            }
            writer.heading(heading);
            for (const QString& note : *notes) {
                writer.paragraph(note);
            }
        }
    }

private:
    void keep(QStringList& notes, QString note) {
        if (m_chars <= Limits::kMaxTextChars) {
            m_chars += note.size();
            notes.append(std::move(note));
        } else {
            // Past the budget a note only counts, so its mark stays unique.
            notes.append(QString());
        }
    }

    QStringList m_footnotes;
    QStringList m_endnotes;
    QStringList m_comments;
    qsizetype m_chars = 0;
};

// One paragraph of an OpenDocument file: its text, and the paragraphs of the text boxes anchored in it.
struct OdfParagraph {
    QString text;
    QStringList boxes;
};

QString readOdfParagraph(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit = kMaxKeptChars);

// The paragraph or heading the reader stands on, nested spans included; notes and comments go to
// `notes` (left out when there is none), text boxes apart. Its first `limit` characters at most.
OdfParagraph readOdfParagraphWithNotes(GuardedXmlReader& reader, OdfRepeatBudget& budget, OdfNotes* notes,
                                       qsizetype limit = kMaxKeptChars) {
    OdfParagraph paragraph;
    QString& text = paragraph.text;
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
            } else if (name == u"note" || name == u"annotation") {
                const bool isNote = name == u"note";
                const bool endnote = prefixedAttributeOf(reader.stream().attributes(),
                                                         QLatin1StringView("note-class")) == u"endnote";
                QString citation;
                QString author;
                QStringList body;
                const int depth = reader.depth();
                while (reader.readNextChildElement(depth)) {
                    if (reader.name() == u"note-citation") {
                        citation = reader.readElementText(64);
                    } else if (reader.name() == u"creator") {
                        author = reader.readElementText(256);
                    } else if (isOdfParagraph(reader.name())) {
                        body.append(readOdfParagraph(reader, budget));
                    } else if (reader.name() == u"date") {
                        reader.skipCurrentElement();
                    }
                }
                if (notes != nullptr) {
                    const QString joined = body.join(u' ').trimmed();
                    appendWithinBudget(text,
                                       isNote ? notes->addNote(endnote, citation, joined)
                                              : notes->addComment(author, joined),
                                       limit);
                }
            } else if (name == u"text-box") {
                const int depth = reader.depth();
                while (reader.readNextChildElement(depth)) {
                    if (isOdfParagraph(reader.name())) {
                        OdfParagraph box = readOdfParagraphWithNotes(reader, budget, notes, limit);
                        paragraph.boxes.append(std::move(box.text));
                        paragraph.boxes += box.boxes;
                    }
                }
            } else if (name == u"tracked-changes" || name == u"deletion") {
                reader.skipCurrentElement();
            }
        }
    }
    return paragraph;
}

// The text of the ODF paragraph or heading the reader stands on, without its notes, comments and text
// boxes apart: a cell's or a note's.
QString readOdfParagraph(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit) {
    OdfParagraph paragraph = readOdfParagraphWithNotes(reader, budget, nullptr, limit);
    for (const QString& box : std::as_const(paragraph.boxes)) {
        appendWithinBudget(paragraph.text, u" ", limit);
        appendWithinBudget(paragraph.text, box, limit);
    }
    return paragraph.text;
}

QString odfCellText(GuardedXmlReader& reader, OdfRepeatBudget& budget, qsizetype limit) {
    // A cell may hold its text only as a value, with no paragraph to show it.
    const QString stringValue =
        prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("string-value")).toString();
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
    if (first && !stringValue.isEmpty()) {
        appendWithinBudget(text, stringValue, limit);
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

// The list styles of an OpenDocument file (text:list-style), and the counters of its lists as the text
// is read.
class OdfLists {
public:
    // Reads a text:list-style the reader stands on.
    void readStyle(GuardedXmlReader& reader) {
        if (m_styles.size() >= kMaxStyles) {
            reader.skipCurrentElement();
            return;
        }
        Levels& levels =
            m_styles[prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("name")).toString()];
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            const QStringView name = reader.name();
            if (!name.startsWith(u"list-level-style-")) {
                continue;
            }
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            const int level =
                std::clamp(prefixedAttributeOf(attributes, QLatin1StringView("level")).toInt(), 1, kLevels) -
                1;
            Level& shown = levels[level];
            shown.bullet = name != u"list-level-style-number";
            shown.bulletChar =
                name == u"list-level-style-bullet"
                    ? prefixedAttributeOf(attributes, QLatin1StringView("bullet-char")).toString()
                    : QStringLiteral("•");
            const QStringView format = prefixedAttributeOf(attributes, QLatin1StringView("num-format"));
            shown.style = format == u"a"   ? CounterStyle::lowerLetter
                          : format == u"A" ? CounterStyle::upperLetter
                          : format == u"i" ? CounterStyle::lowerRoman
                          : format == u"I" ? CounterStyle::upperRoman
                          : format == u"1" ? CounterStyle::decimal
                                           : CounterStyle::none;
            shown.prefix = prefixedAttributeOf(attributes, QLatin1StringView("num-prefix")).toString();
            shown.suffix = prefixedAttributeOf(attributes, QLatin1StringView("num-suffix")).toString();
            bool ok = false;
            const qint64 start =
                prefixedAttributeOf(attributes, QLatin1StringView("start-value")).toLongLong(&ok);
            shown.start = ok ? start : 1;
            const int displayed =
                prefixedAttributeOf(attributes, QLatin1StringView("display-levels")).toInt(&ok);
            shown.displayLevels = ok ? std::clamp(displayed, 1, level + 1) : 1;
        }
    }

    // A text:list starts, of its own style or its parent's; `continues`: it goes on counting where the
    // last list of its style stopped.
    void enterList(const QString& styleName, bool continues) {
        const QString style = styleName.isEmpty() && !m_open.isEmpty() ? m_open.constLast().style : styleName;
        OpenList list{.style = style};
        if (!m_open.isEmpty()) {
            list.counters = m_open.constLast().counters;
        } else if (continues) {
            list.counters = m_last.value(style);
        }
        m_open.append(std::move(list));
    }

    void leaveList() {
        if (m_open.isEmpty()) {
            return;
        }
        const OpenList list = m_open.takeLast();
        if (m_open.isEmpty()) {
            m_last.insert(list.style, list.counters);
        } else {
            // The parent's counters go on; deeper ones restart with the next nested list.
            const int level = int(m_open.size()) - 1;
            m_open.last().counters[level] = list.counters[level];
        }
    }

    // A list item (or, `header`, a list header) starts: the label its first paragraph shows.
    void startItem(bool header, std::optional<qint64> startValue) {
        m_label.clear();
        if (m_open.isEmpty() || header) {
            return;
        }
        const int level = std::min(int(m_open.size()), kLevels) - 1;
        OpenList& list = m_open.last();
        const auto style = m_styles.constFind(list.style);
        const Levels levels = style == m_styles.constEnd() ? Levels{} : *style;
        qint64& counter = list.counters[level];
        counter = startValue ? *startValue : counter == 0 ? levels[level].start : counter + 1;
        for (int deeper = level + 1; deeper < kLevels; ++deeper) {
            list.counters[deeper] = 0;
        }
        const Level& shown = levels[level];
        if (style == m_styles.constEnd()) {
            m_label = QStringLiteral("•");
        } else if (shown.bullet) {
            m_label = shown.bulletChar;
        } else if (shown.style != CounterStyle::none) {
            QStringList numbers;
            for (int upper = level - shown.displayLevels + 1; upper <= level; ++upper) {
                const qint64 value = list.counters[upper] == 0 ? levels[upper].start : list.counters[upper];
                numbers.append(counterText(value, levels[upper].style));
            }
            m_label = shown.prefix + numbers.join(u'.') + shown.suffix;
        }
        m_label = QString(2 * level, u' ') + m_label;
    }

    // The label for the paragraph read next, once per item.
    QString takeLabel() { return std::exchange(m_label, QString()); }

private:
    static constexpr int kLevels = 10;
    static constexpr qsizetype kMaxStyles = 10'000;

    struct Level {
        bool bullet = true;
        QString bulletChar = QStringLiteral("•");
        CounterStyle style = CounterStyle::decimal;
        QString prefix;
        QString suffix;
        qint64 start = 1;
        int displayLevels = 1;
    };
    using Levels = std::array<Level, kLevels>;
    using Counters = std::array<qint64, kLevels>;
    struct OpenList {
        QString style;
        Counters counters{};
    };

    QHash<QString, Levels> m_styles;
    QList<OpenList> m_open;
    QHash<QString, Counters> m_last;
    QString m_label;
};

// A table:table of a text or a presentation, the reader standing on it: each cell's paragraphs as one
// line.
TextTable readOdfTable(GuardedXmlReader& reader, OdfRepeatBudget& budget) {
    TextTable table;
    const int depth = reader.depth();
    while (reader.readNextChildElement(depth)) {
        const QStringView name = reader.name();
        if (name == u"table-row") {
            table.addRow();
        } else if (name == u"table-cell" || name == u"covered-table-cell") {
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            const qint64 repeat =
                std::min<qint64>(odfRepeatOf(attributes, "number-columns-repeated"), kSpreadsheetMaxColumns);
            const qint64 span =
                std::min<qint64>(odfRepeatOf(attributes, "number-columns-spanned"), kSpreadsheetMaxColumns);
            budget.consume(repeat * span);
            QString text;
            const int cellDepth = reader.depth();
            while (reader.readNextChildElement(cellDepth)) {
                if (isOdfParagraph(reader.name())) {
                    const QString line = readOdfParagraph(reader, budget);
                    if (!line.isEmpty()) {
                        appendWithinBudget(text, text.isEmpty() ? u"" : u" ");
                        appendWithinBudget(text, line);
                    }
                } else if (reader.name() == u"table") {
                    appendWithinBudget(text, readOdfTable(reader, budget).flattened());
                }
            }
            // A covered cell is part of the one that spans it.
            if (name == u"table-cell") {
                for (qint64 copy = 0; copy < repeat; ++copy) {
                    table.addCell(text, span);
                }
            }
        } else if (name == u"table-columns" || name == u"table-column") {
            reader.skipCurrentElement();
        }
    }
    return table;
}

// The distinct texts of the headers or footers of styles.xml's master pages.
struct OdfPageTexts {
    QStringList headers;
    QStringList footers;
};

class OdfDocument {
public:
    OdfDocument(const OfficePackage& package, OfficeText::Kind kind, PromptText& out)
        : m_package(package), m_kind(kind), m_out(out), m_writer(out) {}

    void write() {
        failWhenEncrypted();
        const QString stylesPart = QStringLiteral("styles.xml");
        if (m_package.contains(stylesPart)) {
            readStyles(*m_package.open(stylesPart), stylesPart);
        }
        const QString contentPart = QStringLiteral("content.xml");
        {
            const std::unique_ptr<GuardedXmlReader> content = m_package.open(contentPart);
            readContent(*content);
            checkOfficeXml(*content, contentPart);
        }
        if (m_kind == OfficeText::Kind::odt) {
            writeSection(QStringLiteral("--- Header ---"), m_pages.headers);
            writeSection(QStringLiteral("--- Footer ---"), m_pages.footers);
            m_notes.write(m_writer);
        }
    }

private:
    // An encrypted package lists how each part was encrypted in its manifest.
    void failWhenEncrypted() const {
        const QString manifest = QStringLiteral("meta-inf/manifest.xml");
        if (!m_package.contains(manifest)) {
            return;
        }
        const std::unique_ptr<GuardedXmlReader> reader = m_package.open(manifest);
        while (!reader->atEnd()) {
            if (reader->readNext() == QXmlStreamReader::StartElement &&
                reader->name() == u"encryption-data") {
                OfficePackage::failProtected();
            }
        }
    }

    void writeSection(const QString& heading, const QStringList& lines) {
        if (lines.isEmpty()) {
            return;
        }
        m_writer.heading(heading);
        for (const QString& line : lines) {
            m_writer.paragraph(line);
        }
    }

    void readStyles(GuardedXmlReader& reader, const QString& partName) {
        qsizetype chars = 0;
        QSet<QString> shownPageTexts;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement) {
                continue;
            }
            const QStringView name = reader.name();
            if (name == u"list-style") {
                m_lists.readStyle(reader);
            } else if (name.startsWith(u"header") || name.startsWith(u"footer")) {
                if (name.endsWith(u"-style")) {
                    reader.skipCurrentElement();
                    continue;
                }
                QStringList& texts = name.startsWith(u"header") ? m_pages.headers : m_pages.footers;
                QStringList lines;
                const int depth = reader.depth();
                while (reader.readNextChildElement(depth)) {
                    if (isOdfParagraph(reader.name())) {
                        QString line = readOdfParagraph(reader, m_budget);
                        if (!isBlank(line)) {
                            lines.append(std::move(line));
                        }
                    }
                }
                QString text = lines.join(u'\n');
                if (!text.isEmpty() && chars <= Limits::kMaxTextChars && !shownPageTexts.contains(text)) {
                    chars += text.size();
                    shownPageTexts.insert(text);
                    texts.append(std::move(text));
                }
            }
        }
        checkOfficeXml(reader, partName);
    }

    void readContent(GuardedXmlReader& reader) {
        // A sheet or page is written when it ends, so only one is held at a time.
        std::optional<std::pair<QString, SheetTable>> sheet;
        qsizetype sheets = 0;
        std::optional<SlideLines> page;
        qsizetype pages = 0;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement) {
                const QStringView name = reader.name();
                if (name == u"page" && page) {
                    if (pages > 0) {
                        m_out.append(u'\n');
                    }
                    page->write(++pages, m_out);
                    page.reset();
                } else if (name == u"table" && sheet) {
                    sheet->second.write(m_out, SheetHeading{.name = sheet->first}, sheets++ == 0);
                    sheet.reset();
                } else if (name == u"list") {
                    m_lists.leaveList();
                }
                continue;
            }
            if (token != QXmlStreamReader::StartElement) {
                continue;
            }
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            if (name == u"list-style") {
                m_lists.readStyle(reader);
            } else if (name == u"style" && m_kind == OfficeText::Kind::odp) {
                readPageStyle(reader);
            } else if (m_kind == OfficeText::Kind::ods && name == u"table") {
                sheet.emplace(prefixedAttributeOf(attributes, QLatin1StringView("name")).toString(),
                              SheetTable());
            } else if (m_kind == OfficeText::Kind::ods && name == u"table-row" && sheet) {
                const qint64 repeat = odfRepeatOf(attributes, "number-rows-repeated");
                const QList<SheetTable::Cell> cells = readOdfRow(
                    reader, m_budget, std::max<qsizetype>(0, kMaxKeptChars - sheet->second.chars()));
                if (!cells.isEmpty()) {
                    m_budget.consume((repeat - 1) * (cells.constLast().column + cells.constLast().span));
                }
                sheet->second.add(cells, repeat);
                // The rows past the budget could never be shown: the text ends in this sheet.
                if (sheet->second.full()) {
                    sheet->second.stopCounting();
                    sheet->second.write(m_out, SheetHeading{.name = sheet->first}, sheets++ == 0);
                    sheet.reset();
                }
            } else if (m_kind == OfficeText::Kind::odp && name == u"page") {
                page.emplace();
                page->setHidden(m_hiddenPageStyles.contains(
                    prefixedAttributeOf(attributes, QLatin1StringView("style-name")).toString()));
            } else if (name == u"notes" && page) {
                page->addSection(QStringLiteral("Notes:"), readParagraphLines(reader));
            } else if (name == u"object" && page) {
                page->addSection(
                    QStringLiteral("Object:"),
                    readObject(prefixedAttributeOf(attributes, QLatin1StringView("href")).toString()));
            } else if (name == u"notes" || name == u"tracked-changes") {
                reader.skipCurrentElement();
            } else if (m_kind != OfficeText::Kind::ods && name == u"table") {
                TextTable table = readOdfTable(reader, m_budget);
                if (page) {
                    page->addTable(std::move(table));
                } else if (m_kind == OfficeText::Kind::odt) {
                    m_writer.table(table);
                }
            } else if (name == u"list") {
                m_lists.enterList(
                    prefixedAttributeOf(attributes, QLatin1StringView("style-name")).toString(),
                    prefixedAttributeOf(attributes, QLatin1StringView("continue-numbering")) == u"true" ||
                        !prefixedAttributeOf(attributes, QLatin1StringView("continue-list")).isEmpty());
            } else if (name == u"list-item" || name == u"list-header") {
                bool ok = false;
                const qint64 start =
                    prefixedAttributeOf(attributes, QLatin1StringView("start-value")).toLongLong(&ok);
                m_lists.startItem(name == u"list-header", ok ? std::optional<qint64>(start) : std::nullopt);
            } else if (isOdfParagraph(name) && m_kind != OfficeText::Kind::ods) {
                OdfParagraph paragraph = readOdfParagraphWithNotes(
                    reader, m_budget, m_kind == OfficeText::Kind::odt ? &m_notes : nullptr);
                const QString label = m_lists.takeLabel();
                QString text = label.isEmpty() ? std::move(paragraph.text) : label + u' ' + paragraph.text;
                if (page) {
                    page->add(std::move(text));
                    for (QString& box : paragraph.boxes) {
                        page->add(std::move(box));
                    }
                } else if (m_kind == OfficeText::Kind::odt) {
                    m_writer.paragraph(text);
                    for (const QString& box : std::as_const(paragraph.boxes)) {
                        m_writer.paragraph(box);
                    }
                }
            }
        }
    }

    // The drawing-page styles of hidden slides.
    void readPageStyle(GuardedXmlReader& reader) {
        const QString name =
            prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("name")).toString();
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            if (reader.name() == u"drawing-page-properties" &&
                prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("visibility")) ==
                    u"hidden" &&
                m_hiddenPageStyles.size() < kMaxHiddenPageStyles) {
                m_hiddenPageStyles.insert(name);
            }
        }
    }

    // The paragraphs inside the element the reader stands on.
    QStringList readParagraphLines(GuardedXmlReader& reader) {
        QStringList lines;
        const int depth = reader.depth();
        while (reader.readNextChildElement(depth)) {
            if (isOdfParagraph(reader.name())) {
                lines.append(readOdfParagraph(reader, m_budget));
            }
        }
        return lines;
    }

    // The paragraphs and chart titles of an embedded object ("./Object 1"): a chart, a sheet or a text.
    QStringList readObject(const QString& href) {
        QString folder = href.startsWith(QStringLiteral("./")) ? href.mid(2) : href;
        const QString partName =
            (folder.endsWith(u'/') ? folder : folder + u'/').toLower() + QStringLiteral("content.xml");
        // Each object is found by a walk over the package: a deck can have only so many.
        if (++m_objectsRead > kMaxObjects || !m_package.contains(partName)) {
            return {};
        }
        const std::unique_ptr<GuardedXmlReader> object = m_package.open(partName);
        QStringList lines;
        qsizetype chars = 0;
        while (!object->atEnd() && chars <= Limits::kMaxTextChars) {
            if (object->readNext() == QXmlStreamReader::StartElement && isOdfParagraph(object->name())) {
                QString line = readOdfParagraph(*object, m_budget);
                chars += line.size();
                lines.append(std::move(line));
            }
        }
        return lines;
    }

    static constexpr qsizetype kMaxObjects = 100;
    static constexpr qsizetype kMaxHiddenPageStyles = 10'000;

    const OfficePackage& m_package;
    OfficeText::Kind m_kind;
    PromptText& m_out;
    BlockWriter m_writer;
    OdfRepeatBudget m_budget;
    OdfLists m_lists;
    OdfNotes m_notes;
    OdfPageTexts m_pages;
    QSet<QString> m_hiddenPageStyles;
    qsizetype m_objectsRead = 0;
};

void writeOdf(const QByteArray& bytes, OfficeText::Kind kind, PromptText& out, ParseGuard& guard) {
    const OfficePackage package(bytes, guard);
    OdfDocument(package, kind, out).write();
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
