// What attached office documents give the model: the text a reader of each sees, in reading order.

#include "core/services/file_parser/file_parser.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/sheet_number_format.h"

#include "support/office_files.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using OfficeFiles::ArchiveMember;

// Declared on the root of each Word part so that fragments can use the w, r, mc, wps and v
// prefixes. A fragment with a prefix missing here would be rejected by a namespace-aware XML
// reader. The definition has to stay above kNumbering and kListStyles: their initialisers call
// wordPart(), which reads it, and globals of one source file are initialised in the order of their
// definitions.
const QByteArray kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// Wraps the inner XML in a root element of the w namespace, so wordPart("hdr", x) gives a w:hdr
// element around x. inner is pasted as it stands, so text holding an ampersand or an angle bracket
// must arrive already escaped.
QByteArray wordPart(const char* root, const QByteArray& inner) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root + ' ' + kWordNamespaces + '>' +
           inner + "</w:" + root + '>';
}

// A paragraph of one run. Without properties the w:pPr element is left out altogether. With empty
// text the run is still written, which gives the tests a paragraph that has nothing to show.
// xml:space keeps the blanks at either end of the text.
QByteArray paragraph(const QByteArray& text, const QByteArray& properties = {}) {
    return "<w:p>" + (properties.isEmpty() ? QByteArray() : "<w:pPr>" + properties + "</w:pPr>") +
           "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// numberingId names a w:num of the numbering part and level counts from 0, so listItem("Sub", 1,
// 1) is a second-level item of list 1. The item carries no number of its own; the parser has to
// count.
QByteArray listItem(const QByteArray& text, int numberingId, int level = 0) {
    return paragraph(text, "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\"" +
                               QByteArray::number(numberingId) + "\"/></w:numPr>");
}

// A Word document of `body` and further parts, each named by the main part's relationships with its
// kind ("header", "footnotes", …).
QByteArray docxOf(const QByteArray& body,
                  const QList<std::tuple<QByteArray, QString, QByteArray>>& parts = {}) {
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<ArchiveMember> members{
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("word/document.xml"), wordPart("document", "<w:body>" + body + "</w:body>")}};
    // Ids follow the order of parts, starting at rId1. A relationship target is relative to the
    // word folder while an archive member needs its full path, so the same part is "header1.xml"
    // in the relationships and "word/header1.xml" in the archive.
    int id = 1;
    for (const auto& [kind, name, xml] : parts) {
        rels += "<Relationship Id=\"rId" + QByteArray::number(id++) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind +
                "\" Target=\"" + name.toUtf8() + "\"/>";
        members.append({QStringLiteral("word/") + name, xml});
    }
    // Added last because rels is complete only after the loop. Without further parts it is still
    // written, as an empty list of relationships.
    members.append({QStringLiteral("word/_rels/document.xml.rels"), rels + "</Relationships>"});
    return OfficeFiles::archiveOf(members);
}

// One document and what its text must be. content compares the whole text; contentHas and
// contentLacks serve rows whose output is too long to spell out or whose exact length is not
// fixed. makeBytes is a plain function pointer, so a row can use a function or a lambda without
// captures, and the document is built when its test runs, not when the table is set up. Rows use
// designated initialisers, which must follow the order of these fields.
struct DocumentRow {
    const char* name;
    QString path;
    QByteArray (*makeBytes)();
    std::optional<QString> content = std::nullopt;
    // Texts the content must hold, in this order.
    QStringList contentHas = {};
    // Texts the content must not hold.
    QStringList contentLacks = {};
};

// GoogleTest finds this overload through argument-dependent lookup and prints the row's name where
// it would otherwise dump the bytes of the struct.
void PrintTo(const DocumentRow& row, std::ostream* out) {
    *out << row.name;
}

class OfficeDocumentText : public testing::TestWithParam<DocumentRow> {};

// Parses the document under its path and a generic media type, so the format has to be told from
// the path or the bytes. Then it applies whichever of the three checks the row fills in; a row
// with none of them would pass on success alone.
TEST_P(OfficeDocumentText, GivesWhatAReaderSees) {
    const DocumentRow& row = GetParam();
    const FileParseResult result =
        FileParser::parse(row.makeBytes(), row.path, QStringLiteral("application/octet-stream"));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    if (row.content) {
        EXPECT_EQ(result.content, *row.content);
    }
    // The next search starts at the end of the last match, so the texts must occur in the listed
    // order and cannot overlap. A text that is not found is reported and leaves this position as
    // it was, so the texts after it are still looked for.
    qsizetype from = 0;
    for (const QString& expected : row.contentHas) {
        const qsizetype at = result.content.indexOf(expected, from);
        EXPECT_GE(at, 0) << "missing after " << from << ": " << expected.toStdString() << "\nin:\n"
                         << result.content.left(4000).toStdString();
        from = at < 0 ? from : at + expected.size();
    }
    for (const QString& unexpected : row.contentLacks) {
        EXPECT_FALSE(result.content.contains(unexpected)) << unexpected.toStdString();
    }
}

// Four lists over three definitions. Lists 1 and 3 share definition 0, with "1." on the first
// level and "1.a)" on the second, where %1 stands for the number of the outer level; list 3
// overrides its start with 10. List 2 is a bullet given as a character of the Symbol font, which
// has to come out as an ordinary "•". List 4 counts in upper-case Roman numerals.
const QByteArray kNumbering = wordPart(
    "numbering",
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText "
    "w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2)\"/>"
    "</w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
    "<w:lvlText w:val=\"\xef\x82\xb7\"/><w:rPr><w:rFonts w:ascii=\"Symbol\" "
    "w:hAnsi=\"Symbol\"/></w:rPr></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
    "<w:startOverride w:val=\"10\"/></w:lvlOverride></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"2\"/></w:num>");

// ListNumber brings list 4 with it, and MyList has no numbering of its own but is based on
// ListNumber. A paragraph styled MyList is therefore numbered only if the parser follows basedOn.
const QByteArray kListStyles = wordPart(
    "styles",
    "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr>"
    "</w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"MyList\"><w:basedOn w:val=\"ListNumber\"/>"
    "</w:style>");

// Writes the same text box twice, as the modern drawing in mc:Choice and as the older picture in
// mc:Fallback, which are alternatives for one box. The expected text holds its lines once, so a
// parser that read both branches would fail here. The box sits inside a run of the "May 1, 2017"
// paragraph, yet its paragraphs must start on lines of their own.
QByteArray wordTextBoxDocument() {
    const QByteArray box =
        "<w:txbxContent>" + paragraph("Using Word") + paragraph("second box line") + "</w:txbxContent>";
    return docxOf(
        "<w:p><w:r><w:t>May 1, 2017</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
        "<w:drawing><wps:txbx>" +
        box +
        "</wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
        "<v:textbox>" +
        box + "</v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>" + paragraph("After"));
}

