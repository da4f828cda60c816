#pragma once

// Small files built to make a document parser produce gigabytes of text or run for minutes: repeats
// spelled out, parts listed many times, quadratic scans, indentation multiplied by nesting, per-item
// lists. Each is generated on demand (some unpack to a hundred megabytes), for the parser's tests, its
// benchmark and the fuzzer's seeds.

#include "support/office_files.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace HostileFiles {

/// What the parser must make of a fixture: text cut at the budget, its whole text, or a failure
/// whose message holds `errorHas`.
enum class Outcome { cut, whole, failure };

struct Fixture {
    const char* name;
    const char* fileName;
    QByteArray (*make)();
    Outcome outcome;
    const char* errorHas = "";
};

/// Bytes that do not compress: a linear congruential sequence.
inline QByteArray incompressibleBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (qsizetype index = 0; index < size; ++index) {
        state = state * 1103515245u + 12345u;
        bytes[index] = char(state >> 24);
    }
    return bytes;
}

/// A ZIP of the members and a member of noise a fiftieth of their size, so the file stays within the
/// parser's unpack ratio while the members unpack far beyond the file's size.
inline QByteArray zipWithinUnpackRatio(QList<OfficeFiles::ArchiveMember> members) {
    qsizetype unpacked = 0;
    for (const OfficeFiles::ArchiveMember& member : members) {
        unpacked += member.data.size();
    }
    members.prepend({QStringLiteral("media/noise.bin"), incompressibleBytes(unpacked / 50)});
    return OfficeFiles::archiveOf(members);
}

inline QByteArray odsWithBody(const QByteArray& tableXml) {
    return OfficeFiles::odfWithBody("<office:spreadsheet><table:table table:name=\"S\">" + tableXml +
                                    "</table:table></office:spreadsheet>");
}

