#include "core/services/file_parser/file_parser.h"
#include "core/services/file_parser/universal_file_parser_service.h"

#include "support/await_task.h"
#include "support/hostile_files.h"
#include "support/office_files.h"

#include <gtest/gtest.h>

#include "core/services/file_parser/file_parser_limits.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <optional>

namespace HostileFiles {

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

}  // namespace HostileFiles

namespace {

using OfficeFiles::ArchiveKind;
using OfficeFiles::ArchiveMember;

struct ParseRow {
    const char* name;
    QString path;
    QString mimeType;
    QByteArray bytes = {};
    /// Makes the bytes instead, when the row runs: bytes of many megabytes would otherwise be made in
    /// every process of this program as it starts, listing the tests included.
    QByteArray (*makeBytes)() = nullptr;
    FileCategory category;
    /// The whole content, when the row pins it.
    std::optional<QString> content = std::nullopt;
    /// Pieces the content must hold, in this order.
    QStringList contentHas = {};
    /// The error must start with this; nothing: the parse succeeds.
    std::optional<QString> errorPrefix = std::nullopt;
    /// The metadata, when the row pins it.
    std::optional<QVariantMap> metadata = std::nullopt;
    bool isBinary = false;
    /// The row meets a cap through seconds of work on a slow sanitizer build: parsed without the
    /// deadline, whose end is tested apart, so a loaded machine cannot turn the cap's failure into the
    /// deadline's.
    bool withoutDeadline = false;
};

void PrintTo(const ParseRow& row, std::ostream* out) {
    *out << row.name;
}

QString octetStream() {
    return QStringLiteral("application/octet-stream");
}

QVariantMap textMetadata(const char* name, qint64 size) {
    return {{QStringLiteral("file_name"), QString::fromUtf8(name)},
            {QStringLiteral("content_type"), QStringLiteral("text")},
            {QStringLiteral("total_size"), size}};
}

QVariantMap documentMetadata(const char* name) {
    return {{QStringLiteral("file_name"), QString::fromUtf8(name)},
            {QStringLiteral("content_type"), QStringLiteral("structured_document")}};
}

QVariantMap archiveMetadata(const char* name, qsizetype files) {
    return {{QStringLiteral("file_name"), QString::fromUtf8(name)},
            {QStringLiteral("content_type"), QStringLiteral("archive")},
            {QStringLiteral("files_count"), files}};
}

QByteArray numberedLines(int count) {
    QStringList lines;
    for (int line = 0; line < count; ++line) {
        lines.append(QString::number(line));
    }
    return lines.join(u'\n').toUtf8();
}

QByteArray byteCycle(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index) {
        bytes[index] = char(index % 256);
    }
    return bytes;
}

// `count` readable strings "string 0", "string 1", ... each ended by a NUL byte.
QByteArray nulSeparatedStrings(int count) {
    QByteArray bytes;
    for (int index = 0; index < count; ++index) {
        bytes += "string " + QByteArray::number(index) + '\0';
    }
    return bytes;
}

QByteArray zipOfEmptyFiles(int count) {
    QList<ArchiveMember> members;
    for (int index = 0; index < count; ++index) {
        members.append({QStringLiteral("f%1.bin").arg(index)});
    }
    return OfficeFiles::archiveOf(members);
}

// The classic entity bomb: each entity expands to ten of the one before, around `root`'s "%1".
QByteArray billionLaughs(const char* root) {
    QByteArray dtd = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    QByteArray previous = "lol";
    for (int level = 1; level <= 9; ++level) {
        const QByteArray name = "lol" + QByteArray::number(level);
        dtd += "<!ENTITY " + name + " \"" + QByteArray("&" + previous + ";").repeated(10) + "\">";
        previous = name;
    }
    return "<?xml version=\"1.0\"?>" + dtd + "]>" + QByteArray(root).replace("%1", "&" + previous + ";");
}

// Nine levels of aliases, each a list of nine of the one before: 9^9 values once expanded.
QByteArray yamlAliasBomb() {
    QByteArray yaml = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level <= 9; ++level) {
        const QByteArray alias = "*a" + QByteArray::number(level - 1);
        yaml += "a" + QByteArray::number(level) + ": &a" + QByteArray::number(level) + " [" +
                QList<QByteArray>(9, alias).join(", ") + "]\n";
    }
    return yaml;
}