// Row names become test names, so they must be unique within the suite and made of letters, digits
// and underscores. The prefix Word keeps them apart from the other suites that use the same
// fixture.
INSTANTIATE_TEST_SUITE_P(
    Word, OfficeDocumentText,
    testing::Values(
        DocumentRow{
            .name = "docx_headers_and_footers_once_after_the_body",
            .path = QStringLiteral("letter.docx"),
            .makeBytes =
                [] {
                    // header1 and header2 get identical bytes and must be given once, so "Acme
                    // Corp" appears a single time. The empty second paragraph must not leave a
                    // blank line. header3 differs, so its text joins the same Header section.
                    const QByteArray header = wordPart("hdr", paragraph("Acme Corp") + paragraph(""));
                    return docxOf(
                        paragraph("Body"),
                        {{"header", QStringLiteral("header1.xml"), header},
                         {"header", QStringLiteral("header2.xml"), header},
                         {"header", QStringLiteral("header3.xml"), wordPart("hdr", paragraph("Title page"))},
                         {"footer", QStringLiteral("footer1.xml"), wordPart("ftr", paragraph("Page 1"))}});
                },
            .content =
                QStringLiteral("Body\n\n--- Header ---\nAcme Corp\nTitle page\n\n--- Footer ---\nPage 1")},
        DocumentRow{
            .name = "docx_notes_and_comments_after_the_body_with_their_marks",
            .path = QStringLiteral("notes.docx"),
            .makeBytes =
                [] {
                    // The references come in the order footnote 5, endnote 2, comment 0, footnote
                    // 2. Marks follow this order and not the ids, so footnote 5 becomes [^1] and
                    // footnote 2 becomes [^2]. Endnotes count in Roman numerals and comments with
                    // a c, which keeps footnote 2 and endnote 2 apart although they share an id.
                    const QByteArray body =
                        "<w:p><w:r><w:t>Some text</w:t></w:r><w:r><w:footnoteReference w:id=\"5\"/></w:r>"
                        "<w:r><w:t xml:space=\"preserve\"> and more</w:t></w:r><w:r><w:endnoteReference "
                        "w:id=\"2\"/></w:r><w:commentRangeStart w:id=\"0\"/><w:r><w:t "
                        "xml:space=\"preserve\"> "
                        "checked</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference "
                        "w:id=\"0\"/></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>";
                    // The line drawn above footnotes is itself stored as a footnote, marked by its
                    // type. Nothing in the body refers to it, and it must not show up in the list
                    // of notes.
                    const QByteArray separator =
                        "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
                        "</w:footnote>";
                    // The footnotes part stores id 2 before id 5, the reverse of the reading
                    // order, so the notes have to be listed by their marks. The two paragraphs of
                    // the first note are joined with a blank, the leading blank of the second note
                    // is dropped, and a comment is preceded by its author but not its date.
                    return docxOf(
                        body,
                        {{"footnotes", QStringLiteral("footnotes.xml"),
                          wordPart(
                              "footnotes",
                              separator +
                                  "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t "
                                  "xml:space=\"preserve\"> Second note.</w:t></w:r></w:p></w:footnote>"
                                  "<w:footnote w:id=\"5\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>First "
                                  "note.</w:t></w:r></w:p><w:p><w:r><w:t>Its second paragraph.</w:t></w:r>"
                                  "</w:p></w:footnote>")},
                         {"endnotes", QStringLiteral("endnotes.xml"),
                          wordPart("endnotes",
                                   "<w:endnote w:id=\"2\">" + paragraph("An endnote.") + "</w:endnote>")},
                         {"comments", QStringLiteral("comments.xml"),
                          wordPart("comments",
                                   "<w:comment w:id=\"0\" w:author=\"Ann Lee\" w:date=\"2024-01-01\">" +
                                       paragraph("Is this right?") + "</w:comment>")}});
                },
            .content = QStringLiteral(
                "Some text[^1] and more[^i] checked[^c1][^2]\n\n--- Footnotes ---\n[^1]: First note. Its "
                "second "
                "paragraph.\n[^2]: Second note.\n\n--- Endnotes ---\n[^i]: An endnote.\n\n--- Comments ---\n"
                "[^c1]: Ann Lee: Is this right?")},
        DocumentRow{.name = "docx_text_box_paragraphs_stand_apart_from_their_anchor",
                    .path = QStringLiteral("box.docx"),
                    .makeBytes = wordTextBoxDocument,
                    .content = QStringLiteral("May 1, 2017\nUsing Word\nsecond box line\nAfter")},
        DocumentRow{
            .name = "docx_tracked_move_is_given_at_its_new_place_only",
            .path = QStringLiteral("moved.docx"),
            .makeBytes =
                [] {
                    // The moved sentence is stored at both places, and text is expected from
                    // w:moveTo only. The paragraph it left is then empty and must not add a line,
                    // which is why the result starts with "Staying.". Deleted text is dropped and
                    // inserted text is kept together with its leading blank.
                    return docxOf(
                        "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"move1\"/><w:moveFrom w:id=\"2\">"
                        "<w:r><w:t>Moved sentence.</w:t></w:r></w:moveFrom><w:moveFromRangeEnd "
                        "w:id=\"1\"/></w:p>" +
                        paragraph("Staying.") +
                        "<w:p><w:moveTo w:id=\"3\"><w:r><w:t>Moved sentence.</w:t></w:r></w:moveTo>"
                        "<w:del w:id=\"4\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
                        "<w:ins w:id=\"5\"><w:r><w:t xml:space=\"preserve\"> "
                        "added</w:t></w:r></w:ins></w:p>");
                },
            .content = QStringLiteral("Staying.\nMoved sentence. added")},
        DocumentRow{
            .name = "docx_symbols_of_symbol_fonts",
            .path = QStringLiteral("symbols.docx"),
            .makeBytes =
                [] {
                    // The code in w:sym means something only together with its font: F0FC in
                    // Wingdings is a tick and F061 in Symbol is alpha. Arial is no symbol font, so
                    // 2192 is taken as the Unicode arrow itself.
                    return docxOf(
                        "<w:p><w:r><w:t xml:space=\"preserve\">Done </w:t><w:sym w:font=\"Wingdings\" "
                        "w:char=\"F0FC\"/><w:t xml:space=\"preserve\">, angle </w:t><w:sym w:font=\"Symbol\" "
                        "w:char=\"F061\"/><w:sym w:font=\"Arial\" w:char=\"2192\"/></w:r></w:p>");
                },
            .content = QStringLiteral("Done ✔, angle α→")},
        DocumentRow{.name = "docx_list_numbers_and_bullets_as_shown",
                    .path = QStringLiteral("lists.docx"),
                    .makeBytes =
                        [] {
                            // Numbers run on per list and level, and a deeper level restarts after
                            // an item above it: 1.a), 1.b), then 2. and 2.a). List 3 begins at its
                            // override of 10 and goes on to 11. "Styled" and "Styled two" reach
                            // list 4 through different styles but share its counter, giving I. and
                            // II. The last paragraph has the same style, but numbering id 0 in its
                            // own properties switches the number off.
                            return docxOf(listItem("One", 1) + listItem("Sub", 1, 1) +
                                              listItem("Sub again", 1, 1) + listItem("Two", 1) +
                                              listItem("Sub after two", 1, 1) + listItem("Dot", 2) +
                                              listItem("Jump to new list at 10", 3) + listItem("Eleven", 3) +
                                              paragraph("Styled", "<w:pStyle w:val=\"MyList\"/>") +
                                              paragraph("Styled two", "<w:pStyle w:val=\"ListNumber\"/>") +
                                              paragraph("Plain",
                                                        "<w:pStyle w:val=\"ListNumber\"/><w:numPr><w:numId "
                                                        "w:val=\"0\"/></w:numPr>"),
                                          {{"numbering", QStringLiteral("numbering.xml"), kNumbering},
                                           {"styles", QStringLiteral("styles.xml"), kListStyles}});
                        },
                    .content = QStringLiteral(
                        "1. One\n  1.a) Sub\n  1.b) Sub again\n2. Two\n  2.a) Sub after two\n• Dot\n"
                        "10. Jump to new list at 10\n11. Eleven\nI. Styled\nII. Styled two\nPlain")},
        DocumentRow{.name = "docx_table_as_a_markdown_table",
                    .path = QStringLiteral("table.docx"),
                    .makeBytes =
                        [] {
                            // The extra properties go inside w:tcPr, next to the width, where a
                            // column span belongs.
                            const auto cell = [](const QByteArray& inner, const QByteArray& properties = {}) {
                                return "<w:tc><w:tcPr><w:tcW w:w=\"100\"/>" + properties + "</w:tcPr>" +
                                       inner + "</w:tc>";
                            };
                            // The first row fixes three columns. In the second, the two paragraphs
                            // of a cell are joined with a blank, the pipe in "a|b" is escaped so
                            // it cannot split the cell, and "wide" spans two columns and is
                            // followed by an empty one. In the third, the nested table is
                            // flattened into its cell, its own separator escaped as well, and two
                            // empty cells fill the row up to three.
                            return docxOf(
                                paragraph("Before") + "<w:tbl><w:tblPr/><w:tblGrid/><w:tr>" +
                                cell(paragraph("Name")) + cell(paragraph("Note")) + cell(paragraph("Size")) +
                                "</w:tr><w:tr>" + cell(paragraph("a|b") + paragraph("second line")) +
                                cell(paragraph("wide"), "<w:gridSpan w:val=\"2\"/>") + "</w:tr><w:tr>" +
                                cell("<w:tbl><w:tr>" + cell(paragraph("in")) + cell(paragraph("ner")) +
                                     "</w:tr></w:tbl>" + paragraph("")) +
                                "</w:tr></w:tbl>" + paragraph("After"));
                        },
                    .content = QStringLiteral(
                        "Before\n\n| Name | Note | Size |\n|---|---|---|\n| a\\|b second line | wide |  |\n"
                        "| in \\| ner |  |  |\n\nAfter")}),
    [](const testing::TestParamInfo<DocumentRow>& info) { return std::string(info.param.name); });

