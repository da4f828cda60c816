#include "core/services/file_parser/office_text.h"

#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/guarded_xml_reader.h"
#include "core/services/file_parser/markdown_table.h"
#include "core/services/file_parser/unpack_budget.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

using OfficeParts = QHash<QString, QByteArray>;

constexpr qsizetype kSpreadsheetMaxColumns = 16384;

// The parts whose lower-cased names `wanted` accepts, by lower-cased name.
OfficeParts readOfficeParts(const QByteArray& bytes, const std::function<bool(const QString&)>& wanted) {
    UnpackBudget budget(bytes.size());
    ArchiveReader reader(bytes, ArchiveReader::Format::zip, budget);
    OfficeParts parts;
    ArchiveEntryInfo entry;
    while (reader.nextEntry(entry)) {
        const QString name = entry.name.toLower();
        if (!entry.isDirectory && wanted(name)) {
            parts.insert(name, reader.readAll());
        }
    }
    return parts;
}

const QByteArray& requiredOfficePart(const OfficeParts& parts, const QString& name) {
    const auto found = parts.constFind(name);
    if (found == parts.constEnd()) {
        throw FileParseError(QStringLiteral("The file holds no ") + name);
    }
    return *found;
}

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

// Relationship id → lower-cased target part name.
QHash<QString, QString> readRelationships(const OfficeParts& parts, const QString& relsName,
                                          const QString& baseFolder) {
    QHash<QString, QString> targets;
    const auto found = parts.constFind(relsName);
    if (found == parts.constEnd()) {
        return targets;
    }
    GuardedXmlReader reader(*found);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"Relationship") {
            const QXmlStreamAttributes attributes = reader.stream().attributes();
            targets.insert(
                attributes.value(QLatin1StringView("Id")).toString(),
                resolvePartTarget(baseFolder, attributes.value(QLatin1StringView("Target")).toString()));
        }
    }
    checkOfficeXml(reader, relsName);
    return targets;
}

// The value of the namespaced attribute of that local name (r:id, table:name), whatever prefix the
// file chose for its namespace.
QStringView prefixedAttributeOf(const QXmlStreamAttributes& attributes, QLatin1StringView localName) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == localName && !attribute.namespaceUri().isEmpty()) {
            return attribute.value();
        }
    }
    return {};
}

QString relationshipIdOf(const QXmlStreamAttributes& attributes) {
    return prefixedAttributeOf(attributes, QLatin1StringView("id")).toString();
}

// The text of the OOXML paragraph (w:p, a:p) the reader stands on: its runs' t elements, tabs and
// breaks; paragraph and run properties and the fallback copies of alternate content are skipped.
QString readOoxmlParagraph(GuardedXmlReader& reader) {
    QString text;
    const int paragraphDepth = reader.depth();
    while (reader.readNextChildElement(paragraphDepth)) {
        const QStringView name = reader.name();
        if (name == u"t") {
            text += reader.readElementText();
        } else if (name == u"tab") {
            text += u'\t';
        } else if (name == u"br" || name == u"cr") {
            text += u'\n';
        } else if (name == u"pPr" || name == u"rPr" || name == u"Fallback") {
            reader.skipCurrentElement();
        }
    }
    return text;
}

QStringList ooxmlParagraphs(const QByteArray& xml, const QString& partName) {
    GuardedXmlReader reader(xml);
    QStringList paragraphs;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == u"p") {
            paragraphs.append(readOoxmlParagraph(reader));
        } else if (reader.name() == u"Fallback") {
            reader.skipCurrentElement();
        }
    }
    checkOfficeXml(reader, partName);
    return paragraphs;
}

// "--- Slide N ---" and the slide's paragraphs that hold more than white space, a line each.
QString slideText(qsizetype number, const QStringList& paragraphs) {
    QString text = QStringLiteral("--- Slide %1 ---\n").arg(number);
    for (const QString& line : paragraphs) {
        if (!line.trimmed().isEmpty()) {
            text += line + u'\n';
        }
    }
    return text;
}

// Rows of one sheet: the first kMaxTableRows rows that hold a value, and how many such rows there are.
class SheetRows {
public:
    // Adds `repeat` copies of a row; trailing empty cells are dropped, an empty row is not kept.
    void add(QStringList cells, qint64 repeat = 1) {
        while (!cells.isEmpty() && cells.constLast().isEmpty()) {
            cells.removeLast();
        }
        if (cells.isEmpty()) {
            return;
        }
        m_total += repeat;
        for (qint64 copy = 0; copy < repeat && m_shown.size() < FileParserLimits::kMaxTableRows; ++copy) {
            m_shown.append(cells);
        }
    }

