/*
 * Builds small ZIP, TAR, gzip, Word, Excel, PowerPoint and OpenDocument files as byte arrays,
 * without touching the disk. Each document builder assembles its XML parts as strings, wraps them
 * as named members and hands them to archiveOf, which runs them through libarchive and returns the
 * finished bytes. The parts hold little more than a text reader needs, so they are no models of
 * complete office files. Plain text passes through xmlEscaped on its way in, while the builders
 * that take a body as XML insert it untouched.
 */
#pragma once

// Archives and office documents built in memory for the document parser's tests and benchmark, with
// libarchive's writer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <utility>

namespace OfficeFiles {

struct ArchiveMember {
    QString name;
    QByteArray data{};
    bool directory = false;
};

enum class ArchiveKind { zip, storedZip, tar, tarGzip, gzip };

// libarchive's write callback; `target` is the client pointer given to archive_write_open.
// Returning the full size tells the library that every byte was taken, as a smaller count would
// mean a partial write and a negative one a failure.
inline la_ssize_t appendWrittenArchiveBytes(struct archive*, void* target, const void* data, size_t size) {
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

/// The members as a ZIP (deflated or stored), a TAR (plain or gzip-compressed) or, for one member, a
/// gzip stream.
inline QByteArray archiveOf(const QList<ArchiveMember>& members, ArchiveKind kind = ArchiveKind::zip) {
    QByteArray bytes;
    struct archive* writer = archive_write_new();
    switch (kind) {
        case ArchiveKind::zip:
            archive_write_set_format_zip(writer);
            break;
        case ArchiveKind::storedZip:
            archive_write_set_format_zip(writer);
            archive_write_set_format_option(writer, "zip", "compression", "store");
            break;
        case ArchiveKind::tar:
            // Restricted pax writes plain ustar headers and adds extended ones just for entries
            // that need them, such as those with very long names.
            archive_write_set_format_pax_restricted(writer);
            break;
        case ArchiveKind::tarGzip:
            archive_write_set_format_pax_restricted(writer);
            archive_write_add_filter_gzip(writer);
            break;
        case ArchiveKind::gzip:
            // The raw format writes a member's bytes with no header around them and takes a single
            // entry, so the gzip filter's output is a bare .gz stream and the member's name is
            // lost.
            archive_write_set_format_raw(writer);
            archive_write_add_filter_gzip(writer);
            break;
    }
    // Without this the last block would be padded with zeros to the full block size, leaving
    // trailing bytes after the end of the archive.
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open(writer, &bytes, nullptr, appendWrittenArchiveBytes, nullptr);
    for (const ArchiveMember& member : members) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.toUtf8().constData());
        archive_entry_set_filetype(entry, member.directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, member.directory ? 0755 : 0644);
        // The size has to be set before the header is written, since a TAR header carries it ahead
        // of the data.
        archive_entry_set_size(entry, member.data.size());
        archive_write_header(writer, entry);
        if (!member.data.isEmpty()) {
            archive_write_data(writer, member.data.constData(), size_t(member.data.size()));
        }
        archive_entry_free(entry);
    }
    // Closing writes what is still held back, such as the ZIP central directory or the gzip
    // trailer, through the callback. `bytes` is complete only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

inline QByteArray gzipOf(const QByteArray& data) {
    return archiveOf({{QStringLiteral("data"), data}}, ArchiveKind::gzip);
}

// toHtmlEscaped replaces <, >, & and the double quote, so the result fits both element text and a
// double-quoted attribute: a<b&c becomes a&lt;b&amp;c.
inline QByteArray xmlEscaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

constexpr char kWordNamespace[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr char kRelationshipsNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

/// A Word document whose body is `bodyXml` (w:p elements and the like).
inline QByteArray docxWithBody(const QByteArray& bodyXml) {
    // `bodyXml` goes in as it stands, so its text must be escaped already and it can use no
    // namespace prefix but w unless it declares it itself.
    const QByteArray document = QByteArray(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                    "<w:document xmlns:w=\"") +
                                kWordNamespace + "\"><w:body>" + bodyXml + "</w:body></w:document>";
    return archiveOf({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                      {QStringLiteral("word/document.xml"), document}});
}

inline QByteArray docx(const QStringList& paragraphs) {
    QByteArray body;
    for (const QString& paragraph : paragraphs) {
        // The w:tab here defines a tab stop and is no tab character, so a reader should get back
        // just the paragraph's text. xml:space keeps its leading and trailing blanks.
        body +=
            "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" "
            "w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
            "<w:t xml:space=\"preserve\">" +
            xmlEscaped(paragraph) + "</w:t></w:r></w:p>";
    }
    return docxWithBody(body);
}

using Sheet = std::pair<QString, QList<QStringList>>;

/// A workbook of the sheets in their order; cells that read as numbers are written as numbers, the
/// others as shared strings. The worksheet members are stored in reverse order, so a reader has to
/// follow the workbook rather than the archive.
inline QByteArray xlsx(const QList<Sheet>& sheets) {
    QByteArray workbook = QByteArray(
                              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"") +
                          kRelationshipsNamespace + "\"><sheets>";
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // One table serves all sheets, so indexes run on from one sheet to the next, and the part can
    // be written only after the last sheet.
    QStringList sharedStrings;
    QList<ArchiveMember> worksheets;
    for (qsizetype index = 0; index < sheets.size(); ++index) {
        // The same number ties three places together: the r:id in the workbook, the Id in the
        // relationships and the worksheet's file name. They have to change together.
        const QByteArray number = QByteArray::number(index + 1);
        workbook += "<sheet name=\"" + xmlEscaped(sheets[index].first) + "\" sheetId=\"" + number +
                    "\" r:id=\"rId" + number + "\"/>";
        rels += "<Relationship Id=\"rId" + number + "\" Target=\"worksheets/sheet" + number + ".xml\"/>";
        QByteArray sheetXml = "<worksheet><sheetData>";
        const QList<QStringList>& rows = sheets[index].second;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QByteArray rowNumber = QByteArray::number(row + 1);
            sheetXml += "<row r=\"" + rowNumber + "\">";
            for (qsizetype column = 0; column < rows[row].size(); ++column) {
                const QString& value = rows[row][column];
                // An empty cell is left out, yet later ones keep their column: "a", "", "c" in the
                // first row gives A1 and C1. A reader has to go by the reference to see the gap.
                if (value.isEmpty()) {
                    continue;
                }
                // One letter per column, so a row may hold at most 26 cells, A to Z.
                const QByteArray reference = QByteArray(1, char('A' + column)) + rowNumber;
                bool isNumber = false;
                value.toDouble(&isNumber);
                if (isNumber) {
                    sheetXml += "<c r=\"" + reference + "\"><v>" + value.toUtf8() + "</v></c>";
                } else {
                    // The size before the append is the zero-based index this string is about to
                    // get, so the append must come after. Repeated strings are not merged; each
                    // gets an entry of its own.
                    sheetXml += "<c r=\"" + reference + "\" t=\"s\"><v>" +
                                QByteArray::number(sharedStrings.size()) + "</v></c>";
                    sharedStrings.append(value);
                }
            }
            sheetXml += "</row>";
        }
        sheetXml += "</sheetData></worksheet>";
        worksheets.prepend({QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1), sheetXml});
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    QByteArray shared = "<sst>";
    for (const QString& text : sharedStrings) {
        shared += "<si><t>" + xmlEscaped(text) + "</t></si>";
    }
    shared += "</sst>";
    QList<ArchiveMember> members{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    members += worksheets;
    members += {{QStringLiteral("xl/workbook.xml"), workbook},
                {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                {QStringLiteral("xl/sharedStrings.xml"), shared}};
    return archiveOf(members);
}

/// A presentation of the slides (each its paragraphs), listed in presentation.xml in that order while
/// the slide parts are numbered backwards.
inline QByteArray pptx(const QList<QStringList>& slides) {
    QByteArray presentation = QByteArray(
                                  "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/"
                                  "presentationml/2006/main\" xmlns:r=\"") +
                              kRelationshipsNamespace + "\"><p:sldIdLst>";
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<ArchiveMember> members{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    for (qsizetype index = 0; index < slides.size(); ++index) {
        // Three slides get ids 257, 258 and 259 and relationships rId7 to rId9, which point to
        // slide3.xml, slide2.xml and slide1.xml. Sorting by file name would therefore reverse the
        // slides, and only the relationships give the true order.
        const QByteArray id = QByteArray::number(index + 7);
        const QByteArray part = QByteArray::number(slides.size() - index);
        presentation += "<p:sldId id=\"25" + id + "\" r:id=\"rId" + id + "\"/>";
        rels += "<Relationship Id=\"rId" + id + "\" Target=\"slides/slide" + part + ".xml\"/>";
        QByteArray slide =
            "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/"
            "main\"><p:cSld><p:spTree><p:sp><p:txBody>";
        for (const QString& paragraph : slides[index]) {
            slide += "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + xmlEscaped(paragraph) + "</a:t></a:r></a:p>";
        }
        // Each slide ends with a paragraph that has no text run, which a reader meets as an empty
        // paragraph even on a slide without text.
        slide += "<a:p><a:endParaRPr/></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
        members.append(
            {QStringLiteral("ppt/slides/slide") + QString::fromLatin1(part) + QStringLiteral(".xml"), slide});
    }
    presentation += "</p:sldIdLst></p:presentation>";
    rels += "</Relationships>";
    members += {{QStringLiteral("ppt/presentation.xml"), presentation},
                {QStringLiteral("ppt/_rels/presentation.xml.rels"), rels}};
    return archiveOf(members);
}

/// An OpenDocument package whose office:body holds `bodyXml`.
inline QByteArray odfWithBody(const QByteArray& bodyXml) {
    // Only office:body is supplied, so `bodyXml` has to bring the element that says what kind of
    // document it is, such as office:text, with its text already escaped.
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
        "<office:body>" +
        bodyXml + "</office:body></office:document-content>";
    // The media type names no particular kind of document, so it can't tell a reader whether this
    // is a text, a spreadsheet or a presentation.
    return archiveOf({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument"},
                      {QStringLiteral("content.xml"), content}});
}

}  // namespace OfficeFiles