// A format code, a cell value and the text a sheet shows for the two. For dates the value is a
// count of days with the time of day as its fraction. date1904 picks the later starting point:
// 42735 there is the same day as 44197 in the usual system, 2021-01-01, a difference of 1462 days.
struct FormatRow {
    const char* name;
    QString code;
    double value;
    QString shown;
    bool date1904 = false;
};

// Shows a failing row by its name, as the overload for DocumentRow does.
void PrintTo(const FormatRow& row, std::ostream* out) {
    *out << row.name;
}

class SheetNumberFormats : public testing::TestWithParam<FormatRow> {};

// Bracketed units count elapsed time and do not wrap: 10.6320601851852 days are 255 hours, 10
// minutes and 10 seconds, and 0.0425 days are 61 minutes and 12 seconds. Without brackets the same
// letters mean a time of day, so 0.75 is 6:00 PM. The letter m after an hour means minutes, which
// is why "hh:mm" gives 12:15 for a fraction of 0.5104166667.
TEST_P(SheetNumberFormats, ShowTheValueAsTheSheetDoes) {
    const FormatRow& row = GetParam();
    // Rounding happens before the value is split into fields. 44197.99999999 is less than a
    // thousandth of a second short of midnight, so it must carry into the next day and show
    // 2021-01-02 00:00:00.
    EXPECT_EQ(SheetNumberFormat(row.code).format(row.value, row.date1904), row.shown)
        << row.code.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SheetNumberFormats,
    testing::Values(
        FormatRow{"iso_date", QStringLiteral("yyyy-mm-dd"), 44197, QStringLiteral("2021-01-01")},
        FormatRow{"date_of_the_1904_system", QStringLiteral("yyyy-mm-dd"), 42735,
                  QStringLiteral("2021-01-01"), true},
        FormatRow{"leap_day_the_1900_system_counts", QStringLiteral("d mmmm yyyy"), 60,
                  QStringLiteral("29 February 1900")},
        FormatRow{"day_before_the_leap_day", QStringLiteral("m/d/yy"), 59, QStringLiteral("2/28/00")},
        FormatRow{"day_after_the_leap_day", QStringLiteral("dddd, mmm d"), 61,
                  QStringLiteral("Thursday, Mar 1")},
        FormatRow{"elapsed_hours", QStringLiteral("[h]:mm:ss"), 10.6320601851852,
                  QStringLiteral("255:10:10")},
        FormatRow{"elapsed_minutes", QStringLiteral("[mm]:ss"), 0.0425, QStringLiteral("61:12")},
        FormatRow{"time_of_day_twelve_hours", QStringLiteral("h:mm AM/PM"), 0.75, QStringLiteral("6:00 PM")},
        FormatRow{"minutes_not_months_after_hours", QStringLiteral("hh:mm"), 44197.5104166667,
                  QStringLiteral("12:15")},
        FormatRow{"date_and_time_rounded_to_the_second", QStringLiteral("yyyy-mm-dd hh:mm:ss"),
                  44197.99999999, QStringLiteral("2021-01-02 00:00:00")},
        FormatRow{"fraction_of_a_second", QStringLiteral("mm:ss.0"), 0.000011574, QStringLiteral("00:01.0")},
        FormatRow{"percent_rounded", QStringLiteral("0.0%"), 0.93827160493827155, QStringLiteral("93.8%")},
        FormatRow{"thousands", QStringLiteral("#,##0"), 6000, QStringLiteral("6,000")},
        FormatRow{"thousands_with_decimals", QStringLiteral("#,##0.00"), 1234567.891,
                  QStringLiteral("1,234,567.89")},
        FormatRow{"scaled_by_thousands", QStringLiteral("#,##0,\"k\""), 12345678, QStringLiteral("12,346k")},
        FormatRow{"negative_in_parentheses", QStringLiteral("#,##0.00;(#,##0.00)"), -1234.5,
                  QStringLiteral("(1,234.50)")},
        FormatRow{"negative_with_its_sign", QStringLiteral("0.00"), -2.5, QStringLiteral("-2.50")},
        FormatRow{"zero_section", QStringLiteral("0;-0;\"nil\""), 0, QStringLiteral("nil")},
        FormatRow{"currency_tag_and_colour", QStringLiteral("[$€-407]#,##0.00;[Red]-[$€-407]#,##0.00"), -5,
                  QStringLiteral("-€5.00")},
        FormatRow{"condition_picks_the_section", QStringLiteral("[>=1000]#,##0,\"K\";0"), 25000,
                  QStringLiteral("25K")},
        FormatRow{"optional_decimals", QStringLiteral("0.##"), 3.1, QStringLiteral("3.1")},
        FormatRow{"scientific", QStringLiteral("0.00E+00"), 123456, QStringLiteral("1.23E+05")},
        FormatRow{"fraction", QStringLiteral("# ?/?"), 2.5, QStringLiteral("2 1/2")},
        FormatRow{"text_literals_around_the_number", QStringLiteral("\"Total: \"0\" units\""), 7,
                  QStringLiteral("Total: 7 units")},
        FormatRow{"general_in_its_shortest_form", QStringLiteral("General"), 1.2010000000000001,
                  QStringLiteral("1.201")},
        FormatRow{"general_keeps_fifteen_digits", QStringLiteral("General"), 0.1 + 0.2,
                  QStringLiteral("0.3")},
        FormatRow{"general_large_number", QStringLiteral("General"), 123456789012,
                  QStringLiteral("123456789012")}),
    [](const testing::TestParamInfo<FormatRow>& info) { return std::string(info.param.name); });