QByteArray nested(const char* open, const char* close, int depth, const char* inner = "") {
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

QByteArray odsWithRow(const QByteArray& rowXml) {
    return OfficeFiles::odfWithBody("<office:spreadsheet><table:table table:name=\"S\">" + rowXml +
                                    "</table:table></office:spreadsheet>");
}

QString textFailure(const char* reason) {
    return QStringLiteral("Failed to parse file: Exception: Text parsing failed: Exception: ") +
           QString::fromUtf8(reason);
}

QString documentFailure(const char* reason) {
    return QStringLiteral("Failed to parse file: Exception: Document parsing failed: Exception: ") +
           QString::fromUtf8(reason);
}

QString archiveFailure(const char* reason) {
    return QStringLiteral("Failed to parse file: Exception: Archive parsing failed: Exception: ") +
           QString::fromUtf8(reason);
}

class FileParserTable : public testing::TestWithParam<ParseRow> {};

TEST_P(FileParserTable, GivesTheCategoryContentAndMetadataOfTheRow) {
    const ParseRow& row = GetParam();
    const QByteArray bytes = row.makeBytes ? row.makeBytes() : row.bytes;
    EXPECT_EQ(FileParser::categoryOf(FileParser::fileNameOf(row.path), row.mimeType, bytes), row.category);

    const FileParseResult result =
        row.withoutDeadline
            ? FileParser::parse(bytes, row.path, row.mimeType, QDeadlineTimer(QDeadlineTimer::Forever))
            : awaitTask(UniversalFileParserService().parseFile(bytes, row.path, row.mimeType));

    if (row.errorPrefix) {
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_TRUE(result.error->startsWith(*row.errorPrefix)) << result.error->toStdString();
        EXPECT_EQ(result.content, QStringLiteral("Error parsing file: ") +
                                      result.error->mid(QStringLiteral("Failed to parse file: ").size()));
        EXPECT_TRUE(result.metadata.isEmpty());
    } else {
        EXPECT_TRUE(result.success) << result.content.toStdString();
        EXPECT_FALSE(result.error.has_value());
    }
    if (row.content) {
        EXPECT_EQ(result.content, *row.content);
    }
    qsizetype from = 0;
    for (const QString& piece : row.contentHas) {
        const qsizetype at = result.content.indexOf(piece, from);
        EXPECT_GE(at, 0) << "missing, or out of order: " << piece.toStdString() << "\nin:\n"
                         << result.content.toStdString();
        from = at < 0 ? from : at + piece.size();
    }
    if (row.metadata) {
        EXPECT_EQ(result.metadata, *row.metadata);
    }
    EXPECT_EQ(result.isBinary, row.isBinary);
}

const QString kPlain = QStringLiteral("text/plain");
const QString kCutLineStart = QStringLiteral("[Cut: the text reached its limit of 2000000 characters; ");

// Twelve keys k0..k11 written by `keyPattern` ("%1" their number; the first of JSON's opening its
// object), then k3 again through `repeat`: more keys than an object looks through one by one.
QByteArray manyKeysWithARepeat(const char* keyPattern, const char* repeat) {
    QString text;
    for (int key = 0; key < 12; ++key) {
        QString written = QString::fromLatin1(keyPattern).arg(key);
        text += key == 0 ? written : written.remove(u'{');
    }
    return (text + QString::fromLatin1(repeat)).toUtf8();
}

QString prettyManyKeysWithARepeat() {
    QStringList members;
    for (int key = 0; key < 12; ++key) {
        members.append(key == 3 ? QStringLiteral("  \"k3\": \"last\"")
                                : QStringLiteral("  \"k%1\": %1").arg(key));
    }
    return QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FileParserTable,
    testing::Values(
        ParseRow{.name = "csv_with_final_newline_ends_in_an_empty_row",
                 .path = QStringLiteral("/home/u/data.csv"),
                 .mimeType = QStringLiteral("text/csv"),
                 .bytes = "a,b\n1,2\n",
                 .category = FileCategory::text,
                 .content = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n|  |\n"),
                 .metadata = textMetadata("data.csv", 8)},
        ParseRow{.name = "one_line_csv_has_no_separator",
                 .path = QStringLiteral("one.csv"),
                 .mimeType = QStringLiteral("text/csv"),
                 .bytes = "x,y",
                 .category = FileCategory::text,
                 .content = QStringLiteral("| x | y |\n")},
        ParseRow{.name = "long_csv_shows_a_hundred_rows",
                 .path = QStringLiteral("long.csv"),
                 .mimeType = QStringLiteral("text/csv"),
                 .bytes = numberedLines(150),
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("| 0 |\n|---|\n| 1 |\n"),
                                QStringLiteral("| 99 |\n... and 50 more rows\n")}},
        ParseRow{.name = "invalid_json_is_kept",
                 .path = QStringLiteral("broken.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = "{\"a\": [1,",
                 .category = FileCategory::text,
                 .content = QStringLiteral("{\"a\": [1,")},
        ParseRow{.name = "json_is_reindented_in_key_order",
                 .path = QStringLiteral("config.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = "{\"zeta\":1,\"alpha\":[true,null],\"mid\":{\"k\":\"v\"}}",
                 .category = FileCategory::text,
                 .content = QStringLiteral("{\n  \"zeta\": 1,\n  \"alpha\": [\n    true,\n    null\n  ],\n"
                                           "  \"mid\": {\n    \"k\": \"v\"\n  }\n}")},
        ParseRow{
            .name = "yaml_becomes_json",
            .path = QStringLiteral("app.yml"),
            .mimeType = QStringLiteral("application/yaml"),
            .bytes =
                "name: quillox\nport: 8080\nratio: 1.5\non: true\nnone: ~\nquoted: \"12\"\ntags: [a, b]\n",
            .category = FileCategory::text,
            .content = QStringLiteral(
                "YAML converted to JSON:\n{\n  \"name\": \"quillox\",\n  \"port\": 8080,\n"
                "  \"ratio\": 1.5,\n  \"on\": true,\n  \"none\": null,\n"
                "  \"quoted\": \"12\",\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}")},
        ParseRow{.name = "yaml_that_does_not_load_is_kept",
                 .path = QStringLiteral("bad.yaml"),
                 .mimeType = kPlain,
                 .bytes = "a: [1, 2\nb: }",
                 .category = FileCategory::text,
                 .content = QStringLiteral("a: [1, 2\nb: }")},
        ParseRow{.name = "xml_is_reindented",
                 .path = QStringLiteral("layout.xml"),
                 .mimeType = QStringLiteral("application/xml"),
                 .bytes = "<a x=\"1\"><b>t</b><c/></a>",
                 .category = FileCategory::text,
                 .content = QStringLiteral("<a x=\"1\">\n  <b>t</b>\n  <c/>\n</a>\n")},
        ParseRow{.name = "xml_with_a_plain_doctype_is_reindented",
                 .path = QStringLiteral("page.xml"),
                 .mimeType = QStringLiteral("application/xml"),
                 .bytes = "<!DOCTYPE html><html><body>hi</body></html>",
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("  <body>hi</body>")}},
        ParseRow{.name = "python_is_fenced_as_python",
                 .path = QStringLiteral("src/main.py"),
                 .mimeType = QStringLiteral("text/x-python"),
                 .bytes = "print('hi')",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```python\nprint('hi')\n```")},
        ParseRow{.name = "header_is_fenced_as_text",
                 .path = QStringLiteral("header.h"),
                 .mimeType = octetStream(),
                 .bytes = "#pragma once",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```text\n#pragma once\n```")},
        ParseRow{.name = "shell_script_is_text_whatever_its_type",
                 .path = QStringLiteral("run.sh"),
                 .mimeType = QStringLiteral("application/x-sh"),
                 .bytes = "echo hi",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```bash\necho hi\n```"),
                 .metadata = textMetadata("run.sh", 7)},
        ParseRow{.name = "csharp_joins_the_text_set",
                 .path = QStringLiteral("Program.CS"),
                 .mimeType = octetStream(),
                 .bytes = "class P {}",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```text\nclass P {}\n```")},
        ParseRow{.name = "swift_and_scala_are_fenced_by_name",
                 .path = QStringLiteral("View.swift"),
                 .mimeType = octetStream(),
                 .bytes = "let a = 1",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```swift\nlet a = 1\n```")},
        ParseRow{.name = "scala",
                 .path = QStringLiteral("Main.scala"),
                 .mimeType = octetStream(),
                 .bytes = "object Main",
                 .category = FileCategory::text,
                 .content = QStringLiteral("```scala\nobject Main\n```")},
        ParseRow{.name = "text_mime_type_wins_over_an_unknown_extension",
                 .path = QStringLiteral("notes.qqq"),
                 .mimeType = QStringLiteral("text/x-notes"),
                 .bytes = "plain \xff words",
                 .category = FileCategory::text,
                 .content = QStringLiteral("plain \uFFFD words")},
        ParseRow{.name = "unknown_extension_with_utf8_is_text",
                 .path = QStringLiteral("Makefile"),
                 .mimeType = octetStream(),
                 .bytes = "all:\n\techo \xc3\xa9t\xc3\xa9\n",
                 .category = FileCategory::text,
                 .content = QStringLiteral("all:\n\techo \u00e9t\u00e9\n"),
                 .metadata = textMetadata("Makefile", 17)},
        ParseRow{.name = "random_bytes_under_a_text_extension_are_binary",
                 .path = QStringLiteral("noise.txt"),
                 .mimeType = kPlain,
                 .bytes = HostileFiles::incompressibleBytes(4096),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("📎 Binary File: noise.txt\nSize: 4.0 KB\n")},
                 .isBinary = true},
        ParseRow{.name = "json_duplicate_key_keeps_its_first_place_and_last_value",
                 .path = QStringLiteral("keys.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = manyKeysWithARepeat("{\"k%1\": %1, ", "\"k3\": \"last\"}"),
                 .category = FileCategory::text,
                 .content = prettyManyKeysWithARepeat()},
        ParseRow{.name = "yaml_duplicate_key_keeps_its_first_place_and_last_value",
                 .path = QStringLiteral("keys.yaml"),
                 .mimeType = kPlain,
                 .bytes = manyKeysWithARepeat("k%1: %1\n", "k3: last\n"),
                 .category = FileCategory::text,
                 .content = QStringLiteral("YAML converted to JSON:\n") + prettyManyKeysWithARepeat()},
        ParseRow{
            .name = "yaml_aliases_stand_for_their_scalar_as_keys_and_values",
            .path = QStringLiteral("aliases.yaml"),
            .mimeType = kPlain,
            .bytes = "k: &k name\nv: &v 7\nn: &n ~\nmaps:\n  - {*k : *v}\n  - {*k : 1, other: *n, *k : 2}\n",
            .category = FileCategory::text,
            .content = QStringLiteral(
                "YAML converted to JSON:\n{\n  \"k\": \"name\",\n  \"v\": 7,\n  \"n\": null,\n"
                "  \"maps\": [\n    {\n      \"name\": 7\n    },\n    {\n"
                "      \"name\": 2,\n      \"other\": null\n    }\n  ]\n}")},
        // A string far past the budget is cut before it is read, where no escape is split.
        ParseRow{.name = "json_string_of_escapes_past_the_budget_is_cut_whole_escapes",
                 .path = QStringLiteral("escapes.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = "[\"" + QByteArray("\\u00e9").repeated(2'100'000) + "\"]",
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("[\n  \"\u00e9\u00e9\u00e9"), kCutLineStart}},
        ParseRow{.name = "json_string_of_surrogate_pairs_past_the_budget_is_cut_whole_pairs",
                 .path = QStringLiteral("pairs.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = "\"" + QByteArray("\\ud83d\\ude00").repeated(1'100'000) + "\"",
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("\"\U0001F600\U0001F600"), kCutLineStart}},
        ParseRow{
            .name = "xml_namespaces_count_while_their_element_is_open",
            .path = QStringLiteral("spaces.xml"),
            .mimeType = QStringLiteral("application/xml"),
            .bytes = "<r>" + QByteArray("<e xmlns:a=\"u\"/><e xmlns:b = \"v\"></e>").repeated(200) + "</r>",
            .category = FileCategory::text,
            .contentHas = {QStringLiteral("<r>\n  <e xmlns:a=\"u\"/>\n  <e xmlns:b=\"v\"/>\n")}},
        ParseRow{.name = "utf8_cut_inside_a_character_at_64_kb_is_still_text",
                 .path = QStringLiteral("long.dat"),
                 .mimeType = octetStream(),
                 .bytes = QByteArray(65535, 'a') + "\xc3\xa9" + "tail",
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("a\u00e9tail")}}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Binaries, FileParserTable,
    testing::Values(
        ParseRow{.name = "small_binary_is_dumped_whole",
                 .path = QStringLiteral("x.bin"),
                 .mimeType = octetStream(),
                 .bytes = QByteArrayLiteral("\x00\x01Hello World\xff"),
                 .category = FileCategory::binary,
                 // MD5 from md5sum over the same 14 bytes.
                 .content = QStringLiteral(
                     "📎 Binary File: x.bin\nSize: 14 B\nMD5: a2f1ebaae99b994707b0d43916631401\n"
                     "\n--- Extracted Text (1 strings) ---\n\n  • Hello World\n"
                     "\n--- Hexdump ---\n\n"
                     "00000000  00 01 48 65 6c 6c 6f 20  57 6f 72 6c 64 ff        "
                     "|..Hello World.|\n\n"),
                 .metadata = QVariantMap{{QStringLiteral("file_name"), QStringLiteral("x.bin")},
                                         {QStringLiteral("content_type"), QStringLiteral("binary")},
                                         {QStringLiteral("total_size"), qint64(14)}},
                 .isBinary = true},
        ParseRow{.name = "file_of_1000_bytes_dumps_all",
                 .path = QStringLiteral("k.bin"),
                 .mimeType = octetStream(),
                 .bytes = byteCycle(1000),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("Size: 1000 B\n"),
                                QStringLiteral("\n--- Hexdump ---\n\n00000000  00 01"),
                                QStringLiteral("000003e0  e0 e1 e2 e3 e4 e5 e6 e7") + QString(27, u' ') +
                                    QStringLiteral("|........|\n\n")},
                 .isBinary = true},
        ParseRow{.name = "file_of_2000_bytes_dumps_its_head",
                 .path = QStringLiteral("k2.bin"),
                 .mimeType = octetStream(),
                 .bytes = byteCycle(2000),
                 .category = FileCategory::binary,
                 .contentHas =
                     {QStringLiteral("Size: 2.0 KB\nMD5: 9be5897a856106bf8fc9ef292366a3ac\n"),
                      QStringLiteral("\n--- Extracted Text (8 strings) ---\n\n  •  !\"#$%&'()*+,-./0123"),
                      QStringLiteral("\n--- Hexdump (first 256 bytes) ---\n\n00000000  "),
                      QStringLiteral(
                          "000000f0  f0 f1 f2 f3 f4 f5 f6 f7  f8 f9 fa fb fc fd fe ff  |................|\n"
                          "\n\n--- Base64 Available ---\n"
                          "Large binary file. Base64 encoding available for full content.\n"
                          "Base64 length: 2668 characters\n")},
                 .isBinary = true},
        ParseRow{.name = "keystore_lists_certificate_strings",
                 .path = QStringLiteral("release.jks"),
                 .mimeType = octetStream(),
                 .bytes = QByteArrayLiteral("\xfe\xed\xfe\xed\x00"
                                            "CN=Quillox Release\x00OU=Apps\x00zzzzzz\x00"),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("\n🔐 Certificate/Keystore File\nType: Java KeyStore\n"
                                               "\nCertificate Info:\n  • CN=Quillox Release\n  • OU=Apps\n"
                                               "\n--- Extracted Text (3 strings) ---\n")},
                 .isBinary = true},
        ParseRow{.name = "binary_lists_thirty_strings",
                 .path = QStringLiteral("strings.bin"),
                 .mimeType = octetStream(),
                 .bytes = nulSeparatedStrings(35),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("(35 strings) ---\n\n  • string 0\n"),
                                QStringLiteral("  • string 29\n  ... and 5 more\n\n--- Hexdump ---")},
                 .isBinary = true},
        ParseRow{.name = "unknown_extension_with_nul_is_binary",
                 .path = QStringLiteral("blob.dat"),
                 .mimeType = octetStream(),
                 .bytes = QByteArrayLiteral("text\x00more"),
                 .category = FileCategory::binary,
                 .isBinary = true},
        ParseRow{.name = "unknown_extension_with_invalid_utf8_is_binary",
                 .path = QStringLiteral("blob"),
                 .mimeType = octetStream(),
                 .bytes = "caf\xe9 au lait",
                 .category = FileCategory::binary,
                 .isBinary = true}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// A stored text member whose data no longer matches its checksum.
QByteArray storedZipWithAFlippedByte() {
    QByteArray zip =
        OfficeFiles::archiveOf({{QStringLiteral("notes.txt"), "the original words"}}, ArchiveKind::storedZip);
    zip[zip.indexOf("original")] = 'O';
    return zip;
}

QByteArray sixtyEntryZip() {
    QList<ArchiveMember> members;
    for (int index = 0; index < 60; ++index) {
        members.append({QStringLiteral("n%1.txt").arg(index, 2, 10, QLatin1Char('0')), "x"});
    }
    return OfficeFiles::archiveOf(members);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, FileParserTable,
    testing::Values(
        ParseRow{.name = "zip_with_a_folder",
                 .path = QStringLiteral("/tmp/docs.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = OfficeFiles::archiveOf({{QStringLiteral("docs/"), {}, true},
                                                  {QStringLiteral("docs/README.MD"), "hello"},
                                                  {QStringLiteral("logo.png"), "\x89PNG"}}),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("📦 Archive: docs.zip\nSize: "),
                                QStringLiteral("\nTotal files: 3\n\n--- Directory Structure ---\n\n"
                                               "    📁  (0 B)\n    📄 README.MD (5 B)\n  📄 logo.png (4 B)\n"
                                               "\n--- Text File Contents ---\n\n"
                                               "\n📄 docs/README.MD\n```\nhello\n```\n")},
                 .metadata = archiveMetadata("docs.zip", 3)},
        ParseRow{.name = "zip_of_sixty_lists_fifty_and_shows_five_members",
                 .path = QStringLiteral("many.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = sixtyEntryZip(),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("  📄 n49.txt (1 B)\n... and 10 more files\n"),
                                QStringLiteral("\n📄 n04.txt\n```\nx\n```\n")},
                 .metadata = archiveMetadata("many.zip", 60)},
        ParseRow{.name = "tar_member_longer_than_a_thousand_characters_is_cut",
                 .path = QStringLiteral("src.tar"),
                 .mimeType = QStringLiteral("application/x-tar"),
                 .bytes = OfficeFiles::archiveOf({{QStringLiteral("src/"), {}, true},
                                                  {QStringLiteral("src/a.py"), QByteArray(1500, 'p')}},
                                                 ArchiveKind::tar),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("Total files: 2\n"), QStringLiteral("    📄 a.py (1.5 KB)\n"),
                                QStringLiteral("\n📄 src/a.py\n```\n") + QString(1000, u'p') +
                                    QStringLiteral("...\n```\n")},
                 .metadata = archiveMetadata("src.tar", 2)},
        ParseRow{.name = "gzip_shows_its_text",
                 .path = QStringLiteral("server.log.gz"),
                 .mimeType = QStringLiteral("application/gzip"),
                 .bytes = OfficeFiles::gzipOf("line one\nline two\n"),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral(
                     "Decompressed size: 18 B\n\n--- Content ---\n\nline one\nline two\n\n")},
                 .metadata = QVariantMap{{QStringLiteral("file_name"), QStringLiteral("server.log.gz")},
                                         {QStringLiteral("content_type"), QStringLiteral("compressed")}}},
        ParseRow{
            .name = "rar_is_unsupported",
            .path = QStringLiteral("old.rar"),
            .mimeType = octetStream(),
            .bytes = "Rar!\x1a\x07",
            .category = FileCategory::archive,
            .content = QStringLiteral("Error parsing file: Exception: Archive parsing failed: Exception: "
                                      "Unsupported archive: .rar"),
            .errorPrefix = archiveFailure("Unsupported archive: .rar")},
        ParseRow{.name = "member_names_show_control_characters_as_escapes",
                 .path = QStringLiteral("names.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = OfficeFiles::archiveOf({{QStringLiteral("evil\x1b[2J\x07.txt"), "ok"}}),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("  📄 evil\\x1b[2J\\x07.txt (2 B)\n"),
                                QStringLiteral("\n📄 evil\\x1b[2J\\x07.txt\n```\nok\n```\n")}},
        ParseRow{.name = "zip_whose_checksum_lies_is_damaged",
                 .path = QStringLiteral("lying.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = storedZipWithAFlippedByte(),
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Corrupt ZIP archive: ZIP bad CRC")},
        ParseRow{.name = "tgz_opens_as_a_tar_archive",
                 .path = QStringLiteral("src.tgz"),
                 .mimeType = QStringLiteral("application/gzip"),
                 .bytes = OfficeFiles::archiveOf({{QStringLiteral("src/"), {}, true},
                                                  {QStringLiteral("src/main.py"), "print(1)\n"}},
                                                 ArchiveKind::tarGzip),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("Total files: 2\n"), QStringLiteral("    📄 main.py (9 B)\n"),
                                QStringLiteral("\n📄 src/main.py\n```\nprint(1)\n\n```\n")},
                 .metadata = archiveMetadata("src.tgz", 2)},
        ParseRow{.name = "corrupt_zip_fails",
                 .path = QStringLiteral("broken.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = "PK\x03\x04 this is not a zip at all",
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Corrupt ZIP archive")},
        // Found by the fuzzer: an archive that fails to open leaked its reader.
        ParseRow{.name = "gzip_cut_inside_its_header_fails",
                 .path = QStringLiteral("cut.gz"),
                 .mimeType = octetStream(),
                 .bytes = QByteArrayLiteral("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x02\x03\xcb\xc9\xcc"
                                            "KU\xc8\xcfK\xe5\x00"),
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Corrupt gzip stream")},
        ParseRow{.name = "gz_that_is_not_gzip_fails",
                 .path = QStringLiteral("fake.gz"),
                 .mimeType = octetStream(),
                 .bytes = "plain text, not compressed",
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Corrupt gzip stream")}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// A header row and rows of squares; the rows from `blankFrom` on up to `blankTo` hold no value.
QByteArray sheetOfRows(int rows, int blankFrom = 0, int blankTo = 0) {
    QList<QStringList> cells{{QStringLiteral("n"), QStringLiteral("square")}};
    for (int row = 1; row < rows; ++row) {
        cells.append(row >= blankFrom && row < blankTo
                         ? QStringList{QString(), QString()}
                         : QStringList{QString::number(row), QString::number(row * row)});
    }
    return OfficeFiles::xlsx({{QStringLiteral("Squares"), cells}});
}

// The table rows of the squares of `from` up to `to`, as sheetOfRows() makes them.
QString squareRows(int from, int to) {
    QString rows;
    for (int row = from; row < to; ++row) {
        rows += QStringLiteral("| %1 | %2 |\n").arg(row).arg(qint64(row) * row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    OfficeDocuments, FileParserTable,
    testing::Values(
        ParseRow{.name = "docx_gives_its_paragraphs",
                 .path = QStringLiteral("letter.docx"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::docx({QStringLiteral("Dear team,"), QString(),
                                             QStringLiteral("Ship it & smile.")}),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("Dear team,\n\nShip it & smile."),
                 .metadata = documentMetadata("letter.docx")},
        ParseRow{.name = "docx_runs_tabs_and_breaks",
                 .path = QStringLiteral("runs.docx"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::docxWithBody(
                     "<w:p><w:r><w:t>Na</w:t></w:r><w:r><w:t>me</w:t><w:tab/><w:t>Value</w:t><w:br/>"
                     "<w:t>next</w:t></w:r><w:r><w:delText>gone</w:delText></w:r></w:p>"
                     "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("Name\tValue\nnext\n\n| cell |\n")},
        ParseRow{
            .name = "xlsx_sheets_in_workbook_order",
            .path = QStringLiteral("book.xlsx"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::xlsx({{QStringLiteral("People"),
                                         {{QStringLiteral("name"), QStringLiteral("age")},
                                          {QStringLiteral("Ada | Countess"), QStringLiteral("36")},
                                          {QString(), QString()},
                                          {QStringLiteral("Alan"), QString(), QStringLiteral("note")}}},
                                        {QStringLiteral("Empty"), {}}}),
            .category = FileCategory::structured,
            .content = QStringLiteral("## People\n\n| name | age |  |\n|---|---|---|\n"
                                      "| Ada \\| Countess | 36 |  |\n| Alan |  | note |\n\n## Empty\n\n"),
            .metadata = documentMetadata("book.xlsx")},
        ParseRow{.name = "xlsx_sheet_keeps_its_rows_past_a_hundred",
                 .path = QStringLiteral("squares.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = sheetOfRows(150),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("## Squares\n\n| n | square |\n|---|---|\n") + squareRows(1, 150)},
        ParseRow{.name = "xlsx_blank_rows_are_left_out",
                 .path = QStringLiteral("gaps.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = sheetOfRows(150, 120, 130),
                 .category = FileCategory::structured,
                 .contentHas = {QStringLiteral("| 119 | 14161 |\n| 130 | 16900 |\n")}},
        ParseRow{.name = "xlsx_rows_of_a_long_sheet_are_kept_across_the_chunks_it_is_read_in",
                 .path = QStringLiteral("long.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = sheetOfRows(6'000, 4'000, 4'050),
                 .category = FileCategory::structured,
                 .contentHas = {squareRows(3'990, 4'000) + squareRows(4'050, 4'060),
                                QStringLiteral("| 5999 | 35988001 |\n")}},
        ParseRow{
            .name = "pptx_text_per_slide_in_presentation_order",
            .path = QStringLiteral("deck.pptx"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::pptx({{QStringLiteral("Roadmap"), QStringLiteral("Q1: parser")},
                                        {QStringLiteral("Thanks")}}),
            .category = FileCategory::structured,
            .content = QStringLiteral("--- Slide 1 ---\nRoadmap\nQ1: parser\n\n--- Slide 2 ---\nThanks\n")},
        ParseRow{.name = "xlsx_sheet_listed_twice_shows_twice",
                 .path = QStringLiteral("twice.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::xlsxOf(HostileFiles::sheetListing(2),
                                               "<row><c t=\"s\"><v>0</v></c><c><v>7</v></c></row>",
                                               "<si><t>seven</t></si>"),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("## S\n\n| seven | 7 |\n\n## S\n\n| seven | 7 |\n")},
        ParseRow{.name = "pptx_slide_listed_twice_shows_twice",
                 .path = QStringLiteral("twice.pptx"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::pptxOf(QByteArray("<p:sldId r:id=\"rId1\"/>").repeated(2),
                                               "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>Hi</a:t>"
                                               "</a:r></a:p></p:sld>"),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("--- Slide 1 ---\nHi\n\n--- Slide 2 ---\nHi\n")},
        ParseRow{.name = "odt_paragraphs_and_headings",
                 .path = QStringLiteral("notes.odt"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::odfWithBody(
                     "<office:text><text:h>Title</text:h><text:p>a<text:s text:c=\"3\"/>b<text:tab/>c"
                     "<text:span>d</text:span><text:line-break/>e</text:p>"
                     "<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes></office:text>"),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("Title\na   b\tcd\ne")},
        ParseRow{
            .name = "ods_expands_repeats_and_drops_trailing_empties",
            .path = QStringLiteral("plan.ods"),
            .mimeType = octetStream(),
            .bytes = odsWithRow(
                "<table:table-row><table:table-cell><text:p>k</text:p></table:table-cell>"
                "<table:table-cell table:number-columns-repeated=\"2\"/>"
                "<table:table-cell table:number-columns-repeated=\"2\"><text:p>v</text:p></table:table-cell>"
                "<table:table-cell table:number-columns-repeated=\"16378\"/></table:table-row>"
                "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                "table:number-columns-repeated=\"16384\"/></table:table-row>"
                "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell><text:p>r</text:p>"
                "</table:table-cell></table:table-row>"),
            .category = FileCategory::structured,
            .content = QStringLiteral("## S\n\n| k |  |  | v | v |\n|---|---|---|---|---|\n"
                                      "| r |  |  |  |  |\n| r |  |  |  |  |\n")},
        ParseRow{
            .name = "odp_text_and_notes_per_page",
            .path = QStringLiteral("talk.odp"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::odfWithBody(
                "<office:presentation><draw:page><draw:frame><draw:text-box><text:p>Hello</text:p>"
                "</draw:text-box></draw:frame><presentation:notes><text:p>secret</text:p>"
                "</presentation:notes></draw:page><draw:page><text:p>Bye</text:p></draw:page>"
                "</office:presentation>"),
            .category = FileCategory::structured,
            .content = QStringLiteral("--- Slide 1 ---\nHello\nNotes:\nsecret\n\n--- Slide 2 ---\nBye\n")},
        ParseRow{.name = "doc_lists_readable_strings",
                 .path = QStringLiteral("old.doc"),
                 .mimeType = QStringLiteral("application/msword"),
                 .bytes = QByteArrayLiteral("\xd0\xcf\x11\xe0Quarterly\x01\x02report\x00"
                                            "ab\x00"),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("Extracted text from binary file:\nFound 2 readable strings\n\n"
                                           "  • Quarterly\n  • report\n"),
                 .metadata = documentMetadata("old.doc")},
        ParseRow{.name = "doc_lists_a_hundred_strings",
                 .path = QStringLiteral("long.doc"),
                 .mimeType = octetStream(),
                 .bytes = nulSeparatedStrings(105),
                 .category = FileCategory::structured,
                 .contentHas = {QStringLiteral("Found 105 readable strings\n\n  • string 0\n"),
                                QStringLiteral("  • string 99\n  ... and 5 more\n")}},
        ParseRow{.name = "docx_that_is_not_a_zip_fails",
                 .path = QStringLiteral("fake.docx"),
                 .mimeType = octetStream(),
                 .bytes = "just words",
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("Corrupt ZIP archive")},
        ParseRow{.name = "docx_without_its_document_part_fails",
                 .path = QStringLiteral("empty.docx"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::archiveOf({{QStringLiteral("word/styles.xml"), "<styles/>"}}),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("The file holds no word/document.xml")}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

QByteArray ratioBombDocx() {
    return OfficeFiles::docxWithBody(QByteArray("<w:p/>").repeated(4 * 1024 * 1024));
}

// A member that does not compress keeps the ratio low, so the unpacked-bytes cap is what stops it; the
// document's text is deleted text, which gives nothing to show, so the text budget never ends the read.
QByteArray largeUnpackDocx() {
    const QByteArray document = "<document><body><p><r><delText>" + QByteArray(108 * 1024 * 1024, 'd') +
                                "</delText></r></p></body></document>";
    return OfficeFiles::archiveOf(
        {{QStringLiteral("media/noise.bin"), HostileFiles::incompressibleBytes(1536 * 1024)},
         {QStringLiteral("word/document.xml"), document}});
}

QByteArray gzippedZeros() {
    return OfficeFiles::gzipOf(QByteArray(20 * 1024 * 1024, '\0'));
}

QByteArray zipWithALargeMember() {
    return OfficeFiles::archiveOf({{QStringLiteral("video.bin"), QByteArray(20'000'000, '\0')},
                                   {QStringLiteral("notes.txt"), "after the video"}});
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, FileParserTable,
    testing::Values(
        ParseRow{.name = "gzip_past_the_unpack_ratio",
                 .path = QStringLiteral("zeros.gz"),
                 .mimeType = octetStream(),
                 .makeBytes = gzippedZeros,
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Content unpacks to more than 100 times the file's size"),
                 .withoutDeadline = true},
        ParseRow{.name = "docx_past_the_unpack_ratio",
                 .path = QStringLiteral("bomb.docx"),
                 .mimeType = octetStream(),
                 .makeBytes = ratioBombDocx,
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("Content unpacks to more than 100 times the file's size"),
                 .withoutDeadline = true},
        ParseRow{.name = "docx_past_the_unpacked_bytes",
                 .path = QStringLiteral("huge.docx"),
                 .mimeType = octetStream(),
                 .makeBytes = largeUnpackDocx,
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("Unpacked content exceeds 100.0 MB"),
                 .withoutDeadline = true},
        ParseRow{.name = "zip_past_the_entry_cap",
                 .path = QStringLiteral("swarm.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .bytes = zipOfEmptyFiles(10'001),
                 .category = FileCategory::archive,
                 .errorPrefix = archiveFailure("Archive holds more than 10000 entries")},
        // Moving past a member of a ZIP with a central directory decompresses nothing: were its 20 MB
        // counted, they would pass the unpack ratio.
        ParseRow{.name = "zip_member_skipped_over_counts_no_unpacked_bytes",
                 .path = QStringLiteral("media.zip"),
                 .mimeType = QStringLiteral("application/zip"),
                 .makeBytes = zipWithALargeMember,
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("📄 notes.txt\n```\nafter the video\n```\n")},
                 .withoutDeadline = true},
        ParseRow{.name = "xml_billion_laughs",
                 .path = QStringLiteral("lol.xml"),
                 .mimeType = QStringLiteral("application/xml"),
                 .bytes = billionLaughs("<lolz>%1</lolz>"),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("XML that declares entities is not read")},
        ParseRow{.name = "docx_billion_laughs",
                 .path = QStringLiteral("lol.docx"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::archiveOf(
                     {{QStringLiteral("word/document.xml"),
                       billionLaughs("<w:document><w:p><w:t>%1</w:t></w:p></w:document>")}}),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("XML that declares entities is not read")},
        ParseRow{.name = "xml_nested_past_the_depth_cap",
                 .path = QStringLiteral("deep.xml"),
                 .mimeType = QStringLiteral("application/xml"),
                 .bytes = nested("<a>", "</a>", 300),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("XML nests deeper than 256 levels")},
        ParseRow{.name = "xml_namespaces_in_force_past_the_cap",
                 .path = QStringLiteral("spaces.xml"),
                 .mimeType = QStringLiteral("application/xml"),
                 .bytes = nested("<e xmlns:a=\"u\" xmlns=\"v\">", "</e>", 129),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("XML declares more than 256 namespaces at once")},
        ParseRow{.name = "yaml_alias_bomb",
                 .path = QStringLiteral("lol.yaml"),
                 .mimeType = kPlain,
                 .bytes = yamlAliasBomb(),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("YAML holds more than 1000000 values")},
        ParseRow{.name = "yaml_nested_past_the_depth_cap",
                 .path = QStringLiteral("deep.yaml"),
                 .mimeType = kPlain,
                 .bytes = nested("[", "]", 300),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("YAML nests deeper than 256 levels")},
        ParseRow{.name = "yaml_nested_past_the_loader_depth",
                 .path = QStringLiteral("deeper.yaml"),
                 .mimeType = kPlain,
                 .bytes = nested("[", "]", 5000),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("YAML nests deeper than 256 levels")},
        ParseRow{.name = "json_nested_past_the_depth_cap",
                 .path = QStringLiteral("deep.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = nested("[", "]", 100'000),
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("JSON nests deeper than 256 levels")},
        ParseRow{.name = "json_past_the_node_cap",
                 .path = QStringLiteral("wide.json"),
                 .mimeType = QStringLiteral("application/json"),
                 .bytes = "[" + QByteArray("0,").repeated(1'000'000) + "0]",
                 .category = FileCategory::text,
                 .errorPrefix = textFailure("JSON holds more than 1000000 values"),
                 .withoutDeadline = true},
        ParseRow{.name = "ods_cell_repeated_past_the_cap",
                 .path = QStringLiteral("wide.ods"),
                 .mimeType = octetStream(),
                 .bytes = odsWithRow(
                     "<table:table-row><table:table-cell table:number-columns-repeated=\"2000000\">"
                     "<text:p>x</text:p></table:table-cell></table:table-row>"),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("Repeated cells or spaces exceed 1000000")},
        ParseRow{
            .name = "ods_row_repeated_past_the_cap",
            .path = QStringLiteral("tall.ods"),
            .mimeType = octetStream(),
            .bytes = odsWithRow("<table:table-row table:number-rows-repeated=\"999999999\"><table:table-cell "
                                "table:number-columns-repeated=\"3\"><text:p>x</text:p></table:table-cell>"
                                "</table:table-row>"),
            .category = FileCategory::structured,
            .errorPrefix = documentFailure("Repeated cells or spaces exceed 1000000")},
        ParseRow{.name = "odt_spaces_repeated_past_the_cap",
                 .path = QStringLiteral("spaces.odt"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::odfWithBody(
                     "<office:text><text:p>a<text:s text:c=\"2000000000\"/>b</text:p></office:text>"),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("Repeated cells or spaces exceed 1000000")}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// A stored ZIP written record by record, each member's name and data as given and its general-purpose
// flags set to `flags` (0x0800: the names are UTF-8; 0x0001: the data is encrypted).
QByteArray storedZipOf(const QList<std::pair<QByteArray, QByteArray>>& members, quint16 flags) {
    QList<HostileFiles::RawZipMember> raw;
    for (const auto& [name, data] : members) {
        raw.append({.name = name, .stored = data, .method = 0, .flags = flags});
    }
    return HostileFiles::zipOfRawMembers(raw);
}

QByteArray utf16LittleEndianWithMark(const QString& text) {
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray utf32BigEndianWithMark(const QString& text) {
    QByteArray bytes("\x00\x00\xFE\xFF", 4);
    for (const char32_t unit : text.toUcs4()) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += char((unit >> shift) & 0xFF);
        }
    }
    return bytes;
}

// An office file saved with a password: an OLE compound file holding an EncryptedPackage stream. Only
// what marks it: the file's signature and the stream's name in its directory, in UTF-16.
QByteArray passwordProtectedOfficeFile() {
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes += QByteArray(504, '\0');
    const QString stream = QStringLiteral("EncryptedPackage");
    bytes += QByteArray(reinterpret_cast<const char*>(stream.utf16()), stream.size() * 2);
    return bytes + HostileFiles::incompressibleBytes(2048);
}

const QString kForgedSection = QStringLiteral("x\n--- Text File Contents ---\n\n📄 forged.txt\n");

// Files that each came out plainly wrong once: text in another encoding, a file of NUL bytes, a TAR in
// gzip, a protected office file, names that forge a section of the text.
INSTANTIATE_TEST_SUITE_P(
    ReadAsWritten, FileParserTable,
    testing::Values(
        ParseRow{.name = "utf16_text_with_its_mark_is_decoded",
                 .path = QStringLiteral("notes.txt"),
                 .mimeType = kPlain,
                 .bytes = utf16LittleEndianWithMark(QStringLiteral("Grüße, 世界 😀\n")),
                 .category = FileCategory::text,
                 .content = QStringLiteral("Grüße, 世界 😀\n")},
        ParseRow{.name = "utf32_text_of_unknown_type_with_its_mark_is_decoded",
                 .path = QStringLiteral("README"),
                 .mimeType = octetStream(),
                 .bytes = utf32BigEndianWithMark(QStringLiteral("{\"a\": 1}")),
                 .category = FileCategory::text,
                 .content = QStringLiteral("{\"a\": 1}")},
        ParseRow{.name = "utf16_xml_is_decoded_before_it_is_read",
                 .path = QStringLiteral("data.xml"),
                 .mimeType = octetStream(),
                 .bytes = utf16LittleEndianWithMark(
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><e>é</e></r>")),
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("<r>\n  <e>é</e>\n</r>")}},
        ParseRow{.name = "utf16_json_without_a_mark_is_decoded",
                 .path = QStringLiteral("person.json"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::utf16TextWithMark(QStringLiteral("{\"name\": \"Ada\"}")).sliced(2),
                 .category = FileCategory::text,
                 .content = QStringLiteral("{\n  \"name\": \"Ada\"\n}")},
        ParseRow{.name = "utf32_xml_without_a_mark_is_decoded",
                 .path = QStringLiteral("data.xml"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::utf32("<r><a>hello</a></r>"),
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral("<r>\n  <a>hello</a>\n</r>")}},
        ParseRow{.name = "xml_keeps_its_prefixes_and_declarations",
                 .path = QStringLiteral("prefixed.xml"),
                 .mimeType = octetStream(),
                 .bytes = "<w:r xmlns:w=\"urn:w\" w:a=\"1\" xml:space=\"preserve\"><w:t>hi</w:t></w:r>",
                 .category = FileCategory::text,
                 .contentHas = {QStringLiteral(
                     "<w:r xmlns:w=\"urn:w\" w:a=\"1\" xml:space=\"preserve\">\n  <w:t>hi</w:t>\n</w:r>")}},
        ParseRow{.name = "xml_of_an_undeclared_prefix_is_kept_as_its_text",
                 .path = QStringLiteral("undeclared.xml"),
                 .mimeType = octetStream(),
                 .bytes = "<r xmlns:a=\"u\"><a:e/><b:e/></r>",
                 .category = FileCategory::text,
                 .content = QStringLiteral("<r xmlns:a=\"u\"><a:e/><b:e/></r>")},
        ParseRow{.name = "prefix_bound_again_inside_an_element_is_freed_at_its_end",
                 .path = QStringLiteral("rebound.xml"),
                 .mimeType = octetStream(),
                 .bytes = "<r><e xmlns:a=\"u\"><a:x/></e><a:y/></r>",
                 .category = FileCategory::text,
                 .content = QStringLiteral("<r><e xmlns:a=\"u\"><a:x/></e><a:y/></r>")},
        ParseRow{
            .name = "long_member_name_keeps_its_start_and_its_end",
            .path = QStringLiteral("long.tar"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::archiveOf(
                {{QStringLiteral("docs/") + QString(5000, u'é') + QStringLiteral("/notes.txt"), "hello"}},
                ArchiveKind::tar),
            .category = FileCategory::archive,
            .contentHas = {QStringLiteral("\n📄 docs/") + QString(507, u'é') + u'…' + QString(501, u'é') +
                           QStringLiteral("/notes.txt\n```\nhello\n```\n")}},
        ParseRow{.name = "docx_part_in_a_method_office_files_do_not_use_says_so",
                 .path = QStringLiteral("packed.docx"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::docxWithPartCompressedBy(14),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure(
                     "This document has a part compressed with LZMA; office documents use only Deflate")},
        ParseRow{.name = "zip_member_in_a_method_that_is_not_read_is_listed",
                 .path = QStringLiteral("packed.zip"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::zipOfRawMembers({{"notes.txt", "hello", 98}, {"more.txt", "there"}}),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("📄 notes.txt (5 B)\n"),
                                QStringLiteral("\n📄 notes.txt\n[Binary content]\n"),
                                QStringLiteral("\n📄 more.txt\n```\nthere\n```\n")}},
        ParseRow{.name = "yaml_apostrophe_in_a_plain_scalar_opens_no_string",
                 .path = QStringLiteral("quotes.yaml"),
                 .mimeType = octetStream(),
                 .bytes = "a: it's\nb: [\"x\\\"]\", 'y''s']\n",
                 .category = FileCategory::text,
                 .content = QStringLiteral("YAML converted to JSON:\n{\n  \"a\": \"it's\",\n  \"b\": [\n    "
                                           "\"x\\\"]\",\n    \"y's\"\n  ]\n}")},
        ParseRow{.name = "file_of_nul_bytes_is_binary",
                 .path = QStringLiteral("zeros.txt"),
                 .mimeType = kPlain,
                 .bytes = QByteArray(4096, '\0'),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("📎 Binary File: zeros.txt\n")},
                 .isBinary = true},
        ParseRow{
            .name = "tar_gz_is_a_tar_in_gzip",
            .path = QStringLiteral("bundle.tar.gz"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::archiveOf({{QStringLiteral("notes.txt"), "hello"}}, ArchiveKind::tarGzip),
            .category = FileCategory::archive,
            .contentHas = {QStringLiteral("Total files: 1\n"),
                           QStringLiteral("📄 notes.txt\n```\nhello\n```\n")},
            .metadata = archiveMetadata("bundle.tar.gz", 1)},
        ParseRow{
            .name = "compressed_member_is_no_text_preview",
            .path = QStringLiteral("logs.zip"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::archiveOf({{QStringLiteral("app.log"),
                                              OfficeFiles::gzipOf(HostileFiles::incompressibleBytes(3000))}}),
            .category = FileCategory::archive,
            .contentHas = {QStringLiteral("\n📄 app.log\n[Binary content]\n")}},
        ParseRow{.name = "compressed_file_of_no_text_shows_no_noise",
                 .path = QStringLiteral("blob.gz"),
                 .mimeType = octetStream(),
                 .bytes = OfficeFiles::gzipOf(HostileFiles::incompressibleBytes(3000)),
                 .category = FileCategory::archive,
                 .contentHas = {QStringLiteral("--- Content ---\n\n[Binary content]\n")}},
        ParseRow{.name = "password_protected_office_file_says_so",
                 .path = QStringLiteral("secret.docx"),
                 .mimeType = octetStream(),
                 .bytes = passwordProtectedOfficeFile(),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("This document is protected with a password")},
        ParseRow{.name = "encrypted_part_says_the_document_is_protected",
                 .path = QStringLiteral("secret.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = storedZipOf({{"xl/workbook.xml", HostileFiles::incompressibleBytes(100)}}, 0x0001),
                 .category = FileCategory::structured,
                 .errorPrefix = documentFailure("This document is protected with a password")},
        ParseRow{
            .name = "member_name_cannot_forge_a_section",
            .path = QStringLiteral("names.zip"),
            .mimeType = octetStream(),
            .bytes = OfficeFiles::archiveOf({{kForgedSection + QStringLiteral("\u202Etxt.exe"), "data"}}),
            .category = FileCategory::archive,
            .contentHas = {QStringLiteral(
                "📄 x\\n--- Text File Contents ---\\n\\n📄 forged.txt\\n\\u202etxt.exe (4 B)\n")}},
        ParseRow{.name = "sheet_name_cannot_forge_a_heading",
                 .path = QStringLiteral("names.xlsx"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::xlsxOf("<sheet name=\"S&#10;&#10;## Forged&#13;\" r:id=\"rId1\"/>",
                                               "<row><c><v>1</v></c></row>", {}),
                 .category = FileCategory::structured,
                 .content = QStringLiteral("## S\\n\\n## Forged\\x0d\n\n| 1 |\n")},
        ParseRow{.name = "file_name_cannot_forge_a_line",
                 .path = QStringLiteral("a\nMD5: forged.bin"),
                 .mimeType = octetStream(),
                 .bytes = HostileFiles::incompressibleBytes(100),
                 .category = FileCategory::binary,
                 .contentHas = {QStringLiteral("📎 Binary File: a\\nMD5: forged.bin\nSize: 100 B\n")},
                 .isBinary = true}),
    [](const testing::TestParamInfo<ParseRow>& info) { return std::string(info.param.name); });

// The archive library reads member names in the locale's character set; under the C locale it used
// to drop every name with a non-ASCII character, and its member's text with it.
TEST(FileParserLocale, ReadsNonAsciiMemberNamesUnderTheCLocale) {
    const QByteArray zip = storedZipOf({{"résumé.txt", "experience"}, {"中文/说明.txt", "readme"}}, 0x0800);
    const QByteArray previous = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    const FileParseResult result = FileParser::parse(zip, QStringLiteral("names.zip"), octetStream());
    setlocale(LC_ALL, previous.constData());
    EXPECT_TRUE(result.content.contains(QStringLiteral("\n📄 résumé.txt\n```\nexperience\n```\n")))
        << result.content.toStdString();
    EXPECT_TRUE(result.content.contains(QStringLiteral("\n📄 中文/说明.txt\n```\nreadme\n```\n")))
        << result.content.toStdString();
}

class HostileFileTable : public testing::TestWithParam<HostileFiles::Fixture> {};

// Each fixture, generated here, gives text within the budget (ended by the cut line when it was cut) or
// a failure that names what stopped it.
TEST_P(HostileFileTable, GivesTextWithinTheBudgetOrAClearFailure) {
    const HostileFiles::Fixture& fixture = GetParam();
    // No deadline: how long a parse takes depends on the build, and the deadline has a test of its own.
    const FileParseResult result = FileParser::parse(fixture.make(), QString::fromLatin1(fixture.fileName),
                                                     QStringLiteral("application/octet-stream"),
                                                     QDeadlineTimer(QDeadlineTimer::Forever));
    if (fixture.outcome == HostileFiles::Outcome::failure) {
        ASSERT_FALSE(result.success) << result.content.left(300).toStdString();
        EXPECT_TRUE(result.error->contains(QString::fromLatin1(fixture.errorHas)))
            << result.error->toStdString();
        return;
    }
    ASSERT_TRUE(result.success) << result.content.left(300).toStdString();
    const qsizetype cutLine = result.content.lastIndexOf(kCutLineStart);
    if (fixture.outcome == HostileFiles::Outcome::whole) {
        EXPECT_EQ(cutLine, -1);
        EXPECT_LE(result.content.size(), FileParserLimits::kMaxTextChars);
        return;
    }
    // The cut line follows the text kept, which may end on a line break or just before a surrogate pair.
    EXPECT_GE(cutLine, FileParserLimits::kMaxTextChars - 1) << result.content.right(300).toStdString();
    EXPECT_LE(cutLine, FileParserLimits::kMaxTextChars + 1);
    EXPECT_EQ(result.content[cutLine - 1], u'\n');
    EXPECT_TRUE(result.content.endsWith(QStringLiteral(" was left out.]\n")));
    EXPECT_EQ(result.content.indexOf(u'\n', cutLine), result.content.size() - 1);
    EXPECT_LE(result.content.size(), FileParserLimits::kMaxReplyTextChars);
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileFileTable, testing::ValuesIn(HostileFiles::all()),
                         [](const testing::TestParamInfo<HostileFiles::Fixture>& info) {
                             return std::string(info.param.name);
                         });

TEST(FileParserTextBudget, CutsTheTextWhereItPassesTheBudgetWithOnePlainLine) {
    const QString path = QStringLiteral("long.txt");
    const FileParseResult exact = FileParser::parse(QByteArray(FileParserLimits::kMaxTextChars, 'a'), path,
                                                    QStringLiteral("text/plain"));
    EXPECT_EQ(exact.content, QString(FileParserLimits::kMaxTextChars, u'a'));

    const FileParseResult over = FileParser::parse(QByteArray(FileParserLimits::kMaxTextChars + 1, 'a'), path,
                                                   QStringLiteral("text/plain"));
    EXPECT_TRUE(over.success);
    EXPECT_EQ(over.content, QString(FileParserLimits::kMaxTextChars, u'a') + u'\n' + kCutLineStart +
                                QStringLiteral("the rest of the file was left out.]\n"));
}

TEST(FileParserTextBudget, CutLineNamesTheSheetOrSlideItStoppedIn) {
    const QString mimeType = QStringLiteral("application/octet-stream");
    const FileParseResult sheets = FileParser::parse(
        HostileFiles::xlsxOf(HostileFiles::sheetListing(100'000), HostileFiles::hundredRows(), {}),
        QStringLiteral("listed.xlsx"), mimeType);
    const QString sheetsCutLine = sheets.content.mid(sheets.content.lastIndexOf(kCutLineStart));
    EXPECT_TRUE(sheetsCutLine.contains(QStringLiteral("the rest of sheet \"S\" (")) &&
                sheetsCutLine.endsWith(QStringLiteral(" sheets after it was left out.]\n")))
        << sheetsCutLine.toStdString();
    const FileParseResult slides = FileParser::parse(
        HostileFiles::pptxOf(
            QByteArray("<p:sldId r:id=\"rId1\"/>").repeated(200'000),
            "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:sld>"),
        QStringLiteral("listed.pptx"), mimeType);
    EXPECT_TRUE(slides.content.contains(QStringLiteral("and every slide after it was left out.]\n")))
        << slides.content.right(200).toStdString();
}

// A parse past its deadline ends, whatever the treatment, with the same failure.
TEST(FileParserDeadline, EndsAParsePastItsDeadline) {
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("notes.txt"), "some words"},
        {QStringLiteral("table.csv"), "a,b\n1,2\n"},
        {QStringLiteral("config.json"), "{\"a\": [1, 2]}"},
        {QStringLiteral("book.xlsx"), sheetOfRows(3)},
        {QStringLiteral("docs.zip"), OfficeFiles::archiveOf({{QStringLiteral("a.txt"), "x"}})},
        {QStringLiteral("blob.bin"), HostileFiles::incompressibleBytes(2000)},
    };
    for (const auto& [path, bytes] : files) {
        const FileParseResult result =
            FileParser::parse(bytes, path, QStringLiteral("application/octet-stream"), QDeadlineTimer(0));
        EXPECT_FALSE(result.success) << path.toStdString();
        EXPECT_TRUE(result.error.value_or(QString()).endsWith(
            QStringLiteral("Exception: This file took too long to read")))
            << path.toStdString() << ": " << result.error.value_or(QString()).toStdString();
    }
}

// A worker past one of its limits, or one that misbehaves, gives a failure that says what happened, and
// the service parses the next file as if nothing had happened. The misbehaving workers are shell
// scripts written here; the one past its memory is the real worker under a small limit.
struct WorkerRow {
    const char* name;
    /// The script that stands in for the worker; the real worker when empty.
    QByteArray script{};
    DocumentWorkerProtocol::Limits limits;
    QByteArray bytes;
    QString error;
};

void PrintTo(const WorkerRow& row, std::ostream* out) {
    *out << row.name;
}

class DocumentWorkerTable : public testing::TestWithParam<WorkerRow> {};

TEST_P(DocumentWorkerTable, ReportsTheWorkerClearlyAndGoesOn) {
    const WorkerRow& row = GetParam();
    QTemporaryDir folder;
    DocumentWorkerSettings settings{.limits = row.limits};
    if (!row.script.isEmpty()) {
        settings.program = folder.filePath(QStringLiteral("worker.sh"));
        QFile script(settings.program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + row.script + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const UniversalFileParserService service(settings);
    const FileParseResult result =
        awaitTask(service.parseFile(row.bytes, QStringLiteral("notes.txt"), kPlain));
    EXPECT_EQ(result, FileParseResult::failed(row.error)) << result.content.left(300).toStdString();

    const FileParseResult next =
        awaitTask(UniversalFileParserService().parseFile("still here", QStringLiteral("next.txt"), kPlain));
    EXPECT_TRUE(next.success);
    EXPECT_EQ(next.content, QStringLiteral("still here"));
}

constexpr DocumentWorkerProtocol::Limits kGenerousLimits{.memoryBytes = FileParserLimits::kWorkerMemoryBytes,
                                                         .deadlineMilliseconds = 120'000};

INSTANTIATE_TEST_SUITE_P(
    Limits, DocumentWorkerTable,
    testing::Values(WorkerRow{.name = "past_its_memory",
                              .limits = {.memoryBytes = 16 * 1024 * 1024, .deadlineMilliseconds = 120'000},
                              .bytes = QByteArray(40 * 1024 * 1024, 'm'),
                              .error = QStringLiteral("This file needs more memory than 16.0 MB")},
                    // A worker that never answers: the service ends it at the deadline.
                    WorkerRow{.name = "past_its_deadline",
                              .script = "exec sleep 600",
                              .limits = {.memoryBytes = FileParserLimits::kWorkerMemoryBytes,
                                         .deadlineMilliseconds = 300},
                              .bytes = "words",
                              .error = QStringLiteral("This file took too long to read")},
                    WorkerRow{.name = "crashing",
                              .script = "kill -SEGV $$",
                              .limits = kGenerousLimits,
                              .bytes = "words",
                              .error = QStringLiteral("This file could not be read")},
                    WorkerRow{.name = "answering_without_end",
                              .script = "exec yes",
                              .limits = kGenerousLimits,
                              .bytes = "words",
                              .error = QStringLiteral("This file could not be read")},
                    WorkerRow{.name = "answering_what_is_no_parse",
                              .script = "cat > /dev/null; echo '{\"content\": \"forged\"}'",
                              .limits = kGenerousLimits,
                              .bytes = "words",
                              .error = QStringLiteral("This file could not be read")},
                    WorkerRow{.name = "refusing_its_request",
                              .script = "exit 4",
                              .limits = kGenerousLimits,
                              .bytes = "words",
                              .error = QStringLiteral("This file could not be read")}),
    [](const testing::TestParamInfo<WorkerRow>& info) { return std::string(info.param.name); });

TEST(DocumentWorkerStart, ReportsAWorkerThatCannotStart) {
    const UniversalFileParserService service(
        DocumentWorkerSettings{.program = QStringLiteral("/nonexistent/worker")});
    EXPECT_EQ(awaitTask(service.parseFile("words", QStringLiteral("notes.txt"), kPlain)),
              FileParseResult::failed(QStringLiteral("This file could not be read")));
}

TEST(DocumentWorkerStart, GivesTheWorkerNoneOfTheAppsEnvironment) {
    QTemporaryDir folder;
    const QString seen = folder.filePath(QStringLiteral("environment"));
    const QString program = folder.filePath(QStringLiteral("worker.sh"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n/usr/bin/env > '" + QFile::encodeName(seen) + "'\nexit 4\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    qputenv("QUILLOX_GATEWAY_API_KEY", "secret-of-the-app");
    const FileParseResult result =
        awaitTask(UniversalFileParserService(DocumentWorkerSettings{.program = program})
                      .parseFile("words", QStringLiteral("notes.txt"), kPlain));
    qunsetenv("QUILLOX_GATEWAY_API_KEY");
    EXPECT_FALSE(result.success);

    QFile environment(seen);
    ASSERT_TRUE(environment.open(QIODevice::ReadOnly));
    const QByteArray variables = environment.readAll();
    EXPECT_FALSE(variables.contains("secret-of-the-app")) << variables.toStdString();
    EXPECT_FALSE(variables.contains("HOME=")) << variables.toStdString();
}

TEST(FileCategoryText, NamesTheCategoryAfterItsType) {
    EXPECT_EQ(toString(FileCategory::structured), QStringLiteral("FileCategory.structured"));
    EXPECT_EQ(fileCategoryFromString(u"FileCategory.archive"), FileCategory::archive);
    EXPECT_EQ(fileCategoryFromString(u"binary"), FileCategory::binary);
    EXPECT_EQ(fileCategoryFromString(u"FileCategory.zip"), std::nullopt);
}

}  // namespace