    bool full() const { return m_shown.size() >= FileParserLimits::kMaxTableRows; }
    // Raises the count of rows to `total` when it is higher, for rows counted without being read.
    void countAtLeast(qint64 total) { m_total = std::max(m_total, total); }

    QString markdown() const {
        qsizetype width = 0;
        for (const QStringList& row : m_shown) {
            width = std::max(width, row.size());
        }
        QList<QStringList> padded = m_shown;
        for (QStringList& row : padded) {
            while (row.size() < width) {
                row.append(QString());
            }
        }
        return MarkdownTable::write(padded, m_total);
    }

private:
    QList<QStringList> m_shown;
    qint64 m_total = 0;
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

QString sheetsMarkdown(const QList<std::pair<QString, SheetRows>>& sheets) {
    QStringList blocks;
    for (const auto& [name, rows] : sheets) {
        blocks.append(QStringLiteral("## ") + name + QStringLiteral("\n\n") + rows.markdown());
    }
    return blocks.join(u'\n');
}

// The text of the string item (si, is) the reader stands on; phonetic runs are skipped.
QString readSpreadsheetString(GuardedXmlReader& reader) {
    QString text;
    const int itemDepth = reader.depth();
    while (reader.readNextChildElement(itemDepth)) {
        if (reader.name() == u"t") {
            text += reader.readElementText();
        } else if (reader.name() == u"rPh") {
            reader.skipCurrentElement();
        }
    }
    return text;
}

// The workbook's shared strings, read from the start only as far as the cells shown need them.
class SharedStrings {
public:
    explicit SharedStrings(const QByteArray* xml) {
        if (xml != nullptr) {
            m_reader.emplace(*xml);
        }
    }