// The default namespace covers the plain element names of the sheet parts, and r is needed for the
// r:id that ties a sheet to its relationship.
const QByteArray kSheetNamespace =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A workbook of the sheets (name, state, sheetData XML) with these styles and shared strings.
QByteArray xlsxOf(const QList<std::tuple<QByteArray, QByteArray, QByteArray>>& sheets,
                  const QByteArray& styles, const QByteArray& sharedStrings = {},
                  const QByteArray& workbookProperties = {}, const QList<ArchiveMember>& more = {}) {
    // The workbook properties go ahead of the sheet list; the row for the 1904 date system passes
    // its date1904 flag this way.
    QByteArray workbook = "<workbook " + kSheetNamespace + ">" + workbookProperties + "<sheets>";
    // The styles relationship uses the id rIdS so that it cannot clash with the rId1, rId2 and so
    // on given to the sheets in the loop.
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/>";
    QList<ArchiveMember> members{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    // One number ties a sheet together: it forms the sheetId, the relationship id and the name of
    // the worksheet part. For index 0 that is 1, rId1 and sheet1.xml. A sheet with an empty state
    // gets no state attribute and so counts as visible.
    for (qsizetype index = 0; index < sheets.size(); ++index) {
        const auto& [name, state, data] = sheets[index];
        const QByteArray number = QByteArray::number(index + 1);
        workbook += "<sheet name=\"" + name + "\" sheetId=\"" + number + "\" " +
                    (state.isEmpty() ? QByteArray() : "state=\"" + state + "\" ") + "r:id=\"rId" + number +
                    "\"/>";
        // The sheet relationships carry no Type, so a sheet has to be found through its id.
        rels += "<Relationship Id=\"rId" + number + "\" Target=\"worksheets/sheet" + number + ".xml\"/>";
        // data is pasted between the sheetData tags unchecked. A caller can therefore close that
        // element, add others and open a new one, as the row with headers and footers does.
        members.append(
            {QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1),
             "<worksheet " + kSheetNamespace + "><sheetData>" + data + "</sheetData></worksheet>"});
    }
    // The styles are named by a relationship but the shared strings are not, so the rows that use
    // them depend on the parser finding xl/sharedStrings.xml by its usual path. The part is
    // written even when there are no strings.
    members += {
        {QStringLiteral("xl/workbook.xml"), workbook + "</sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>"},
        {QStringLiteral("xl/styles.xml"), "<styleSheet " + kSheetNamespace + ">" + styles + "</styleSheet>"},
        {QStringLiteral("xl/sharedStrings.xml"), "<sst " + kSheetNamespace + ">" + sharedStrings + "</sst>"}};
    return OfficeFiles::archiveOf(members + more);
}

// Styles 0 General, 1 a date (built-in 14), 2 percent (built-in 10), 3 thousands (built-in 3), 4 a custom
// duration, 5 a custom date and time.
const QByteArray kCellStyles =
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"165\" "
    "formatCode=\"d\\-mmm\\-yyyy\\ h:mm\"/></numFmts><cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf "
    "numFmtId=\"14\" "
    "applyNumberFormat=\"1\"/><xf numFmtId=\"10\"/><xf numFmtId=\"3\"/><xf numFmtId=\"164\"/><xf "
    "numFmtId=\"165\"/>"
    "</cellXfs>";

// Rows of a number and a text, the text padded by `padding` dots.
QByteArray rowsOfNumbers(int rows, int padding = 0) {
    QByteArray data;
    // Row numbers start at 1, as cell references do. Row 2 becomes the number 2 in A2 and the
    // inline text "value of row 2" in B2, so these sheets need no shared strings.
    for (int row = 1; row <= rows; ++row) {
        data += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\"><v>" +
                QByteArray::number(row) + "</v></c><c r=\"B" + QByteArray::number(row) +
                "\" t=\"inlineStr\"><is><t>value of row " + QByteArray::number(row) +
                QByteArray(padding, '.') + "</t></is></c></row>";
    }
    return data;
}

