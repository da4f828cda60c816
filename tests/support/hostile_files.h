#pragma once

// Small files built to make a document parser produce gigabytes of text or run for minutes: repeats
// spelled out, parts listed many times, quadratic scans, indentation multiplied by nesting, per-item
// lists. Each is generated on demand (some unpack to a hundred megabytes), for the parser's tests, its
// benchmark and the fuzzer's seeds.

#include "support/office_files.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <cstring>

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

/// The markup a hundred-megabyte part unpacks into, framed by `open` and `close`: a comment, a CDATA
/// section or a processing instruction of one character repeated.
inline QByteArray markupRun(const char* open, qsizetype size, const char* close) {
    return open + QByteArray(size, 'm') + close;
}

inline QByteArray odsWithinUnpackRatio(const QByteArray& tableXml) {
    return zipWithinUnpackRatio(
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
         {QStringLiteral("content.xml"),
          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
          "<table:table table:name=\"S\">" +
              tableXml + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

inline QByteArray odtWithinUnpackRatio(const QByteArray& bodyXml) {
    return zipWithinUnpackRatio(
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
         {QStringLiteral("content.xml"),
          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
              bodyXml + "</office:text></office:body></office:document-content>"}});
}

/// The raw deflate stream of `size` zeros (a multiple of 1 MiB) that never ends: each mebibyte is
/// compressed once after a full flush, so the same bytes stand for every one of them.
inline QByteArray deflatedZerosWithoutEnd(qint64 size) {
    constexpr qsizetype kBlock = 1024 * 1024;
    const QByteArray zeros(kBlock, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray block(kBlock, Qt::Uninitialized);
    const auto compressOne = [&] {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(kBlock);
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = uInt(block.size());
        deflate(&stream, Z_FULL_FLUSH);
        return block.first(block.size() - qsizetype(stream.avail_out));
    };
    const QByteArray first = compressOne();
    const QByteArray next = compressOne();
    deflateEnd(&stream);
    return first + next.repeated(qsizetype(size / kBlock) - 1);
}

/// Appends the low `width` (at most 8) bytes of `value`, least significant first.
inline void appendLittleEndian(QByteArray& bytes, quint64 value, int width) {
    for (int index = 0; index < width; ++index) {
        bytes += char((value >> (8 * index)) & 0xFF);
    }
}

/// A ZIP of one member streamed without sizes (they would follow its data) and no central directory:
/// a reader learns where the member ends only by inflating all of it.
inline QByteArray zipOfOneStreamedMember(qint64 size) {
    QByteArray header("PK\x03\x04", 4);
    const auto little = [&header](quint64 value, int bytes) { appendLittleEndian(header, value, bytes); };
    const QByteArray name = "zeros.txt";
    little(20, 2);    // version needed
    little(0x08, 2);  // sizes and CRC after the data
    little(8, 2);     // deflated
    little(0, 4);     // time and date
    little(0, 4);     // CRC
    little(0, 4);     // compressed size
    little(0, 4);     // size
    little(quint32(name.size()), 2);
    little(0, 2);  // extra field
    return header + name + deflatedZerosWithoutEnd(size);
}

/// A gzip-compressed TAR of `zeroBytes` zeros (a multiple of 1 MiB) in "zeros.bin", then a small text
/// member. The gzip stream is a run of members, one TAR header, the same one for each mebibyte of zeros,
/// then the rest, so the file is built in no time whatever the zeros.
inline QByteArray tgzWithZerosBeforeText(qint64 zeroBytes) {
    constexpr qsizetype kBlock = 1024 * 1024;
    QByteArray tar = OfficeFiles::archiveOf({{QStringLiteral("zeros.bin"), QByteArray(kBlock, '\0')},
                                             {QStringLiteral("notes.txt"), "after the zeros"}},
                                            OfficeFiles::ArchiveKind::tar);
    // The size field of the first header, 12 bytes at offset 124 (base-256, as sizes past 8 GiB need),
    // and its checksum at 148.
    QByteArray first = tar.first(512);
    // The size takes the last 8 bytes, big-endian; the three between the marker and them are zero.
    first[124] = char(0x80);
    std::memset(first.data() + 125, 0, 3);
    for (int index = 0; index < 8; ++index) {
        first[135 - index] = char((quint64(zeroBytes) >> (8 * index)) & 0xFF);
    }
    std::memset(first.data() + 148, ' ', 8);
    quint32 sum = 0;
    for (const char byte : first) {
        sum += quint8(byte);
    }
    std::memcpy(first.data() + 148, QByteArray::number(sum, 8).rightJustified(6, '0').constData(), 6);
    first[154] = '\0';
    // pax_restricted writes no extended header for these names, so the data follows at 512.
    const QByteArray rest = tar.sliced(512 + kBlock);
    return OfficeFiles::gzipOf(first) +
           OfficeFiles::gzipOf(QByteArray(kBlock, '\0')).repeated(qsizetype(zeroBytes / kBlock)) +
           OfficeFiles::gzipOf(rest);
}

/// `count` keys of 15 printable characters whose JSON texts ("\"" + key + "\"", 17 bytes, as the
/// parser's key index hashes them) all have one std::hash. libstdc++ hashes 8-byte blocks as
/// state = (state ^ mix(block)) * m, and mix can be undone: whatever the first block, the second is
/// chosen to bring the state to zero, and the keys whose second block comes out printable are kept.
inline QList<QByteArray> keysOfOneStdHash(int count) {
    constexpr quint64 kMul = (quint64(0xc6a4a793) << 32) + 0x5bd1e995;
    quint64 inverse = kMul;
    for (int step = 0; step < 6; ++step) {
        inverse *= 2 - kMul * inverse;
    }
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    constexpr quint64 kStart = 0xc70f6907ULL ^ (17 * kMul);
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    // Whether any byte of `word` is below `limit` (at most 0x80), all bytes at most 0x7F.
    const auto hasByteBelow = [](quint64 word, quint64 limit) {
        return ((word - limit * kOnes) & ~word & kHighBits) != 0;
    };
    const auto hasByte = [&hasByteBelow](quint64 word, quint64 byte) {
        return hasByteBelow(word ^ (byte * kOnes), 1);
    };
    QList<QByteArray> keys;
    keys.reserve(count);
    // About one candidate in 3,300 is kept: each is tested on whole words, as the sanitizer builds would
    // otherwise spend a quarter of a minute here.
    quint64 upperDigits = 0;
    for (quint64 counter = 0; keys.size() < count; ++counter) {
        // The first block: the opening quote and seven digits of the counter, little-endian.
        if (counter % 64 == 0) {
            upperDigits = '"';
            for (int digit = 1; digit < 7; ++digit) {
                upperDigits |= quint64(quint8(kDigits[(counter >> (6 * digit)) & 63])) << (8 * (digit + 1));
            }
        }
        const quint64 first = upperDigits | quint64(quint8(kDigits[counter % 64])) << 8;
        // The second block is the one whose mix is the state after the first, so that it brings the state to
        // zero: shiftMix(state * inverse) * inverse, where state * inverse is kStart ^ mix(first).
        quint64 mixed = first * kMul;
        mixed = (mixed ^ (mixed >> 47)) * kMul;
        quint64 second = kStart ^ mixed;
        second = (second ^ (second >> 47)) * inverse;
        const bool printable = (second & kHighBits) == 0 && !hasByteBelow(second, 0x20) &&
                               ((second + kOnes) & kHighBits) == 0 && !hasByte(second, '"') &&
                               !hasByte(second, '\\');
        if (printable) {
            char text[16];
            std::memcpy(text, &first, 8);
            std::memcpy(text + 8, &second, 8);
            keys.append(QByteArray(text + 1, 15));
        }
    }
    return keys;
}

inline QByteArray jsonObjectOfQuotedKeys(const QList<QByteArray>& keys) {
    return "{\"" + keys.join("\": 0, \"") + "\": 0}";
}

// Elements nested `depth` deep, each declaring `namespaces` namespace prefixes, around `inner`.
inline QByteArray nestedNamespaceDeclarations(int depth, int namespaces, const QByteArray& inner) {
    QByteArray open;
    for (int level = 0; level < depth; ++level) {
        open += "<w:e";
        for (int prefix = 0; prefix < namespaces; ++prefix) {
            open += " xmlns:n" + QByteArray::number(level * namespaces + prefix) + "=\"u\"";
        }
        open += '>';
    }
    return open + inner + QByteArray("</w:e>").repeated(depth);
}

inline QByteArray elementsWithPrefixedAttributes(int elements, int attributes) {
    QByteArray element = "<w:f";
    for (int index = 0; index < attributes; ++index) {
        element += " p:a" + QByteArray::number(index) + "=\"\"";
    }
    return (element + "/>").repeated(elements);
}

inline QList<QStringList> oneLineSlides(int count) {
    QList<QStringList> slides;
    for (int slide = 1; slide <= count; ++slide) {
        slides.append({QStringLiteral("Slide %1 of the deck").arg(slide)});
    }
    return slides;
}

inline QList<OfficeFiles::Sheet> oneCellSheets(int count) {
    QList<OfficeFiles::Sheet> sheets;
    for (int sheet = 1; sheet <= count; ++sheet) {
        sheets.append({QStringLiteral("S%1").arg(sheet), {{QString::number(sheet)}}});
    }
    return sheets;
}

/// A ZIP64 of `count` empty stored members named by their number, written record by record: libarchive
/// takes tens of seconds under the sanitizers to write hundreds of thousands of members.
inline QByteArray zipOfEmptyMembers(int count) {
    QByteArray local;
    QByteArray directory;
    local.reserve(qsizetype(count) * 37);
    directory.reserve(qsizetype(count) * 53);
    for (int member = 0; member < count; ++member) {
        const QByteArray name = QByteArray::number(member);
        directory += QByteArrayView("PK\x01\x02", 4);
        appendLittleEndian(directory, 20, 2);  // made by
        appendLittleEndian(directory, 20, 2);  // version needed
        directory.append(20, '\0');            // flags, stored, time, date, CRC and sizes of nothing
        appendLittleEndian(directory, quint64(name.size()), 2);
        directory.append(12, '\0');  // extra field, comment, disk, attributes
        appendLittleEndian(directory, quint64(local.size()), 4);
        directory += name;
        local += QByteArrayView("PK\x03\x04", 4);
        appendLittleEndian(local, 20, 2);  // version needed
        local.append(20, '\0');            // flags, stored, time, date, CRC and sizes of nothing
        appendLittleEndian(local, quint64(name.size()), 2);
        appendLittleEndian(local, 0, 2);  // extra field
        local += name;
    }
    const auto directoryOffset = quint64(local.size());
    const quint64 endRecordOffset = directoryOffset + quint64(directory.size());
    QByteArray end("PK\x06\x06", 4);
    appendLittleEndian(end, 44, 8);  // the size of the rest of this record
    appendLittleEndian(end, 45, 2);  // made by
    appendLittleEndian(end, 45, 2);  // version needed
    appendLittleEndian(end, 0, 8);   // this disk and the directory's
    appendLittleEndian(end, quint64(count), 8);
    appendLittleEndian(end, quint64(count), 8);
    appendLittleEndian(end, quint64(directory.size()), 8);
    appendLittleEndian(end, directoryOffset, 8);
    end += QByteArrayView("PK\x06\x07", 4);
    appendLittleEndian(end, 0, 4);  // the disk of the record above
    appendLittleEndian(end, endRecordOffset, 8);
    appendLittleEndian(end, 1, 4);  // disks
    end += QByteArrayView("PK\x05\x06", 4);
    appendLittleEndian(end, 0, 4);  // this disk and the directory's
    appendLittleEndian(end, quint64(std::min(count, 0xFFFF)), 2);
    appendLittleEndian(end, quint64(std::min(count, 0xFFFF)), 2);
    appendLittleEndian(end, quint64(directory.size()), 4);
    appendLittleEndian(end, directoryOffset, 4);
    appendLittleEndian(end, 0, 2);  // comment
    return local + directory + end;
}

/// `text` in UTF-16, little-endian, after its byte-order mark.
inline QByteArray utf16WithMark(const QByteArray& latin1) {
    const QString text = QString::fromLatin1(latin1);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

/// `latin1` in UTF-32, little-endian, without a byte-order mark (a file without one is taken for binary).
inline QByteArray utf32(const QByteArray& latin1) {
    QByteArray wide;
    wide.reserve(latin1.size() * 4);
    for (const char character : latin1) {
        wide += character;
        wide += QByteArray(3, '\0');
    }
    return wide;
}

/// An XML comment of `count` U+3C3E characters, whose UTF-16 bytes are ">" and "<", in UTF-16.
inline QByteArray utf16CommentOfAngleBrackets(const QByteArray& before, qsizetype count,
                                              const QByteArray& after) {
    return utf16WithMark(before + "<!--") + QByteArray("\x3E\x3C", 2).repeated(count) +
           utf16WithMark(after).sliced(2);
}

/// A ZIP of one member streamed without sizes, as zipOfOneStreamedMember, then a central directory for it
/// and an end record that names disk 1 as its own and the directory's.
inline QByteArray zipOnDiskOneOfOneStreamedMember(qint64 size) {
    const QByteArray local = zipOfOneStreamedMember(size);
    const QByteArray name = "zeros.txt";
    QByteArray directory("PK\x01\x02", 4);
    appendLittleEndian(directory, 20, 2);    // made by
    appendLittleEndian(directory, 20, 2);    // version needed
    appendLittleEndian(directory, 0x08, 2);  // sizes and CRC after the data
    appendLittleEndian(directory, 8, 2);     // deflated
    directory.append(16, '\0');              // time, date, CRC and sizes
    appendLittleEndian(directory, quint64(name.size()), 2);
    directory.append(14, '\0');  // extra field, comment, disk, attributes, offset 0
    directory += name;
    QByteArray end("PK\x05\x06", 4);
    appendLittleEndian(end, 1, 2);  // this disk
    appendLittleEndian(end, 1, 2);  // the directory's disk
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, quint64(directory.size()), 4);
    appendLittleEndian(end, quint64(local.size()), 4);
    appendLittleEndian(end, 0, 2);
    return local + directory + end;
}

inline QByteArray attributeListDeclarations(int count) {
    return QByteArray("<!ATTLIST e a CDATA \"x\">").repeated(count);
}

inline QByteArray relationshipsOf(const QByteArray& relationships) {
    return "<Relationships>" + relationships + "</Relationships>";
}

inline QByteArray xlsxWithRelationships(const QByteArray& relationships) {
    const QByteArray namespaces = QByteArray("xmlns:r=\"") + OfficeFiles::kRelationshipsNamespace + "\"";
    return zipWithinUnpackRatio(
        {{QStringLiteral("xl/workbook.xml"),
          "<workbook " + namespaces + "><sheets>" + sheetListing(1) + "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"), relationshipsOf(relationships)},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet><sheetData>" + hundredRows() + "</sheetData></worksheet>"}});
}

inline QByteArray distinctRelationships(int count) {
    QByteArray relationships;
    relationships.reserve(qsizetype(count) * 26);
    for (int index = 0; index < count; ++index) {
        relationships += "<Relationship Id=\"" + QByteArray::number(index) + "\"/>";
    }
    return relationships + "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>";
}

/// A member of a ZIP written record by record: its data as stored, under the compression method the
/// headers name (0 stored, 9 Deflate64, 12 bzip2, 98 PPMd), and its general-purpose flags (0x0800: the
/// name is UTF-8; 0x0001: the data is encrypted). The CRC is of the stored bytes.
struct RawZipMember {
    QByteArray name;
    QByteArray stored;
    quint16 method = 0;
    quint16 flags = 0;
};

/// A ZIP of the members as given, with its central directory unless `withDirectory` is false.
inline QByteArray zipOfRawMembers(const QList<RawZipMember>& members, bool withDirectory = true) {
    QByteArray local;
    QByteArray directory;
    for (const RawZipMember& member : members) {
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(member.stored.constData()), uInt(member.stored.size())));
        QByteArray common;
        appendLittleEndian(common, member.flags, 2);
        appendLittleEndian(common, member.method, 2);
        appendLittleEndian(common, 0, 4);  // time and date
        appendLittleEndian(common, crc, 4);
        appendLittleEndian(common, quint64(member.stored.size()), 4);
        appendLittleEndian(common, quint64(member.stored.size()), 4);
        appendLittleEndian(common, quint64(member.name.size()), 2);
        appendLittleEndian(common, 0, 2);  // extra field
        directory += QByteArrayView("PK\x01\x02", 4);
        appendLittleEndian(directory, 20, 2);  // made by
        appendLittleEndian(directory, 20, 2);  // version needed
        directory += common;
        directory.append(10, '\0');  // comment, disk, attributes
        appendLittleEndian(directory, quint64(local.size()), 4);
        directory += member.name;
        local += QByteArrayView("PK\x03\x04", 4);
        appendLittleEndian(local, 20, 2);
        local += common + member.name + member.stored;
    }
    if (!withDirectory) {
        return local;
    }
    QByteArray end("PK\x05\x06", 4);
    appendLittleEndian(end, 0, 4);
    appendLittleEndian(end, quint64(members.size()), 2);
    appendLittleEndian(end, quint64(members.size()), 2);
    appendLittleEndian(end, quint64(directory.size()), 4);
    appendLittleEndian(end, quint64(local.size()), 4);
    appendLittleEndian(end, 0, 2);
    return local + directory + end;
}

/// A docx whose document part the headers say is compressed by `method`; its bytes are the part's text,
/// so only a reader that goes by the method refuses it.
inline QByteArray docxWithPartCompressedBy(quint16 method) {
    return zipOfRawMembers({{"word/document.xml",
                             QByteArray("<w:document xmlns:w=\"") + OfficeFiles::kWordNamespace +
                                 "\"><w:body><w:p><w:r><w:t>hello</w:t></w:r></w:p></w:body></w:document>",
                             method}});
}

/// The 512-byte TAR header of an entry of `type`, its checksum filled in; `magic` is pax's unless given.
inline QByteArray tarHeader(const QByteArray& name, qint64 size, char type,
                            QByteArrayView magic = QByteArrayView("ustar\0"
                                                                  "00",
                                                                  8)) {
    QByteArray header(512, '\0');
    std::memcpy(header.data(), name.constData(), std::size_t(std::min<qsizetype>(name.size(), 100)));
    std::memcpy(header.data() + 100, "0000644", 7);
    std::memcpy(header.data() + 108, "0000000", 7);
    std::memcpy(header.data() + 116, "0000000", 7);
    const QByteArray octalSize = QByteArray::number(size, 8).rightJustified(11, '0');
    std::memcpy(header.data() + 124, octalSize.constData(), 11);
    std::memcpy(header.data() + 136, "00000000000", 11);
    header[156] = type;
    std::memcpy(header.data() + 257, magic.data(), std::size_t(magic.size()));
    std::memset(header.data() + 148, ' ', 8);
    quint32 sum = 0;
    for (const char byte : header) {
        sum += quint8(byte);
    }
    std::memcpy(header.data() + 148, QByteArray::number(sum, 8).rightJustified(6, '0').constData(), 6);
    header[154] = '\0';
    return header;
}

/// `data` followed by the zeros that end its last 512-byte block.
inline QByteArray tarPadded(const QByteArray& data) {
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

/// A pax record, "<length> <key>=<value>\n", its length counting itself.
inline QByteArray paxRecord(const QByteArray& key, const QByteArray& value) {
    const QByteArray body = " " + key + "=" + value + "\n";
    qsizetype length = body.size() + 1;
    while (QByteArray::number(length).size() + body.size() != length) {
        length = QByteArray::number(length).size() + body.size();
    }
    return QByteArray::number(length) + body;
}

/// A gzip-compressed TAR of one pax 1.0 sparse file whose map, at the start of its data, lists `entries`
/// regions of one byte, then a text member.
inline QByteArray tgzOfPaxSparseMap(qint64 entries) {
    QByteArray map = QByteArray::number(entries) + '\n';
    map.reserve(qsizetype(entries) * 12);
    for (qint64 entry = 0; entry < entries; ++entry) {
        map += QByteArray::number(2 * entry) + "\n1\n";
    }
    const QByteArray data = tarPadded(map) + QByteArray(qsizetype(entries), 's');
    const QByteArray records = paxRecord("GNU.sparse.major", "1") + paxRecord("GNU.sparse.minor", "0") +
                               paxRecord("GNU.sparse.name", "sparse.bin") +
                               paxRecord("GNU.sparse.realsize", QByteArray::number(2 * entries)) +
                               paxRecord("path", "GNUSparseFile.0/sparse.bin");
    const QByteArray tar = tarHeader("././@PaxHeader", records.size(), 'x') + tarPadded(records) +
                           tarHeader("GNUSparseFile.0/sparse.bin", data.size(), '0') + tarPadded(data) +
                           tarHeader("after.txt", 6, '0') + tarPadded("after\n") + QByteArray(1024, '\0');
    return OfficeFiles::gzipOf(tar);
}

/// A gzip-compressed TAR of one old GNU sparse file whose header's four regions are followed by
/// `extensionBlocks` blocks of 21 more each, every region one byte.
inline QByteArray tgzOfOldGnuSparseBlocks(qint64 extensionBlocks) {
    const qint64 regions = 4 + 21 * extensionBlocks;
    const auto octal = [](qint64 value) { return QByteArray::number(value, 8).rightJustified(11, '0'); };
    QByteArray header = tarHeader("oldsparse.bin", regions, 'S', QByteArrayView("ustar  \0", 8));
    for (int region = 0; region < 4; ++region) {
        std::memcpy(header.data() + 386 + 24 * region, octal(2 * region).constData(), 11);
        std::memcpy(header.data() + 398 + 24 * region, octal(1).constData(), 11);
    }
    header[482] = char(extensionBlocks > 0 ? 1 : 0);
    std::memcpy(header.data() + 483, octal(2 * regions).constData(), 11);
    std::memset(header.data() + 148, ' ', 8);
    quint32 sum = 0;
    for (const char byte : header) {
        sum += quint8(byte);
    }
    std::memcpy(header.data() + 148, QByteArray::number(sum, 8).rightJustified(6, '0').constData(), 6);
    header[154] = '\0';
    QByteArray tar = header;
    tar.reserve(qsizetype(extensionBlocks + 8) * 512 + qsizetype(regions));
    qint64 region = 4;
    for (qint64 block = 0; block < extensionBlocks; ++block) {
        QByteArray extension(512, '\0');
        for (int index = 0; index < 21; ++index, ++region) {
            std::memcpy(extension.data() + 24 * index, octal(2 * region).constData(), 11);
            std::memcpy(extension.data() + 24 * index + 12, octal(1).constData(), 11);
        }
        extension[504] = char(block + 1 < extensionBlocks ? 1 : 0);
        tar += extension;
    }
    tar += tarPadded(QByteArray(qsizetype(regions), 's')) + tarHeader("after.txt", 6, '0') +
           tarPadded("after\n") + QByteArray(1024, '\0');
    return OfficeFiles::gzipOf(tar);
}

/// A TAR, gzip-compressed when `kind` says so, of `count` one-byte members each named by `unit`
/// repeated `length` times, the member's number and `extension`.
inline QByteArray tarOfLongNames(OfficeFiles::ArchiveKind kind, int count, QChar unit, qsizetype length,
                                 const QString& extension, const QByteArray& data) {
    QList<OfficeFiles::ArchiveMember> members;
    for (int member = 0; member < count; ++member) {
        members.append({QString(length, unit) + QString::number(member) + extension, data});
    }
    return OfficeFiles::archiveOf(members, kind);
}

/// A gzip stream of `data` whose header names it by `name`.
inline QByteArray gzipNamed(const QByteArray& data, QByteArray name) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    gz_header header{};
    header.name = reinterpret_cast<Bytef*>(name.data());
    deflateSetHeader(&stream, &header);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + name.size() + 64,
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

/// `text` in UTF-16, little-endian, after its byte-order mark.
inline QByteArray utf16TextWithMark(const QString& text) {
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

/// A docx whose body declares 255 namespaces, then holds `count` copies of `element`, which uses the prefix
/// declared first: the one a reader that walks the declarations in force from the last finds last.
inline QByteArray docxWithNamespacesAround(const QByteArray& element, int count) {
    QByteArray declarations;
    for (int prefix = 0; prefix < 255; ++prefix) {
        const QByteArray number = QByteArray::number(prefix).rightJustified(3, '0');
        declarations += " xmlns:p" + number + "=\"urn:n" + number + "\"";
    }
    return zipWithinUnpackRatio(
        {{QStringLiteral("word/document.xml"),
          QByteArray("<w:document xmlns:w=\"") + OfficeFiles::kWordNamespace + "\"" + declarations +
              "><w:body>" + element.repeated(count) + "</w:body></w:document>"}});
}

inline QByteArray elementOfTenAttributesOfTheFirstPrefix() {
    QByteArray element = "<p000:x";
    for (int attribute = 0; attribute < 10; ++attribute) {
        element += " p000:a" + QByteArray::number(attribute) + "=\"\"";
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
         Outcome::failure, "Damaged XML in xl/worksheets/sheet1.xml"},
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
         Outcome::failure, "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        {"xlsx_cell_naming_the_last_of_5000000_shared_strings", "strings.xlsx",
         [] {
             return xlsxOf(sheetListing(1), "<row><c t=\"s\"><v>4999999</v></c></row>",
                           QByteArray("<si><t>s</t></si>").repeated(5'000'000));
         },
         Outcome::failure, "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        {"docx_one_95_mb_paragraph", "long.docx",
         [] { return docxOf("<w:p><w:r><w:t>" + QByteArray(95'000'000, 'a') + "</w:t></w:r></w:p>"); },
         Outcome::cut},
        // One token read whole: a comment, section or tag far longer than any text could show.
        {"xml_one_50_mb_comment", "comment.xml",
         [] { return "<r>" + markupRun("<!--", 50'000'000, "-->") + "</r>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"xml_one_50_mb_cdata_section", "cdata.xml",
         [] { return "<r>" + markupRun("<![CDATA[", 50'000'000, "]]>") + "</r>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"xml_one_50_mb_processing_instruction", "instruction.xml",
         [] { return "<r>" + markupRun("<?pi ", 50'000'000, "?>") + "</r>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"xml_one_10_mb_comment", "short_comment.xml",
         [] { return "<r>" + markupRun("<!--", 10'000'000, "-->") + "</r>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"docx_90_mb_cdata_section_in_a_paragraph", "cdata.docx",
         [] {
             return docxOf("<w:p><w:r><w:t>" + markupRun("<![CDATA[", 90'000'000, "]]>") +
                           "</w:t></w:r></w:p>");
         },
         Outcome::failure, "longer than 1.0 MB"},
        {"odt_90_mb_comment", "comment.odt",
         [] { return odtWithinUnpackRatio("<text:p>a</text:p>" + markupRun("<!--", 90'000'000, "-->")); },
         Outcome::failure, "longer than 1.0 MB"},
        {"xlsx_90_mb_cdata_section_in_a_cell", "cdata.xlsx",
         [] {
             return xlsxOf(sheetListing(1),
                           "<row><c t=\"inlineStr\"><is><t>" + markupRun("<![CDATA[", 90'000'000, "]]>") +
                               "</t></is></c></row>",
                           {});
         },
         Outcome::failure, "longer than 1.0 MB"},
        {"pptx_90_mb_comment_in_a_slide", "comment.pptx",
         [] {
             return pptxOf("<p:sldId r:id=\"rId1\"/>",
                           "<p:sld xmlns:p=\"p\">" + markupRun("<!--", 90'000'000, "-->") + "</p:sld>");
         },
         Outcome::failure, "longer than 1.0 MB"},
        {"xml_attribute_of_50_mb_of_quot_entities", "quot.xml",
         [] { return "<r a=\"" + QByteArray("&quot;").repeated(8'400'000) + "\"/>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"xml_attribute_of_50_mb_of_gt_entities", "gt.xml",
         [] { return "<r a=\"" + QByteArray("&gt;").repeated(12'500'000) + "\"/>"; }, Outcome::failure,
         "longer than 1.0 MB"},
        {"docx_250_deep_of_999_namespaces_then_1024_elements_of_999_prefixed_attributes", "namespaces.docx",
         [] {
             return docxOf("<w:p xmlns:p=\"p\">" +
                           nestedNamespaceDeclarations(250, 999, elementsWithPrefixedAttributes(1024, 999)) +
                           "</w:p>");
         },
         Outcome::failure, "more than 256 namespaces"},
        // One scalar, many aliases.
        {"yaml_1_mb_scalar_aliased_200000_times", "alias.yaml",
         [] {
             return "a: &a " + QByteArray(1'000'000, 'y') + "\nb: [" +
                    QList<QByteArray>(200'000, "*a").join(", ") + "]\n";
         },
         Outcome::cut},
        {"yaml_10000_character_scalar_aliased_300000_times", "aliases.yaml",
         [] {
             return "a: &a " + QByteArray(10'000, 'y') + "\nb: [" +
                    QList<QByteArray>(300'000, "*a").join(", ") + "]\n";
         },
         Outcome::cut},
        // Data skipped over in an archive, decompressed all the same.
        {"tgz_10_gib_of_zeros_before_a_text_member", "zeros.tgz",
         [] { return tgzWithZerosBeforeText(10LL << 30); }, Outcome::failure, "Unpacked content exceeds"},
        {"tgz_48_gib_of_zeros_before_a_text_member", "more_zeros.tgz",
         [] { return tgzWithZerosBeforeText(48LL << 30); }, Outcome::failure, "Unpacked content exceeds"},
        {"zip_without_directory_of_one_10_gib_streamed_member", "streamed.zip",
         [] { return zipOfOneStreamedMember(10LL << 30); }, Outcome::failure, "Unpacked content exceeds"},
        {"zip_without_directory_of_one_40_gib_streamed_member", "streamed_more.zip",
         [] { return zipOfOneStreamedMember(40LL << 30); }, Outcome::failure, "Unpacked content exceeds"},
        {"zip_of_600000_members", "members.zip", [] { return zipOfEmptyMembers(600'000); }, Outcome::failure,
         "more than 10000 entries"},
        // Parts that each walked the archive again.
        {"pptx_of_2000_distinct_slides", "slides.pptx", [] { return OfficeFiles::pptx(oneLineSlides(2000)); },
         Outcome::whole},
        {"pptx_of_8000_distinct_slides", "more_slides.pptx",
         [] { return OfficeFiles::pptx(oneLineSlides(8000)); }, Outcome::whole},
        {"xlsx_of_2000_sheets", "sheets.xlsx", [] { return OfficeFiles::xlsx(oneCellSheets(2000)); },
         Outcome::whole},
        {"xlsx_of_8000_sheets", "more_sheets.xlsx", [] { return OfficeFiles::xlsx(oneCellSheets(8000)); },
         Outcome::whole},
        // Values held and escaped whole before the budget applies.
        {"json_one_50_mb_string", "string.json", [] { return '"' + QByteArray(50'000'000, 'j') + '"'; },
         Outcome::cut},
        {"json_one_50_mb_string_a_fifth_malformed", "malformed.json",
         [] { return '"' + QByteArray("abcd\xff").repeated(10'000'000) + '"'; }, Outcome::cut},
        {"json_string_of_8300000_u0001_escapes", "escapes.json",
         [] { return '"' + QByteArray("\\u0001").repeated(8'300'000) + '"'; }, Outcome::cut},
        {"binary_keystore_of_one_50_mb_printable_run", "store.jks",
         [] { return QByteArray(1, '\0') + "CN=" + QByteArray(50'000'000, 'K'); }, Outcome::cut},
        {"yaml_of_a_million_brackets_opened_then_closed", "brackets.yaml",
         [] { return QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']'); }, Outcome::failure,
         "nests deeper than 256 levels"},
        // Keys chosen to collide in a hash the reader could know.
        {"json_65000_keys_of_one_std_hash", "collide.json",
         [] { return jsonObjectOfQuotedKeys(keysOfOneStdHash(65'000)); }, Outcome::whole},
        {"yaml_65000_keys_of_one_std_hash", "collide.yaml",
         [] { return jsonObjectOfQuotedKeys(keysOfOneStdHash(65'000)); }, Outcome::whole},
        // A package the archive library would read as a stream, skipping its members uncounted.
        {"zip_on_disk_1_of_one_10_gib_streamed_member", "disk.zip",
         [] { return zipOnDiskOneOfOneStreamedMember(10LL << 30); }, Outcome::failure, "spans several disks"},
        {"docx_on_disk_1_of_one_40_gib_streamed_member", "disk.docx",
         [] { return zipOnDiskOneOfOneStreamedMember(40LL << 30); }, Outcome::failure, "spans several disks"},
        // Wide text the filter once read as bytes.
        {"xml_utf16_comment_of_10_m_angle_brackets", "wide_comment.xml",
         [] { return utf16CommentOfAngleBrackets("<r>", 10'000'000, "--></r>"); }, Outcome::failure,
         "longer than 1.0 MB"},
        {"xml_utf32_cdata_section_of_10_m_angle_brackets", "wide_cdata.xml",
         [] {
             return QByteArray("\xFF\xFE\0\0", 4) + utf32("<r><![CDATA[") +
                    QByteArray("\x3E\x3C\0\0", 4).repeated(10'000'000) + utf32("]]></r>");
         },
         Outcome::failure, "longer than 1.0 MB"},
        {"docx_utf16_part_with_a_comment_of_40_m_angle_brackets", "wide_comment.docx",
         [] {
             return zipWithinUnpackRatio(
                 {{QStringLiteral("word/document.xml"),
                   utf16CommentOfAngleBrackets("<w:document xmlns:w=\"w\"><w:body>", 40'000'000,
                                               "--></w:body></w:document>")}});
         },
         Outcome::failure, "longer than 1.0 MB"},
        {"docx_utf16_250_deep_of_999_namespaces_then_1024_elements", "wide_namespaces.docx",
         [] {
             return zipWithinUnpackRatio(
                 {{QStringLiteral("word/document.xml"),
                   utf16WithMark(
                       "<w:document xmlns:w=\"w\"><w:body><w:p xmlns:p=\"p\">" +
                       nestedNamespaceDeclarations(250, 999, elementsWithPrefixedAttributes(1024, 999)) +
                       "</w:p></w:body></w:document>")}});
         },
         Outcome::failure, "more than 256 namespaces"},
        // Document types that cost every element, or that hide their end.
        {"xml_33000_attribute_defaults_before_2900000_elements", "defaults.xml",
         [] {
             return "<!DOCTYPE r [" + attributeListDeclarations(33'000) + "]><r>" +
                    QByteArray("<e/>").repeated(2'900'000) + "</r>";
         },
         Outcome::failure, "attributes in its document type"},
        {"xml_999_default_attributes_per_element", "many_defaults.xml",
         [] {
             QByteArray list = "<!ATTLIST e";
             for (int index = 0; index < 999; ++index) {
                 list += " a" + QByteArray::number(index) + " CDATA \"\"";
             }
             return "<!DOCTYPE r [" + list + ">]><r>" + QByteArray("<e/>").repeated(1'000'000) + "</r>";
         },
         Outcome::failure, "attributes in its document type"},
        {"xml_document_type_comment_holding_its_end_then_45_mb", "subset.xml",
         [] {
             return "<!DOCTYPE r [<!-- ]> -->" + QByteArray("<!ELEMENT r ANY>").repeated(2'800'000) +
                    "]><r/>";
         },
         Outcome::failure, "longer than 1.0 MB"},
        // Relationship parts and rows that were held whole.
        {"xlsx_of_2500000_relationships", "relationships.xlsx",
         [] { return xlsxWithRelationships(distinctRelationships(2'500'000)); }, Outcome::failure,
         "more than 20000 relationships"},
        {"xlsx_95_relationship_targets_of_990_kb", "targets.xlsx",
         [] {
             QByteArray relationships;
             for (int index = 0; index < 95; ++index) {
                 relationships += "<Relationship Id=\"rId1\" Target=\"" + QByteArray(990'000, 't') + "\"/>";
             }
             return xlsxWithRelationships(relationships +
                                          "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>");
         },
         Outcome::failure, "relationships take more than 10.0 MB"},
        // Long attribute values, which no cap stops: a hundred megabytes of them, two of two-byte
        // characters and of references, whose 65538th byte is within a character or a reference.
        {"docx_95_paragraphs_of_a_990_kb_attribute", "long_attributes.docx",
         [] {
             const auto paragraph = [](const QByteArray& value) {
                 return "<w:p w:rsidR=\"" + value + "\"/>";
             };
             return docxOf(paragraph(QByteArray(990'000, 'p')).repeated(93) +
                           paragraph(QByteArray("\xC3\xA9").repeated(495'000)) +
                           paragraph(QByteArray("&amp;").repeated(198'000)) +
                           "<w:p><w:r><w:t>end</w:t></w:r></w:p>");
         },
         Outcome::whole},
        {"xlsx_row_of_47_inline_strings_of_2_m_characters", "wide_row.xlsx",
         [] {
             return xlsxOf(sheetListing(1),
                           "<row>" +
                               ("<c t=\"inlineStr\"><is><t>" + QByteArray(2'000'000, 's') + "</t></is></c>")
                                   .repeated(47) +
                               "</row>",
                           {});
         },
         Outcome::cut},
        {"ods_row_of_47_cells_of_2_m_characters", "wide_row.ods",
         [] {
             return odsWithinUnpackRatio(
                 "<table:table-row>" +
                 ("<table:table-cell><text:p>" + QByteArray(2'000'000, 'o') + "</text:p></table:table-cell>")
                     .repeated(47) +
                 "</table:table-row>");
         },
         Outcome::cut},
        {"docx_12000_elements_of_999_attributes", "attributes.docx",
         [] { return docxOf(elementWithAttributes("w:p", 999).repeated(12'000)); }, Outcome::failure,
         "Damaged XML in word/document.xml"},
        {"xlsx_12000_cells_of_999_attributes", "attributes.xlsx",
         [] {
             return xlsxOf(sheetListing(1),
                           "<row>" + elementWithAttributes("c", 999).repeated(12'000) + "</row>", {});
         },
         Outcome::failure, "Damaged XML in xl/worksheets/sheet1.xml"},
        // Text runs cut only at an ASCII byte outside a reference, and carriage returns never counted.
        {"xml_run_of_25_m_two_byte_characters", "accents.xml",
         [] { return "<r>" + QByteArray("\xC3\xA9").repeated(25'000'000) + "</r>"; }, Outcome::cut},
        {"xml_reference_of_50_m_digits", "digits.xml",
         [] { return "<r>&#" + QByteArray(50'000'000, '1') + ";</r>"; }, Outcome::cut},
        {"docx_run_of_90_m_carriage_returns", "returns.docx",
         [] { return docxOf("<w:p><w:r><w:t>" + QByteArray(90'000'000, '\r') + "</w:t></w:r></w:p>"); },
         Outcome::cut},
        // Tokens that are no elements, which only elements were counted against.
        {"docx_of_19_m_processing_instructions", "instructions.docx",
         [] { return docxOf(QByteArray("<?a?>").repeated(19'000'000)); }, Outcome::failure,
         "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        {"docx_of_13500000_empty_comments", "comments.docx",
         [] { return docxOf(QByteArray("<!---->").repeated(13'500'000)); }, Outcome::failure,
         "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        {"docx_run_of_7900000_empty_cdata_sections", "sections.docx",
         [] {
             return docxOf("<w:p><w:r><w:t>" + QByteArray("<![CDATA[]]>").repeated(7'900'000) +
                           "</w:t></w:r></w:p>");
         },
         Outcome::failure, "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        // Prefixes looked up through every declaration in force.
        {"docx_of_255_namespaces_then_elements_of_10_attributes_of_the_first_prefix", "lookups.docx",
         [] { return docxWithNamespacesAround(elementOfTenAttributesOfTheFirstPrefix(), 900'000); },
         Outcome::failure, "XML holds more than 3000000 elements, attributes, texts and other tokens"},
        {"docx_of_255_namespaces_then_2900000_elements_of_the_first_prefix", "prefixes.docx",
         [] { return docxWithNamespacesAround("<p000:x/>", 2'900'000); }, Outcome::whole},
        // Member names of megabytes, split and escaped whole, their headers uncounted.
        {"tgz_of_60_members_named_by_a_million_control_characters", "controls.tgz",
         [] {
             return tarOfLongNames(OfficeFiles::ArchiveKind::tarGzip, 60, QChar(1), 1'040'000,
                                   QStringLiteral(".txt"), QByteArray(1, '\0'));
         },
         Outcome::failure, "Content unpacks to more than 100 times the file's size"},
        {"tar_of_40_members_named_by_a_million_slashes", "slashes.tar",
         [] {
             return tarOfLongNames(OfficeFiles::ArchiveKind::tar, 40, u'/', 1'040'000, QStringLiteral(".txt"),
                                   "hello\n");
         },
         Outcome::whole},
        {"gz_named_by_40_mb", "named.gz", [] { return gzipNamed("hello\n", QByteArray(40'000'000, 'n')); },
         Outcome::whole},
        // Sparse maps the archive library builds whole.
        {"tgz_of_a_pax_sparse_map_of_3600000_entries", "sparse.tgz",
         [] { return tgzOfPaxSparseMap(3'600'000); }, Outcome::failure,
         "sparse file whose map has more than 100000 entries"},
        {"tgz_of_an_old_gnu_sparse_file_of_90000_extension_blocks", "old_sparse.tgz",
         [] { return tgzOfOldGnuSparseBlocks(90'000); }, Outcome::failure,
         "sparse file whose map has more than 100000 entries"},
        // Wide text converted whole before any cap.
        {"xml_utf16_run_of_25_m_cjk_characters", "wide.xml",
         [] {
             return utf16TextWithMark(QStringLiteral("<r>") + QString(25'000'000, QChar(0x4E2D)) +
                                      QStringLiteral("</r>"));
         },
         Outcome::cut},
        {"json_utf16_string_of_25_m_cjk_characters", "wide.json",
         [] {
             return utf16TextWithMark(QStringLiteral("[\"") + QString(25'000'000, QChar(0x4E2D)) +
                                      QStringLiteral("\"]"));
         },
         Outcome::cut},
        // Members whose decoders take seconds, or as much memory as the member asks for.
        {"docx_part_compressed_with_ppmd", "ppmd.docx", [] { return docxWithPartCompressedBy(98); },
         Outcome::failure, "compressed with PPMd"},
        {"docx_part_compressed_with_bzip2", "bzip2.docx", [] { return docxWithPartCompressedBy(12); },
         Outcome::failure, "compressed with bzip2"},
        {"docx_part_compressed_with_deflate64", "deflate64.docx", [] { return docxWithPartCompressedBy(9); },
         Outcome::failure, "compressed with Deflate64"},
        {"zip_without_directory_of_a_bzip2_member_then_text", "streamed_bzip2.zip",
         [] {
             return zipOfRawMembers({{"big.bin", incompressibleBytes(100'000), 12}, {"after.txt", "after\n"}},
                                    false);
         },
         Outcome::failure, "compressed with bzip2"},
        // Names in the cut line, which the worker's reply has room for only so far.
        {"xlsx_sheet_named_by_60000_characters_past_the_budget", "named.xlsx",
         [] {
             QByteArray rows;
             for (int row = 1; row <= 100; ++row) {
                 rows += "<row><c t=\"s\"><v>0</v></c></row>";
             }
             return xlsxOf("<sheet name=\"" + QByteArray(60'000, 'N') + "\" r:id=\"rId1\"/>", rows,
                           "<si><t>" + QByteArray(30'000, 's') + "</t></si>");
         },
         Outcome::cut},
        // Brackets the depth check took for the inside of a quoted scalar.
        {"yaml_apostrophe_then_1990000_brackets", "apostrophe.yaml",
         [] { return "a: it's\nb: " + QByteArray(1'990'000, '[') + "\n"; }, Outcome::failure,
         "nests deeper than 256 levels"},
        {"yaml_escaped_quote_then_1990000_brackets", "escaped.yaml",
         [] { return "a: \"x\\\"y\"\nb: " + QByteArray(1'990'000, '[') + "\n"; }, Outcome::failure,
         "nests deeper than 256 levels"},
        // References that each give two characters of text, cut without its cut line once.
        {"xml_5500000_emoji_references", "emoji.xml",
         [] { return "<r>" + QByteArray("&#x1F600;").repeated(5'500'000) + "</r>"; }, Outcome::cut},
    };
    return fixtures;
}

}  // namespace HostileFiles