    QString at(qsizetype index) {
        while (index >= m_strings.size() && m_reader && !m_reader->atEnd()) {
            if (m_reader->readNext() == QXmlStreamReader::StartElement && m_reader->name() == u"si") {
                m_strings.append(readSpreadsheetString(*m_reader));
            }
        }
        if (m_reader) {
            checkOfficeXml(*m_reader, QStringLiteral("xl/sharedstrings.xml"));
        }
        return index >= 0 && index < m_strings.size() ? m_strings[index] : QString();
    }

private:
    std::optional<GuardedXmlReader> m_reader;
    QStringList m_strings;
};

bool endsXmlTagName(char character) {
    return character == '>' || character == '/' || character == ' ' || character == '\t' ||
           character == '\n' || character == '\r';
}

// The rows of a worksheet's XML that hold a cell value (a v or is element), counted by scanning its tags
// without parsing them: past the rows a table shows, the rest of a sheet is only counted, and the XML
// reader would spend most of the time on it.
qint64 countSpreadsheetValueRows(QByteArrayView xml) {
    qint64 rows = 0;
    bool inRow = false;
    bool rowHasValue = false;
    for (qsizetype at = xml.indexOf('<'); at >= 0; at = xml.indexOf('<', at + 1)) {
        qsizetype nameStart = at + 1;
        const bool closing = nameStart < xml.size() && xml[nameStart] == '/';
        nameStart += closing ? 1 : 0;
        qsizetype nameEnd = nameStart;
        while (nameEnd < xml.size() && !endsXmlTagName(xml[nameEnd])) {
            ++nameEnd;
        }
        QByteArrayView name = xml.sliced(nameStart, nameEnd - nameStart);
        name = name.sliced(name.lastIndexOf(':') + 1);
        if (name == "row") {
            if (closing && inRow && rowHasValue) {
                ++rows;
            }
            const qsizetype tagEnd = xml.indexOf('>', nameEnd);
            inRow = !closing && tagEnd > 0 && xml[tagEnd - 1] != '/';
            rowHasValue = false;
        } else if (!closing && (name == "v" || name == "is")) {
            rowHasValue = rowHasValue || inRow;
        }
    }
    return rows;
}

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

QString readSpreadsheetCell(GuardedXmlReader& reader, QStringView type, SharedStrings& sharedStrings) {
    QString value;
    QString inlineText;
    const int cellDepth = reader.depth();
    while (reader.readNextChildElement(cellDepth)) {
        if (reader.name() == u"v") {
            value = reader.readElementText();
        } else if (reader.name() == u"is") {
            inlineText = readSpreadsheetString(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (type == u"s") {
        bool ok = false;
        const qsizetype index = value.toLongLong(&ok);
        return ok ? sharedStrings.at(index) : QString();
    }
    if (type == u"inlineStr") {
        return inlineText;
    }
    if (type == u"b") {
        return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return value;
}

SheetRows readWorksheet(const QByteArray& xml, const QString& partName, SharedStrings& sharedStrings) {
    SheetRows rows;
    GuardedXmlReader reader(xml);
    QStringList cells;
    bool inRow = false;
    while (!reader.atEnd() && !rows.full()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == u"row") {
                inRow = true;
                cells.clear();
            } else if (reader.name() == u"c" && inRow) {
                const QXmlStreamAttributes attributes = reader.stream().attributes();
                const qsizetype column =
                    spreadsheetColumnOf(attributes.value(QLatin1StringView("r"))).value_or(cells.size());
                const QString text =
                    readSpreadsheetCell(reader, attributes.value(QLatin1StringView("t")), sharedStrings);
                if (text.isEmpty()) {
                    continue;
                }
                while (cells.size() <= column) {
                    cells.append(QString());
                }
                cells[column] = sheetCellText(text);
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == u"row") {
            rows.add(cells);
            inRow = false;
        }
    }
    checkOfficeXml(reader, partName);
    if (rows.full()) {
        rows.countAtLeast(countSpreadsheetValueRows(xml));
    }
    return rows;
}

QString docxText(const QByteArray& bytes) {
    const QString mainPart = QStringLiteral("word/document.xml");
    const OfficeParts parts = readOfficeParts(bytes, [&](const QString& name) { return name == mainPart; });
    return ooxmlParagraphs(requiredOfficePart(parts, mainPart), mainPart).join(u'\n');
}

QString xlsxText(const QByteArray& bytes) {
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    const OfficeParts parts = readOfficeParts(bytes, [](const QString& name) {
        return name == u"xl/workbook.xml" || name == u"xl/_rels/workbook.xml.rels" ||
               name == u"xl/sharedstrings.xml" ||
               (name.startsWith(u"xl/worksheets/") && name.endsWith(u".xml"));
    });
    const QByteArray& workbook = requiredOfficePart(parts, workbookPart);
    const QHash<QString, QString> targets =
        readRelationships(parts, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"));
    const auto sharedStringsPart = parts.constFind(QStringLiteral("xl/sharedstrings.xml"));
    SharedStrings sharedStrings(sharedStringsPart == parts.constEnd() ? nullptr : &*sharedStringsPart);

    QList<std::pair<QString, SheetRows>> sheets;
    GuardedXmlReader reader(workbook);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"sheet") {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.stream().attributes();
        const QString partName = targets.value(relationshipIdOf(attributes));
        const auto sheet = parts.constFind(partName);
        if (sheet != parts.constEnd()) {
            sheets.append(std::make_pair(attributes.value(QLatin1StringView("name")).toString(),
                                         readWorksheet(*sheet, partName, sharedStrings)));
        }
    }
    checkOfficeXml(reader, workbookPart);
    return sheetsMarkdown(sheets);
}

QString pptxText(const QByteArray& bytes) {
    const QString presentationPart = QStringLiteral("ppt/presentation.xml");
    const OfficeParts parts = readOfficeParts(bytes, [](const QString& name) {
        return name == u"ppt/presentation.xml" || name == u"ppt/_rels/presentation.xml.rels" ||
               (name.startsWith(u"ppt/slides/") && name.endsWith(u".xml"));
    });
    const QByteArray& presentation = requiredOfficePart(parts, presentationPart);
    const QHash<QString, QString> targets =
        readRelationships(parts, QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/"));

    QStringList slides;
    GuardedXmlReader reader(presentation);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"sldId") {
            continue;
        }
        const QString partName = targets.value(relationshipIdOf(reader.stream().attributes()));
        const auto slide = parts.constFind(partName);
        if (slide != parts.constEnd()) {
            slides.append(slideText(slides.size() + 1, ooxmlParagraphs(*slide, partName)));
        }
    }
    checkOfficeXml(reader, presentationPart);
    return slides.join(u'\n');
}

// What OpenDocument repeat attributes spell out in one file: spaces, cells and copies of rows.
class OdfRepeatBudget {
public:
    void consume(qint64 items) {
        m_items += items;
        if (m_items > FileParserLimits::kMaxOdfExpandedCells) {
            throw FileParseError(QStringLiteral("Repeated cells or spaces exceed %1")
                                     .arg(FileParserLimits::kMaxOdfExpandedCells));
        }
    }

private:
    qint64 m_items = 0;
};

qint64 odfRepeatOf(const QXmlStreamAttributes& attributes, const char* name) {
    bool ok = false;
    const qint64 count = prefixedAttributeOf(attributes, QLatin1StringView(name)).toLongLong(&ok);
    // Past the cap any count fails alike; clamping keeps the products below from overflowing.
    return ok && count > 0 ? std::min(count, FileParserLimits::kMaxOdfExpandedCells + 1) : 1;
}

// The text of the ODF paragraph or heading the reader stands on, nested spans and notes included.
QString readOdfParagraph(GuardedXmlReader& reader, OdfRepeatBudget& budget) {
    QString text;
    const int paragraphDepth = reader.depth();
    while (!reader.atEnd() && reader.depth() >= paragraphDepth) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += reader.stream().text();
        } else if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (name == u"s") {
                const qint64 spaces = odfRepeatOf(reader.stream().attributes(), "c");
                budget.consume(spaces);
                text += QString(spaces, u' ');
            } else if (name == u"tab") {
                text += u'\t';
            } else if (name == u"line-break") {
                text += u'\n';
            }
        }
    }
    return text;
}