// A sheet of rows that pass the text budget.
QByteArray rowsPastTheBudget() {
    // 3000 rows with 1000 dots each make more than three million characters, which has to stay
    // above FileParserLimits::kMaxTextChars. If that limit were raised past this amount, nothing
    // would be cut and the tests of the cut line would fail.
    return rowsOfNumbers(3000, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, OfficeDocumentText,
    testing::Values(
        DocumentRow{.name = "xlsx_values_as_the_sheet_shows_them",
                    .path = QStringLiteral("formats.xlsx"),
                    .makeBytes =
                        [] {
                            // The attribute s is an index into kCellStyles, so 44197 is a date in
                            // A1 and plain numbers elsewhere take the format of their own cell. In
                            // the second row the escaped carriage return and line feed become one
                            // blank, while _x005F_ stands for an underscore, so what follows stays
                            // "_x0041_" and is not decoded a second time. The formula cell shows
                            // its stored result, and the four cells are filled up to the six
                            // columns of the first row.
                            return xlsxOf({{"Data",
                                            {},
                                            "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44197</v></c><c r=\"B1\" "
                                            "s=\"2\"><v>0.93827160493827155"
                                            "</v></c><c r=\"C1\" s=\"3\"><v>6000</v></c><c r=\"D1\" "
                                            "s=\"4\"><v>10.6320601851852</v></c>"
                                            "<c r=\"E1\"><v>1.2010000000000001</v></c><c r=\"F1\" "
                                            "s=\"5\"><v>44197.75</v></c></row>"
                                            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" "
                                            "t=\"str\"><f>A1</f><v>a_x000D_b"
                                            "</v></c><c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" "
                                            "t=\"e\"><v>#DIV/0!</v></c></row>"}},
                                          kCellStyles,
                                          "<si><t>line_x000D__x000A_next _x005F_x0041_</t></si>");
                        },
                    .content = QStringLiteral(
                        "## Data\n\n| 2021-01-01 | 93.83% | 6,000 | 255:10:10 | 1.201 | 1-Jan-2021 18:00 |\n"
                        "|---|---|---|---|---|---|\n| line next _x0041_ | a b | TRUE | #DIV/0! |  |  |\n")},
        DocumentRow{.name = "xlsx_dates_of_a_1904_workbook",
                    .path = QStringLiteral("mac.xlsx"),
                    .makeBytes =
                        [] {
                            // Neither the row nor the cell has a reference, so their places follow
                            // from their order. A table of a single row is expected without the
                            // rule line that follows the first row of longer tables.
                            return xlsxOf({{"S", {}, "<row><c s=\"1\"><v>42735</v></c></row>"}}, kCellStyles,
                                          {}, "<workbookPr date1904=\"1\"/>");
                        },
                    .content = QStringLiteral("## S\n\n| 2021-01-01 |\n")},
        DocumentRow{.name = "xlsx_hidden_sheets_are_marked",
                    .path = QStringLiteral("hidden.xlsx"),
                    .makeBytes =
                        [] {
                            // Hidden sheets are given in full but marked in their heading. The
                            // states hidden and veryHidden get the same mark.
                            return xlsxOf({{"Shown", {}, "<row><c><v>1</v></c></row>"},
                                           {"Lookup", "hidden", "<row><c><v>2</v></c></row>"},
                                           {"Macros", "veryHidden", "<row><c><v>3</v></c></row>"}},
                                          kCellStyles);
                        },
                    .content = QStringLiteral("## Shown\n\n| 1 |\n\n## Lookup (hidden)\n\n| 2 |\n\n"
                                              "## Macros (hidden)\n\n| 3 |\n")},
        DocumentRow{
            .name = "xlsx_printed_headers_footers_and_comments_after_the_table",
            .path = QStringLiteral("commented.xlsx"),
            .makeBytes =
                [] {
                    // The data closes sheetData early, inserts the header and footer, and opens an
                    // empty sheetData to match the closing tag that xlsxOf() adds. Of the header
                    // codes, the section, font and size ones disappear, a doubled ampersand
                    // becomes one, and the page fields leave nothing, so "Page &P of &N" reads
                    // "Page of". Two blanks separate the left and right sections. The comment gets
                    // its author in front although its text already starts with the name, hence
                    // "Ann: Ann:".
                    return xlsxOf(
                        {{"S",
                          {},
                          "<row r=\"1\"><c "
                          "r=\"A1\"><v>5</v></c></row></sheetData><headerFooter><oddHeader>&amp;L&amp;"
                          "\"Arial,Bold\"&amp;12Sales &amp;&amp; costs&amp;RPage &amp;P of "
                          "&amp;N</oddHeader><oddFooter>"
                          "&amp;CConfidential</oddFooter></headerFooter><sheetData>"}},
                        kCellStyles, {}, {},
                        {{QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                          "<Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" "
                          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                          "relationships/comments\" Target=\"../comments1.xml\"/></Relationships>"},
                         {QStringLiteral("xl/comments1.xml"),
                          "<comments " + kSheetNamespace +
                              "><authors><author>Ann</author></authors><commentList>"
                              "<comment ref=\"A1\" authorId=\"0\"><text><r><t>Ann:</t></r><r><t "
                              "xml:space=\"preserve\">"
                              "\n Check this</t></r></text></comment></commentList></comments>"}});
                },
            .content = QStringLiteral(
                "## S\n\n| 5 |\n\nHeader: Sales & costs  Page of\nFooter: Confidential\n"
                "Comments:\nA1: Ann: Ann: Check this\n")},
        DocumentRow{.name = "xlsx_keeps_rows_past_a_hundred",
                    .path = QStringLiteral("long.xlsx"),
                    .makeBytes =
                        [] {
                            // Without padding, 3000 rows stay within the text budget, so the last
                            // row must be present. Row 101 guards against a limit of a hundred
                            // rows.
                            return xlsxOf({{"S", {}, rowsOfNumbers(3000)}}, kCellStyles);
                        },
                    .contentHas = {QStringLiteral("| 1 | value of row 1 |\n|---|---|\n"),
                                   QStringLiteral("| 101 | value of row 101 |\n"),
                                   QStringLiteral("| 3000 | value of row 3000 |\n")},
                    .contentLacks = {QStringLiteral("more rows")}},
        DocumentRow{.name = "xlsx_cut_line_counts_the_rows_and_sheets_left_out",
                    .path = QStringLiteral("huge.xlsx"),
                    .makeBytes =
                        [] {
                            // The budget runs out within the first sheet, so the line at the end
                            // must count both sheets after it and the second one must not even get
                            // a heading. The number of rows left out depends on the limit, so the
                            // expected text starts after it.
                            return xlsxOf({{"Big", {}, rowsPastTheBudget()},
                                           {"Next", {}, "<row><c><v>1</v></c></row>"},
                                           {"Last", {}, "<row><c><v>1</v></c></row>"}},
                                          kCellStyles);
                        },
                    .contentHas = {QStringLiteral("| 1 | value of row 1."),
                                   QStringLiteral("rows) and the 2 sheets after it was left out.]\n")},
                    .contentLacks = {QStringLiteral("## Next")}},
        DocumentRow{.name = "xlsx_row_of_cells_without_references_stops_at_the_last_column",
                    .path = QStringLiteral("wide.xlsx"),
                    .makeBytes =
                        [] {
                            // 16,383 empty cells and the one holding 1 fill the 16,384 columns a
                            // sheet can have. The 30,000 cells after that have no column left and
                            // must be dropped, so the row ends with 1 and no cell starting with 2
                            // follows.
                            return xlsxOf(
                                {{"S",
                                  {},
                                  "<row>" + QByteArray("<c t=\"n\"/>").repeated(16'383) + "<c><v>1</v></c>" +
                                      QByteArray("<c><v>2</v></c>").repeated(30'000) + "</row>"}},
                                kCellStyles);
                        },
                    .contentHas = {QStringLiteral("|  | 1 |\n")},
                    .contentLacks = {QStringLiteral("| 2")}}),
    [](const testing::TestParamInfo<DocumentRow>& info) { return std::string(info.param.name); });

// Declared on the root of the slides, notes, comments and presentation; the chart and the diagram
// declare their own namespaces because they use other prefixes.
const QByteArray kPresentationNamespaces =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

QByteArray drawingParagraph(const QByteArray& text) {
    return "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + text + "</a:t></a:r></a:p>";
}

// A shape with a text body. placeholder becomes the type of a p:ph element, such as title, ftr or
// sldNum, and when it is empty the element is left out, which makes an ordinary text box. Empty
// paragraphs give a shape without text, as used for the slide image on the notes page.
QByteArray shape(const QByteArray& paragraphs, const QByteArray& placeholder = {}) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" +
           (placeholder.isEmpty() ? QByteArray() : "<p:ph type=\"" + placeholder + "\"/>") +
           "</p:nvPr></p:nvSpPr><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
}

// A presentation of one slide with a table, and its notes, chart, diagram and comments, and a second,
// hidden slide.
QByteArray presentationWithSlideParts() {
    const auto rels = [](const QByteArray& relationships) {
        return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
               relationships + "</Relationships>";
    };
    // Ids need to be unique only within one relationships part, so rId1 and rId2 can appear both
    // for the first slide and for the presentation.
    const auto relationship = [](const char* id, const char* kind, const char* target) {
        return QByteArray("<Relationship Id=\"") + id +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind +
               "\" Target=\"" + target + "\"/>";
    };
    const QByteArray cell = "<a:tc><a:txBody><a:bodyPr/>%</a:txBody><a:tcPr/></a:tc>";
    // cell is const and is copied before the replacement, so the template with its "%" is still
    // whole for the next cell.
    const auto tableCell = [&cell](const QByteArray& text) {
        return QByteArray(cell).replace("%", drawingParagraph(text));
    };
    const QByteArray table = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblGrid/><a:tr>" +
                             tableCell("Quarter") + tableCell("Sales") + "</a:tr><a:tr>" + tableCell("Q1") +
                             tableCell("1,200") +
                             "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // The expected text follows the order of the shapes: title, table, footer. A footer placed on
    // the slide itself is part of what a reader sees and is kept.
    const QByteArray slide1 = "<p:sld " + kPresentationNamespaces + "><p:cSld><p:spTree>" +
                              shape(drawingParagraph("Results"), "title") + table +
                              shape(drawingParagraph("Footer text"), "ftr") + "</p:spTree></p:cSld></p:sld>";
    // show="0" is what marks the slide as hidden. Its text is still given, under a heading that
    // says so.
    const QByteArray slide2 = "<p:sld " + kPresentationNamespaces + " show=\"0\"><p:cSld><p:spTree>" +
                              shape(drawingParagraph("Backup")) + "</p:spTree></p:cSld></p:sld>";
    // Of the three shapes on the notes page, the text alone is expected. The slide image has no
    // text, and the "1" of the slide number placeholder must be left out.
    const QByteArray notes = "<p:notes " + kPresentationNamespaces + "><p:cSld><p:spTree>" +
                             shape({}, "sldImg") + shape(drawingParagraph("Say the numbers slowly.")) +
                             shape(drawingParagraph("1"), "sldNum") + "</p:spTree></p:cSld></p:notes>";
    // The chart is read from the values cached in its XML. The title, the series name and the
    // categories are expected, but the cached 1200 is not. Q2 has no value, and it is listed among
    // the categories all the same.
    const QByteArray chart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:title><c:tx><c:rich>" +
        drawingParagraph("Sales by quarter") +
        "</c:rich></c:tx></c:title><c:plotArea><c:barChart><c:ser><c:tx><c:strRef><c:strCache><c:pt "
        "idx=\"0\">"
        "<c:v>Sales</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache><c:pt "
        "idx=\"0\"><c:v>Q1"
        "</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2</c:v></c:pt></c:strCache></c:strRef></c:cat><c:val><c:numRef>"
        "<c:numCache><c:pt "
        "idx=\"0\"><c:v>1200</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart>"
        "</c:plotArea></c:chart></c:chartSpace>";
    // Each point of the diagram becomes a line of its own, in stored order.
    const QByteArray diagram =
        "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst><dgm:pt "
        "modelId=\"1\"><dgm:t>" +
        drawingParagraph("Plan") + "</dgm:t></dgm:pt><dgm:pt modelId=\"2\"><dgm:t>" +
        drawingParagraph("Build") + "</dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>";
    const QByteArray comments = "<p:cmLst " + kPresentationNamespaces +
                                "><p:cm authorId=\"0\" idx=\"1\"><p:text>Check Q1</p:text></p:cm></p:cmLst>";
    // The notes part stands before the slides in the archive, so reading members in archive order
    // would put its text in the wrong place. Slide order comes from the sldIdLst of the
    // presentation through its relationships. The first slide also names a layout part that the
    // archive does not hold, and the parse must succeed without it.
    return OfficeFiles::archiveOf(
        {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
         {QStringLiteral("ppt/notesSlides/notesSlide1.xml"), notes},
         {QStringLiteral("ppt/slides/slide1.xml"), slide1},
         {QStringLiteral("ppt/slides/slide2.xml"), slide2},
         {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"),
          rels(relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
               relationship("rId2", "notesSlide", "../notesSlides/notesSlide1.xml") +
               relationship("rId3", "comments", "../comments/comment1.xml") +
               relationship("rId4", "chart", "../charts/chart1.xml") +
               relationship("rId5", "diagramData", "../diagrams/data1.xml"))},
         {QStringLiteral("ppt/charts/chart1.xml"), chart},
         {QStringLiteral("ppt/diagrams/data1.xml"), diagram},
         {QStringLiteral("ppt/comments/comment1.xml"), comments},
         {QStringLiteral("ppt/presentation.xml"),
          "<p:presentation " + kPresentationNamespaces +
              "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/><p:sldId id=\"257\" r:id=\"rId2\"/>"
              "</p:sldIdLst></p:presentation>"},
         {QStringLiteral("ppt/_rels/presentation.xml.rels"),
          rels(relationship("rId1", "slide", "slides/slide1.xml") +
               relationship("rId2", "slide", "slides/slide2.xml"))}});
}

// The parts belonging to a slide follow its own text in the order chart, diagram, comments, notes,
// before the next slide begins. Their order in the slide's relationships is different, with the
// notes ahead of the rest.
INSTANTIATE_TEST_SUITE_P(
    Presentations, OfficeDocumentText,
    testing::Values(DocumentRow{
        .name = "pptx_tables_charts_diagrams_comments_and_notes_of_each_slide",
        .path = QStringLiteral("deck.pptx"),
        .makeBytes = presentationWithSlideParts,
        .content = QStringLiteral(
            "--- Slide 1 ---\nResults\n\n| Quarter | Sales |\n|---|---|\n| Q1 | 1,200 |\n\n"
            "Footer text\nChart:\nTitle: Sales by quarter\nSeries: Sales\nCategories: Q1, Q2\n"
            "Diagram:\nPlan\nBuild\nComments:\nCheck Q1\nNotes:\nSay the numbers slowly.\n\n"
            "--- Slide 2 (hidden) ---\nBackup\n")}),
    [](const testing::TestParamInfo<DocumentRow>& info) { return std::string(info.param.name); });

// Shared by content.xml, styles.xml, the embedded object and the manifest, so one list covers the
// prefixes of the fragments below. The chart fragment uses one prefix more and declares it itself.
const QByteArray kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"";

// An OpenDocument package of content.xml (its automatic styles and body), styles.xml and more members.
QByteArray odfOf(const QByteArray& automaticStyles, const QByteArray& body, const QByteArray& styles = {},
                 const QList<ArchiveMember>& more = {}) {
    // The mimetype member names a text document for the .ods and .odp rows too. Those must still
    // come out as a sheet and as slides, so this member cannot be what decides the format.
    QList<ArchiveMember> members{
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("content.xml"),
         "<office:document-content " + kOdfNamespaces + "><office:automatic-styles>" + automaticStyles +
             "</office:automatic-styles><office:body>" + body + "</office:body></office:document-content>"}};
    // Without styles the archive has no styles.xml at all, so most rows also show that a document
    // parses without that part.
    if (!styles.isEmpty()) {
        members.append({QStringLiteral("styles.xml"), "<office:document-styles " + kOdfNamespaces + ">" +
                                                          styles + "</office:document-styles>"});
    }
    return OfficeFiles::archiveOf(members + more);
}

// L1 numbers its first level "1." and its second with letters. display-levels="2" puts the outer
// number in front, so the first nested item under 2 reads "2.a)". L2 has a bullet on its one
// level.
const QByteArray kOdfListStyles =
    "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\".\" "
    "style:num-format=\"1\"/><text:list-level-style-number text:level=\"2\" style:num-suffix=\")\" "
    "style:num-format=\"a\" text:display-levels=\"2\"/></text:list-style><text:list-style style:name=\"L2\">"
    "<text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"◦\"/></text:list-style>";

// These rows follow the same conventions for marks, tables and slide headings as the Office rows
// above, so a change to the common output usually has to be made in both places.
INSTANTIATE_TEST_SUITE_P(
    OpenDocuments, OfficeDocumentText,
    testing::Values(
        DocumentRow{
            .name = "odt_notes_and_comments_after_the_body_headers_and_footers_from_the_styles",
            .path = QStringLiteral("notes.odt"),
            .makeBytes =
                [] {
                    // Notes and comments are stored in the middle of the paragraph they belong to,
                    // so their text has to be lifted out and a mark left behind. The citation
                    // stored with a note must not be repeated next to that mark. The header for
                    // left pages has the same text as the other one and is given once. The page
                    // number in the footer is the text stored inside its field.
                    return odfOf(
                        {},
                        "<office:text><text:p>Some text<text:note text:id=\"ftn1\" "
                        "text:note-class=\"footnote\">"
                        "<text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote "
                        "text</text:p>"
                        "</text:note-body></text:note> with a footnote.</text:p><text:p>Before annotation"
                        "<office:annotation><dc:creator>Unknown "
                        "Author</dc:creator><dc:date>2013-04-05T19:34:46"
                        "</dc:date><text:p>YEAH!!!</text:p></office:annotation>after<text:note "
                        "text:note-class=\"endnote\"><text:note-citation>i</"
                        "text:note-citation><text:note-body>"
                        "<text:p>End</text:p></text:note-body></text:note></text:p></office:text>",
                        "<office:master-styles><style:master-page "
                        "style:name=\"Standard\"><style:header><text:p>"
                        "Acme</text:p></style:header><style:header-left><text:p>Acme</text:p></"
                        "style:header-left>"
                        "<style:footer><text:p>Page "
                        "<text:page-number>1</text:page-number></text:p></style:footer>"
                        "</style:master-page></office:master-styles>");
                },
            .content = QStringLiteral(
                "Some text[^1] with a footnote.\nBefore annotation[^c1]after[^i]\n\n"
                "--- Header ---\nAcme\n\n--- Footer ---\nPage 1\n\n--- Footnotes ---\n"
                "[^1]: Footnote text\n\n--- Endnotes ---\n[^i]: End\n\n--- Comments ---\n"
                "[^c1]: Unknown Author: YEAH!!!")},
        DocumentRow{
            .name = "odt_list_numbers_and_bullets_as_shown",
            .path = QStringLiteral("lists.odt"),
            .makeBytes =
                [] {
                    // attributes is joined straight to the tag name, so it must begin with a
                    // blank, as in " text:start-value".
                    const auto item = [](const QByteArray& text, const QByteArray& attributes = {}) {
                        return "<text:list-item" + attributes + "><text:p>" + text +
                               "</text:p></text:list-item>";
                    };
                    // A second paragraph in an item gets no number, so "Still two" stands bare.
                    // The nested list names no style and takes the second level of L1 from the
                    // list around it. The start value makes the next item 10, and
                    // continue-numbering carries the count over the paragraph between the two
                    // lists, which gives 11.
                    return odfOf(
                        kOdfListStyles,
                        "<office:text><text:list text:style-name=\"L1\">" + item("One") +
                            "<text:list-item><text:p>Two</text:p><text:p>Still two</text:p><text:list>" +
                            item("Nested") + item("Nested again") + "</text:list></text:list-item>" +
                            item("Jump to new list at 10", " text:start-value=\"10\"") +
                            "</text:list><text:p>Between</text:p><text:list text:style-name=\"L1\" "
                            "text:continue-numbering=\"true\">" +
                            item("Eleven") + "</text:list><text:list text:style-name=\"L2\">" + item("Dot") +
                            "</text:list></office:text>");
                },
            .content = QStringLiteral("1. One\n2. Two\nStill two\n  2.a) Nested\n  2.b) Nested again\n"
                                      "10. Jump to new list at 10\nBetween\n11. Eleven\n◦ Dot")},
        DocumentRow{
            .name = "odt_table_and_text_box",
            .path = QStringLiteral("table.odt"),
            .makeBytes =
                [] {
                    // The text box is anchored inside the "Dated May 1" paragraph but must come
                    // out on its own line. The row within table-header-rows is the first row of
                    // the table like any other. The covered cell behind "Ada" holds the place of
                    // the spanned column and shows up as an empty cell.
                    return odfOf(
                        {},
                        "<office:text><text:p>Dated May 1<draw:frame><draw:text-box><text:p>Boxed</text:p>"
                        "</draw:text-box></draw:frame></text:p><table:table><table:table-column/>"
                        "<table:table-header-rows><table:table-row><table:table-cell><text:p>Name</text:p>"
                        "</table:table-cell><table:table-cell><text:p>Age</text:p></table:table-cell>"
                        "</table:table-row></table:table-header-rows><table:table-row><table:table-cell "
                        "table:number-columns-spanned=\"2\"><text:p>Ada</text:p></table:table-cell>"
                        "<table:covered-table-cell/></table:table-row></table:table><text:p>End</text:p>"
                        "</office:text>");
                },
            .content = QStringLiteral("Dated May 1\nBoxed\n\n| Name | Age |\n|---|---|\n| Ada |  |\n\nEnd")},
        DocumentRow{.name = "ods_string_values_without_paragraphs",
                    .path = QStringLiteral("values.ods"),
                    .makeBytes =
                        [] {
                            // The first cell has no paragraph, so its text can come only from the
                            // string-value attribute. The second has both a value and a paragraph
                            // to show.
                            return odfOf(
                                {},
                                "<office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
                                "<table:table-cell office:value-type=\"string\" office:string-value=\"only "
                                "a value\"/><table:table-cell office:value-type=\"float\" office:value=\"3\">"
                                "<text:p>3</text:p></table:table-cell></table:table-row></table:table>"
                                "</office:spreadsheet>");
                        },
                    .content = QStringLiteral("## S\n\n| only a value | 3 |\n")},
        DocumentRow{
            .name = "odp_notes_tables_objects_and_hidden_pages",
            .path = QStringLiteral("talk.odp"),
            .makeBytes =
                [] {
                    // The second page is hidden through its drawing-page style, not through an
                    // attribute of its own. "./Object 1" names a folder of the package, whose
                    // content.xml holds the chart. The list in the text box is numbered by the
                    // same automatic styles as in a text document. The page names p1 and p2 are
                    // not used; the headings count the slides.
                    return odfOf(
                        "<style:style style:name=\"dp2\" "
                        "style:family=\"drawing-page\"><style:drawing-page-properties "
                        "presentation:visibility=\"hidden\"/></style:style>" +
                            kOdfListStyles,
                        "<office:presentation><draw:page "
                        "draw:name=\"p1\"><draw:frame><draw:text-box><text:list "
                        "text:style-name=\"L1\"><text:list-item><text:p>First point</text:p></text:list-item>"
                        "</text:list></draw:text-box></draw:frame><draw:frame><table:table><table:table-row>"
                        "<table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</"
                        "text:p>"
                        "</table:table-cell></table:table-row></table:table></"
                        "draw:frame><draw:frame><draw:object "
                        "xlink:href=\"./Object 1\"/></draw:frame><presentation:notes><draw:page-thumbnail/>"
                        "<draw:frame><draw:text-box><text:p>Speak "
                        "slowly</text:p></draw:text-box></draw:frame>"
                        "</presentation:notes></draw:page><draw:page draw:name=\"p2\" "
                        "draw:style-name=\"dp2\">"
                        "<draw:frame><draw:text-box><text:p>Spare</text:p></draw:text-box></draw:frame></"
                        "draw:page>"
                        "</office:presentation>",
                        {},
                        {{QStringLiteral("Object 1/content.xml"),
                          "<office:document-content " + kOdfNamespaces +
                              "><office:body><office:chart><chart:chart xmlns:chart=\"urn:oasis:names:tc:"
                              "opendocument:xmlns:chart:1.0\"><chart:title><text:p>Revenue</text:p></"
                              "chart:title>"
                              "</chart:chart></office:chart></office:body></office:document-content>"}});
                },
            .content = QStringLiteral(
                "--- Slide 1 ---\n1. First point\n\n| a | b |\n\nObject:\nRevenue\nNotes:\n"
                "Speak slowly\n\n--- Slide 2 (hidden) ---\nSpare\n")}),
    [](const testing::TestParamInfo<DocumentRow>& info) { return std::string(info.param.name); });

// The content of an encrypted package is not XML, so parsing it would give a misleading error. The
// manifest's encryption entry for content.xml must be noticed and reported as password protection.
TEST(OpenDocumentPassword, NamesTheProtectionOfAnEncryptedFile) {
    const QByteArray manifest =
        "<manifest:manifest " + kOdfNamespaces +
        "><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
        "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"><manifest:algorithm "
        "manifest:algorithm-name=\"Blowfish CFB\"/></manifest:encryption-data></manifest:file-entry>"
        "</manifest:manifest>";
    const FileParseResult result = FileParser::parse(
        OfficeFiles::archiveOf({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                {QStringLiteral("META-INF/manifest.xml"), manifest},
                                {QStringLiteral("content.xml"), QByteArray("\x93\x11 encrypted bytes")}}),
        QStringLiteral("secret.odt"), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(result.success);
    // Compares the end of the message only, which leaves room for text in front of the reason.
    EXPECT_TRUE(result.error.value_or(QString()).endsWith(
        QStringLiteral("This document is protected with a password")))
        << result.error.value_or(QString()).toStdString();
}

// The cut line quotes the sheet name, so a very long name could push the reply far past its
// budget. 20,000 line breaks shown as two characters each would take 40,000 characters if the name
// were written in full.
TEST(SheetCutLine, FitsTheReplyWhateverTheSheetName) {
    // Each line break of the name is shown as "\n".
    const QByteArray longName = QByteArray("&#10;").repeated(20'000);
    const FileParseResult result =
        FileParser::parse(xlsxOf({{longName, {}, rowsPastTheBudget()}}, kCellStyles),
                          QStringLiteral("name.xlsx"), QStringLiteral("application/octet-stream"));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    // The text ends with a line break. Searching back from the character before it finds the break
    // ahead of the last line, and one past that is where the cut line starts.
    const QString cutLine = result.content.mid(result.content.lastIndexOf(u'\n', -2) + 1);
    EXPECT_TRUE(cutLine.startsWith(QStringLiteral("[Cut: "))) << cutLine.left(300).toStdString();
    EXPECT_LT(cutLine.size(), 400);
    // The cut line comes on top of the text budget, so the limit is kMaxTextChars plus the 400
    // characters allowed for that line.
    EXPECT_LE(result.content.size(), FileParserLimits::kMaxTextChars + 400);
    // Every row the text holds whole is left out of the count.
    const qsizetype wholeRows = result.content.count(QStringLiteral(" |\n"));
    // If 900 rows are whole, the line must say 2100 rows. The rule below the first row ends in
    // "-|" without a blank, so it is not mistaken for a row. The quote in front of the count shows
    // that a shortened name is still closed properly.
    EXPECT_TRUE(cutLine.contains(QStringLiteral("\" (%1 rows) was left out.]").arg(3000 - wholeRows)))
        << cutLine.right(100).toStdString();
}

}  // namespace