inline QByteArray xlsxOf(const QByteArray& workbookSheets, const QByteArray& sheetData,
                         const QByteArray& sharedStrings) {
    const QByteArray relationships = QByteArray("xmlns:r=\"") + OfficeFiles::kRelationshipsNamespace + "\"";
    return zipWithinUnpackRatio(
        {{QStringLiteral("xl/workbook.xml"),
          "<workbook " + relationships + "><sheets>" + workbookSheets + "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/sharedStrings.xml"), "<sst>" + sharedStrings + "</sst>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}});
}

inline QByteArray sheetListing(int times) {
    return QByteArray("<sheet name=\"S\" r:id=\"rId1\"/>").repeated(times);
}

// A hundred rows of two numbers.
inline QByteArray hundredRows() {
    QByteArray rows;
    for (int row = 1; row <= 100; ++row) {
        const QByteArray number = QByteArray::number(row);
        rows += "<row r=\"" + number + "\"><c r=\"A" + number + "\"><v>" + number + "</v></c><c r=\"B" +
                number + "\"><v>" + QByteArray::number(row * row) + "</v></c></row>";
    }
    return rows;
}

inline QByteArray pptxOf(const QByteArray& slideList, const QByteArray& slide) {
    const QByteArray relationships = QByteArray("xmlns:r=\"") + OfficeFiles::kRelationshipsNamespace + "\"";
    return zipWithinUnpackRatio(
        {{QStringLiteral("ppt/presentation.xml"), "<p:presentation xmlns:p=\"p\" " + relationships +
                                                      "><p:sldIdLst>" + slideList +
                                                      "</p:sldIdLst></p:presentation>"},
         {QStringLiteral("ppt/_rels/presentation.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Target=\"slides/slide1.xml\"/></Relationships>"},
         {QStringLiteral("ppt/slides/slide1.xml"), slide}});
}

inline QByteArray docxOf(const QByteArray& body) {
    return zipWithinUnpackRatio({{QStringLiteral("word/document.xml"),
                                  QByteArray("<w:document xmlns:w=\"") + OfficeFiles::kWordNamespace +
                                      "\"><w:body>" + body + "</w:body></w:document>"}});
}

inline QByteArray jsonObjectOfKeys(int keys) {
    QByteArray json = "{";
    for (int key = 0; key < keys; ++key) {
        json += (key == 0 ? "\"k" : ",\"k") + QByteArray::number(key) + "\":" + QByteArray::number(key);
    }
    return json + "}";
}

inline QByteArray yamlMapOfKeys(int keys) {
    QByteArray yaml;
    for (int key = 0; key < keys; ++key) {
        yaml += "k" + QByteArray::number(key) + ": " + QByteArray::number(key) + "\n";
    }
    return yaml;
}

// Sixteen zeros, fanned out to 256, wrapped 238 times by aliases and that wrapping listed 1,700 times:
// under a million values, every one of them indented some 480 spaces.
inline QByteArray yamlDeepAliasTree() {
    QByteArray yaml = "l: &l [" + QList<QByteArray>(16, "0").join(", ") + "]\n";
    yaml += "f: &c0 [" + QList<QByteArray>(16, "*l").join(", ") + "]\n";
    for (int level = 1; level <= 238; ++level) {
        yaml += "c" + QByteArray::number(level) + ": &c" + QByteArray::number(level) + " [*c" +
                QByteArray::number(level - 1) + "]\n";
    }
    return yaml + "root: [" + QList<QByteArray>(1700, "*c238").join(", ") + "]\n";
}

inline QByteArray binaryOfShortRuns() {
    return QByteArray("abcde\0", 6).repeated(8'000'000);
}

inline QByteArray elementWithAttributes(const char* name, int count) {
    QByteArray element = QByteArray("<") + name;
    for (int index = 0; index < count; ++index) {
        element += " a" + QByteArray::number(index) + "=\"\"";
    }
    return element + "/>";
}

/// Every fixture, one or more per way of blowing up.
inline const QList<Fixture>& all() {
    static const QList<Fixture> fixtures{
        // Repeats spelled out in full.
        {"ods_long_paragraph_repeated_a_million_columns", "repeat.ods",
         [] {
             return odsWithBody(
                 "<table:table-row><table:table-cell table:number-columns-repeated=\"1000000\">"
                 "<text:p>" +
                 QByteArray(1000, 'x') + "</text:p></table:table-cell></table:table-row>");
         },
         Outcome::cut},
        {"xlsx_long_shared_string_in_many_cells", "shared.xlsx",
         [] {
             QByteArray rows;
             for (int row = 1; row <= 100; ++row) {
                 rows += "<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(200) + "</row>";
             }
             return xlsxOf(sheetListing(1), rows, "<si><t>" + QByteArray(100'000, 's') + "</t></si>");
         },
         Outcome::cut},
        {"xlsx_sheet_listed_100000_times", "listed.xlsx",
         [] { return xlsxOf(sheetListing(100'000), hundredRows(), {}); }, Outcome::cut},
        {"xlsx_sheet_listed_a_million_times", "listed_more.xlsx",
         [] { return xlsxOf(sheetListing(1'000'000), hundredRows(), {}); }, Outcome::cut},
        {"pptx_slide_listed_4000000_times", "listed.pptx",
         [] {
             return pptxOf(
                 QByteArray("<p:sldId r:id=\"rId1\"/>").repeated(4'000'000),
                 "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>Roadmap</a:t></a:r></a:p></p:sld>");
         },
         Outcome::cut},
        // Scans that were quadratic.
        {"xlsx_3200000_unclosed_rows_after_real_ones", "rows.xlsx",
         [] { return xlsxOf(sheetListing(1), hundredRows() + QByteArray("<row ").repeated(3'200'000), {}); },
         Outcome::whole},
        {"json_object_of_999000_keys", "keys.json", [] { return jsonObjectOfKeys(999'000); }, Outcome::cut},
        {"yaml_map_of_130000_keys", "keys.yaml", [] { return yamlMapOfKeys(130'000); }, Outcome::cut},
        {"yaml_map_of_999000_keys", "more_keys.yaml", [] { return yamlMapOfKeys(999'000); }, Outcome::cut},
        {"xml_element_with_160000_attributes", "wide.xml",
         [] { return "<root>" + elementWithAttributes("e", 160'000) + "</root>"; }, Outcome::whole},
        {"docx_paragraph_with_80000_attributes", "wide.docx",
         [] { return docxOf(elementWithAttributes("w:p", 80'000)); }, Outcome::failure,
         "Damaged XML in word/document.xml"},
        // Indentation multiplied by nesting.
        {"xml_254_deep_holding_a_million_empty_elements", "deep.xml",
         [] {
             return QByteArray("<a>").repeated(254) + QByteArray("<b/>").repeated(1'000'000) +
                    QByteArray("</a>").repeated(254);
         },
         Outcome::cut},
        {"json_250_deep_holding_999000_values", "deep.json",
         [] {
             return QByteArray("[").repeated(250) + QByteArray("0,").repeated(998'999) + "0" +
                    QByteArray("]").repeated(250);
         },
         Outcome::cut},
        {"yaml_alias_tree_240_deep", "tree.yaml", yamlDeepAliasTree, Outcome::cut},
        // Per-item lists built whole.
        {"csv_of_50_mb_of_commas", "commas.csv", [] { return QByteArray(50'000'000, ','); }, Outcome::cut},
        {"csv_of_50_mb_of_newlines", "newlines.csv", [] { return QByteArray(50'000'000, '\n'); },
         Outcome::whole},
        {"csv_of_one_50_mb_line", "line.csv", [] { return QByteArray(50'000'000, 'c'); }, Outcome::cut},
        {"binary_of_8000000_short_strings", "runs.bin", binaryOfShortRuns, Outcome::whole},
        {"docx_of_17000000_empty_paragraphs", "empty.docx",
         [] { return docxOf(QByteArray("<p/>").repeated(17'000'000)); }, Outcome::cut},
        {"pptx_slide_of_26000000_empty_paragraphs", "empty.pptx",
         [] {
             return pptxOf("<p:sldId r:id=\"rId1\"/>",
                           "<p:sld xmlns:p=\"p\">" + QByteArray("<p/>").repeated(26'000'000) + "</p:sld>");
         },
         Outcome::failure, "XML holds more than 3000000 elements"},
        {"xlsx_cell_naming_the_last_of_5000000_shared_strings", "strings.xlsx",
         [] {
             return xlsxOf(sheetListing(1), "<row><c t=\"s\"><v>4999999</v></c></row>",
                           QByteArray("<si><t>s</t></si>").repeated(5'000'000));
         },
         Outcome::failure, "XML holds more than 3000000 elements"},
        {"docx_one_95_mb_paragraph", "long.docx",
         [] { return docxOf("<w:p><w:r><w:t>" + QByteArray(95'000'000, 'a') + "</w:t></w:r></w:p>"); },
         Outcome::cut},
    };
    return fixtures;
}

}  // namespace HostileFiles