bool isOdfParagraph(QStringView name) {
    return name == u"p" || name == u"h";
}

QString odfCellText(GuardedXmlReader& reader, OdfRepeatBudget& budget) {
    QStringList paragraphs;
    const int cellDepth = reader.depth();
    while (reader.readNextChildElement(cellDepth)) {
        if (isOdfParagraph(reader.name())) {
            paragraphs.append(readOdfParagraph(reader, budget));
        } else {
            reader.skipCurrentElement();
        }
    }
    return sheetCellText(paragraphs.join(u'\n'));
}

// One table:table-row: its cells with their repeats spelled out, empty ones only before a value.
QStringList readOdfRow(GuardedXmlReader& reader, OdfRepeatBudget& budget) {
    QStringList cells;
    qint64 pendingEmpty = 0;
    const int rowDepth = reader.depth();
    while (reader.readNextChildElement(rowDepth)) {
        if (reader.name() != u"table-cell" && reader.name() != u"covered-table-cell") {
            reader.skipCurrentElement();
            continue;
        }
        const qint64 repeat = odfRepeatOf(reader.stream().attributes(), "number-columns-repeated");
        const QString text = odfCellText(reader, budget);
        if (text.isEmpty()) {
            pendingEmpty = std::min(pendingEmpty + repeat, FileParserLimits::kMaxOdfExpandedCells + 1);
            continue;
        }
        budget.consume(pendingEmpty + repeat);
        for (qint64 index = 0; index < pendingEmpty; ++index) {
            cells.append(QString());
        }
        pendingEmpty = 0;
        for (qint64 index = 0; index < repeat; ++index) {
            cells.append(text);
        }
    }
    return cells;
}

struct OdfContent {
    QStringList paragraphs;
    QStringList slides;
    QList<std::pair<QString, SheetRows>> sheets;
};

OdfContent readOdfContent(const QByteArray& bytes, OfficeText::Kind kind) {
    const QString contentPart = QStringLiteral("content.xml");
    const OfficeParts parts =
        readOfficeParts(bytes, [&](const QString& name) { return name == contentPart; });
    GuardedXmlReader reader(requiredOfficePart(parts, contentPart));
    OdfRepeatBudget budget;
    OdfContent content;
    QStringList pageParagraphs;
    bool inPage = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == u"page" && inPage) {
            content.slides.append(slideText(content.slides.size() + 1, pageParagraphs));
            inPage = false;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QStringView name = reader.name();
        if (kind == OfficeText::Kind::ods && name == u"table") {
            content.sheets.append(std::make_pair(
                prefixedAttributeOf(reader.stream().attributes(), QLatin1StringView("name")).toString(),
                SheetRows()));
        } else if (kind == OfficeText::Kind::ods && name == u"table-row" && !content.sheets.isEmpty()) {
            const qint64 repeat = odfRepeatOf(reader.stream().attributes(), "number-rows-repeated");
            const QStringList cells = readOdfRow(reader, budget);
            if (!cells.isEmpty()) {
                budget.consume((repeat - 1) * cells.size());
            }
            content.sheets.last().second.add(cells, repeat);
        } else if (kind == OfficeText::Kind::odp && name == u"page") {
            pageParagraphs.clear();
            inPage = true;
        } else if (name == u"notes" || name == u"tracked-changes") {
            reader.skipCurrentElement();
        } else if (isOdfParagraph(name) && kind != OfficeText::Kind::ods) {
            (inPage ? pageParagraphs : content.paragraphs).append(readOdfParagraph(reader, budget));
        }
    }
    checkOfficeXml(reader, contentPart);
    return content;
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

QString OfficeText::extract(const QByteArray& bytes, Kind kind) {
    switch (kind) {
        case Kind::docx:
            return docxText(bytes);
        case Kind::xlsx:
            return xlsxText(bytes);
        case Kind::pptx:
            return pptxText(bytes);
        case Kind::odt:
            return readOdfContent(bytes, kind).paragraphs.join(u'\n');
        case Kind::ods:
            return sheetsMarkdown(readOdfContent(bytes, kind).sheets);
        case Kind::odp:
            break;
    }
    return readOdfContent(bytes, Kind::odp).slides.join(u'\n');
}
