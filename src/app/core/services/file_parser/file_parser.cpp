/*
 * Turns a file's bytes into prompt text and metadata. parse picks a treatment with categoryOf from
 * the name, the MIME type and the content, then runs the matching writer through runTreatment,
 * which gives it a fresh ParseGuard, made with the file's size and the deadline, and a PromptText
 * that holds the text budget. Writers append to that PromptText and report failure by throwing;
 * runTreatment turns the outcome into a FileParseResult. Reaching the budget is a success with cut
 * text, whereas a FileParseError discards what was written. The thread's locale is switched to
 * UTF-8 for the length of the call.
 */
#include "core/services/file_parser/file_parser.h"

#include "core/constants/file_constraints.h"
#include "core/constants/text_file_types.h"
#include "core/helpers/prompt_name.h"
#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/markdown_table.h"
#include "core/services/file_parser/office_text.h"
#include "core/services/file_parser/parse_guard.h"
#include "core/services/file_parser/prompt_text.h"
#include "core/services/file_parser/structured_text.h"
#include "core/services/file_parser/utf8_text.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <locale.h>

#include <algorithm>
#include <new>

namespace {

namespace Limits = FileParserLimits;

// ranOutOfMemory recognizes this failure by its text, so messages built from it must keep ending
// in "Exception: " plus this reason.
const QString kOutOfMemoryReason = QStringLiteral("Not enough memory");

QString codeFenceLanguage(const QString& extension) {
    static const QHash<QString, QString> languages{
        {QStringLiteral(".java"), QStringLiteral("java")},
        {QStringLiteral(".kt"), QStringLiteral("kotlin")},
        {QStringLiteral(".js"), QStringLiteral("javascript")},
        {QStringLiteral(".ts"), QStringLiteral("typescript")},
        {QStringLiteral(".py"), QStringLiteral("python")},
        {QStringLiteral(".rb"), QStringLiteral("ruby")},
        {QStringLiteral(".go"), QStringLiteral("go")},
        {QStringLiteral(".rs"), QStringLiteral("rust")},
        {QStringLiteral(".c"), QStringLiteral("c")},
        {QStringLiteral(".cpp"), QStringLiteral("cpp")},
        {QStringLiteral(".xml"), QStringLiteral("xml")},
        {QStringLiteral(".json"), QStringLiteral("json")},
        {QStringLiteral(".yaml"), QStringLiteral("yaml")},
        {QStringLiteral(".sql"), QStringLiteral("sql")},
        {QStringLiteral(".sh"), QStringLiteral("bash")},
        {QStringLiteral(".php"), QStringLiteral("php")},
        {QStringLiteral(".swift"), QStringLiteral("swift")},
        {QStringLiteral(".scala"), QStringLiteral("scala")},
    };
    return languages.value(extension, QStringLiteral("text"));
}

// The runs of at least kMinReadableStringLength bytes in 32–126, counted; only the first ones listed
// are kept, each at most one character past the text budget.
struct ReadableStrings {
    qsizetype count = 0;
    QStringList first{};
    // With a keystore, the first strings that look like certificate names.
    QStringList certificateNames{};
};

// Collects runs of printable ASCII in one pass. The count covers the whole input, while at most
// `kept` runs are stored in `first`, so memory use stays bounded and callers can still report the
// total.
ReadableStrings readableStrings(QByteArrayView bytes, qsizetype kept, bool certificateNames) {
    ReadableStrings strings;
    qsizetype runStart = 0;
    // Goes one step past the last byte, where `printable` is false, so a run that reaches the end
    // of the data is closed and counted like the others.
    for (qsizetype index = 0; index <= bytes.size(); ++index) {
        const bool printable = index < bytes.size() && bytes[index] >= 32 && bytes[index] <= 126;
        if (printable) {
            continue;
        }
        if (index - runStart >= Limits::kMinReadableStringLength) {
            ++strings.count;
            const QByteArrayView run = bytes.sliced(runStart, index - runStart);
            const QByteArrayView shown = run.first(std::min(run.size(), Limits::kMaxTextChars + 1));
            if (strings.first.size() < kept) {
                strings.first.append(QString::fromLatin1(shown));
            }
            // Tested on the whole run rather than the shown part, and independently of `kept`, so
            // certificate names are still found after the first list is full.
            if (certificateNames && strings.certificateNames.size() < Limits::kMaxCertificateStrings &&
                (run.contains("CN=") || run.contains("OU=") || run.contains("O="))) {
                strings.certificateNames.append(QString::fromLatin1(shown));
            }
        }
        runStart = index + 1;
    }
    return strings;
}

// The items as "  • " lines, then "  ... and N more" when `total` is larger and `countRest`.
void writeBulletList(const QStringList& items, qsizetype total, bool countRest, PromptText& out) {
    for (const QString& item : items) {
        out.append(u"  • ");
        out.append(item);
        out.append(u'\n');
    }
    if (countRest && total > items.size()) {
        out.append(QStringLiteral("  ... and %1 more\n").arg(total - items.size()));
    }
}

// The text, cut to `limit` characters with "..." after it when longer or when `more` follows it.
QString cutPreview(const QString& text, qsizetype limit, bool more) {
    if (text.size() <= limit && !more) {
        return text;
    }
    qsizetype cut = std::min(limit, text.size());
    // A cut between the halves of a surrogate pair would leave an invalid character: with a limit
    // of 10 and an emoji at positions 9 and 10, the cut moves back to 9.
    if (cut > 0 && text[cut - 1].isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QStringLiteral("...");
}

const QString kBinaryContent = QStringLiteral("[Binary content]");

// Whether no more than kMaxMalformedUtf8Share of `bytes` are malformed UTF-8 or NUL.
bool readsAsText(QByteArrayView bytes) {
    // Multiplied out rather than divided, so empty input needs no case of its own to avoid a
    // division by zero.
    return double(Utf8Text::malformedBytes(bytes) + bytes.count('\0')) <=
           Limits::kMaxMalformedUtf8Share * double(bytes.size());
}

// The head of a member or compressed file decoded as a preview of `limit` characters; nothing when it
// is no text (compressed or binary data), which would show the model only noise.
std::optional<QString> textPreview(const QByteArray& head, qsizetype limit, bool complete) {
    if (!readsAsText(head)) {
        return std::nullopt;
    }
    return cutPreview(QString::fromUtf8(head), limit, !complete);
}

// Enough bytes that their decoding has more than `chars` characters whenever more bytes follow.
qint64 previewBytesFor(qsizetype chars) {
    // UTF-8 takes at most 4 bytes a character, so a limit of 10 reads 44 bytes, which hold at
    // least 11 characters; one split at the end of the read therefore falls beyond the cut.
    return 4 * qint64(chars) + 4;
}

// Each line shows the offset in eight hex digits, up to 16 bytes in hex with a wider gap after the
// eighth, and the same bytes as ASCII, a dot standing for unprintable ones. Empty input gives an
// empty string.
QString hexDump(QByteArrayView bytes) {
    QString dump;
    constexpr qsizetype kHexDumpLineBytes = 16;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kHexDumpLineBytes) {
        const QByteArrayView line = bytes.sliced(offset, std::min(kHexDumpLineBytes, bytes.size() - offset));
        dump += QStringLiteral("%1  ").arg(offset, 8, 16, QLatin1Char('0'));
        for (qsizetype column = 0; column < kHexDumpLineBytes; ++column) {
            // A short last line is padded with three blanks for each missing byte, so the ASCII
            // part stays aligned: 3 bytes are followed by 13 such gaps. The quint8 cast makes arg
            // print a number from 00 to ff instead of a character.
            dump += column < line.size()
                        ? QStringLiteral("%1 ").arg(quint8(line[column]), 2, 16, QLatin1Char('0'))
                        : QStringLiteral("   ");
            if (column == 7) {
                dump += u' ';
            }
        }
        dump += QStringLiteral(" |");
        for (const char byte : line) {
            dump += byte >= 32 && byte <= 126 ? QChar::fromLatin1(byte) : QChar(u'.');
        }
        dump += QStringLiteral("|\n");
    }
    return dump;
}

QVariantMap treatmentMetadata(const QString& fileName, const char* contentType) {
    return {{QStringLiteral("file_name"), fileName},
            {QStringLiteral("content_type"), QString::fromLatin1(contentType)}};
}

// Runs one treatment, which writes the file's text and sets its metadata; a text cut at the budget is
// still a success. Its failures come out as "Exception: <label> parsing failed: Exception: <reason>".
template <typename Treatment>
FileParseResult runTreatment(const char* label, const QByteArray& bytes, QDeadlineTimer deadline,
                             bool isBinary, Treatment&& treatment) {
    // Declared outside the try block, so the failure text is built after the guard, the output and
    // the metadata are destroyed, which matters when memory ran out.
    QString reason;
    try {
        ParseGuard guard(bytes.size(), deadline);
        PromptText out(guard);
        QVariantMap metadata;
        try {
            // Metadata set before a cut is kept, so a treatment has to set a fact before the
            // append that may reach the budget.
            treatment(out, guard, metadata);
        } catch (const PromptText::Cut&) {
        }
        return {.success = true,
                .error = std::nullopt,
                .content = out.take(),
                .metadata = std::move(metadata),
                .isBinary = isBinary};
    } catch (const FileParseError& error) {
        reason = error.reason();
    } catch (const std::bad_alloc&) {
        reason = kOutOfMemoryReason;
    } catch (const std::exception&) {
        reason = QStringLiteral("Unexpected failure");
    }
    return FileParseResult::failed(
        QStringLiteral("Exception: %1 parsing failed: Exception: ").arg(QLatin1StringView(label)) + reason);
}

// The archive library reads member names in the character set of the thread's locale, and under the
// C locale drops every name with a non-ASCII character; the parse reads them in UTF-8.
locale_t utf8Characters() {
    // Created once, on first use, and kept for the life of the process. It is null when the system
    // has no such locale.
    static const locale_t characters = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return characters;
}

// Switches the calling thread to the UTF-8 locale for its own lifetime and puts the former one
// back, also when the parse throws; other threads keep theirs. When the locale could not be
// created it changes nothing, and m_previous stays null so the destructor has nothing to restore.
class Utf8CharactersForThisThread {
public:
    Utf8CharactersForThisThread() {
        if (utf8Characters() != locale_t(nullptr)) {
            m_previous = uselocale(utf8Characters());
        }
    }
    ~Utf8CharactersForThisThread() {
        if (m_previous != locale_t(nullptr)) {
            uselocale(m_previous);
        }
    }
    Utf8CharactersForThisThread(const Utf8CharactersForThisThread&) = delete;
    Utf8CharactersForThisThread& operator=(const Utf8CharactersForThisThread&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// Tries the converter for the extension first; when an XML, JSON or YAML converter returns false,
// the bytes are given as text instead. writePrettyXml gets the original bytes and the others the
// UTF-8 form, so the XML attempt has to come before the conversion.
void writeText(const QByteArray& fileBytes, const QString& extension, PromptText& out, ParseGuard& guard) {
    // The XML reader decodes wide text itself, as it reads.
    if (extension == u".xml" && StructuredText::writePrettyXml(fileBytes, out, guard)) {
        return;
    }
    // Beyond what the text budget can show, wide text would only be converted to be cut: what is left
    // does not parse as JSON or YAML, and is given as its text.
    const QByteArray bytes =
        Utf8Text::withWideTextAsUtf8(fileBytes, qsizetype(previewBytesFor(Limits::kMaxTextChars)));
    if (extension == u".json") {
        if (StructuredText::writePrettyJson(bytes, out, guard)) {
            return;
        }
    } else if (extension == u".yaml" || extension == u".yml") {
        // The size is checked first, so a YAML file over the cap skips the conversion and is shown
        // as its own text.
        if (bytes.size() <= Limits::kMaxConvertedYamlBytes &&
            StructuredText::writeYamlAsJson(bytes, out, guard)) {
            return;
        }
    } else if (extension == u".csv") {
        MarkdownTable::writeCsv(bytes, out);
        return;
    } else if (TextFileTypes::isSourceCodeExtension(extension)) {
        out.append(QStringLiteral("```") + codeFenceLanguage(extension) + u'\n');
        out.append(Utf8Text::leadingText(bytes, Limits::kMaxTextChars));
        out.append(u"\n```");
        return;
    }
    out.append(Utf8Text::leadingText(bytes, Limits::kMaxTextChars));
}

void writeStructuredDocument(const QByteArray& bytes, const QString& extension, PromptText& out,
                             ParseGuard& guard) {
    if (const std::optional<OfficeText::Kind> kind = OfficeText::kindForExtension(extension)) {
        OfficeText::write(bytes, *kind, out, guard);
        return;
    }
    const ReadableStrings strings = readableStrings(bytes, Limits::kMaxDocumentStrings, false);
    out.append(
        QStringLiteral("Extracted text from binary file:\nFound %1 readable strings\n\n").arg(strings.count));
    writeBulletList(strings.first, strings.count, true, out);
}

// Shows the decompressed size and a preview of the start. The size is found by decompressing the
// stream to its end, which counts against the guard's unpack caps even though just the head is
// kept.
void writeGzipListing(const QByteArray& bytes, PromptText& out, ParseGuard& guard) {
    ArchiveReader reader(bytes, ArchiveReader::Format::gzip, guard);
    ArchiveEntryInfo entry;
    if (!reader.nextEntry(entry)) {
        throw FileParseError(QStringLiteral("Corrupt gzip stream: no data"));
    }
    bool complete = false;
    const std::optional<QByteArray> head =
        reader.read(previewBytesFor(Limits::kCompressedPreviewChars), complete);
    if (!head) {
        throw FileParseError(QStringLiteral("Corrupt gzip stream"));
    }
    // When the head did not reach the end, drain counts the rest: 2004 bytes read and 8000 drained
    // give 10004. Going through the whole stream also makes damage after the preview fail the
    // parse.
    const qint64 size = head->size() + (complete ? 0 : reader.drain());
    out.append(QStringLiteral("Decompressed size: ") + FileConstraints::formatFileSize(size) +
               QStringLiteral("\n\n--- Content ---\n\n") +
               textPreview(*head, Limits::kCompressedPreviewChars, complete).value_or(kBinaryContent) +
               u'\n');
}

// "Total files", the directory structure and the first text members of a ZIP or TAR archive. The
// structure and the members are gathered side by side and written after the count, each kept within
// the budget.
void writeArchiveListing(const QByteArray& bytes, ArchiveReader::Format format, PromptText& out,
                         ParseGuard& guard, QVariantMap& metadata) {
    ArchiveReader reader(bytes, format, guard);
    QString structure;
    QString members;
    // Appends as much of `more` as fits in kMaxTextChars + 1 characters. The text never grows
    // beyond that, so the remaining room cannot be negative, and the extra character leaves a text
    // that was cut here longer than the budget.
    const auto keep = [](QString& text, const QString& more) {
        text += QStringView(more).first(std::min(more.size(), Limits::kMaxTextChars + 1 - text.size()));
    };
    qsizetype shownMembers = 0;
    qsizetype entryCount = 0;
    ArchiveEntryInfo entry;
    while (reader.nextEntry(entry)) {
        ++entryCount;
        // Indentation follows the number of path parts: "docs/a.txt" has two, so it is shown as
        // "a.txt" after four spaces.
        const QStringList parts = entry.name.split(u'/');
        if (entryCount <= Limits::kMaxListedArchiveEntries) {
            keep(structure, QString(2 * parts.size(), u' ') +
                                (entry.isDirectory ? QStringLiteral("📁") : QStringLiteral("📄")) + u' ' +
                                PromptName::escaped(parts.constLast()) + QStringLiteral(" (") +
                                FileConstraints::formatFileSize(entry.size) + QStringLiteral(")\n"));
        }
        if (entry.isDirectory || shownMembers >= Limits::kMaxShownArchiveMembers ||
            !TextFileTypes::isTextExtension(TextFileTypes::extensionOf(parts.constLast()))) {
            continue;
        }
        keep(members, QStringLiteral("\n📄 ") + PromptName::escaped(entry.name) + u'\n');
        bool complete = false;
        const std::optional<QByteArray> head =
            reader.read(previewBytesFor(Limits::kArchiveMemberPreviewChars), complete);
        // A member that is encrypted or uses a compression that is not read gives nothing and the
        // listing goes on, whereas damaged data throws out of the loop.
        if (!head) {
            keep(members, kBinaryContent + u'\n');
            continue;
        }
        const std::optional<QString> preview =
            textPreview(*head, Limits::kArchiveMemberPreviewChars, complete);
        if (!preview) {
            keep(members, kBinaryContent + u'\n');
            continue;
        }
        keep(members, QStringLiteral("```\n") + *preview + QStringLiteral("\n```\n"));
        // Raised just for members with a shown preview, so binary ones do not use up the limit.
        ++shownMembers;
    }
    // Set before the listing is appended, so the count survives when the text is cut there.
    metadata.insert(QStringLiteral("files_count"), entryCount);
    out.append(QStringLiteral("Total files: %1\n\n--- Directory Structure ---\n\n").arg(entryCount));
    out.append(structure);
    if (entryCount > Limits::kMaxListedArchiveEntries) {
        out.append(
            QStringLiteral("... and %1 more files\n").arg(entryCount - Limits::kMaxListedArchiveEntries));
    }
    out.append(u"\n--- Text File Contents ---\n\n");
    out.append(members);
}

void writeArchive(const QByteArray& bytes, const QString& fileName, const QString& extension, PromptText& out,
                  ParseGuard& guard, QVariantMap& metadata) {
    // The ending ".tar.gz" is tested on the whole name, because ".gz" alone would make the file a
    // plain gzip stream.
    const bool tarGzip = extension == u".tgz" || fileName.endsWith(u".tar.gz", Qt::CaseInsensitive);
    const bool gzip = extension == u".gz" && !tarGzip;
    metadata = treatmentMetadata(fileName, gzip ? "compressed" : "archive");
    // Stays empty for a plain gzip stream, which goes to writeGzipListing; an extension that fits
    // no branch throws before anything is written, for example "Unsupported archive: .rar".
    std::optional<ArchiveReader::Format> format;
    if (extension == u".zip" || extension == u".jar" || extension == u".apk") {
        format = ArchiveReader::Format::zip;
    } else if (extension == u".tar") {
        format = ArchiveReader::Format::tar;
    } else if (tarGzip) {
        format = ArchiveReader::Format::tarGzip;
    } else if (!gzip) {
        throw FileParseError(QStringLiteral("Unsupported archive: ") + extension);
    }
    out.append(QStringLiteral("📦 Archive: ") + PromptName::escaped(fileName) + QStringLiteral("\nSize: ") +
               FileConstraints::formatFileSize(bytes.size()) + u'\n');
    if (format) {
        writeArchiveListing(bytes, *format, out, guard, metadata);
    } else {
        writeGzipListing(bytes, out, guard);
    }
}

// Describes a file that is not shown as text. The short identifying facts, size and MD5, are
// appended first and the hex dump last, so when the budget runs out it is the end of the dump or
// of the string list that is lost.
void writeBinarySummary(const QByteArray& bytes, const QString& fileName, const QString& extension,
                        PromptText& out) {
    out.append(QStringLiteral("📎 Binary File: ") + PromptName::escaped(fileName) +
               QStringLiteral("\nSize: ") + FileConstraints::formatFileSize(bytes.size()) +
               QStringLiteral("\nMD5: ") +
               QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) + u'\n');
    const bool keystore = extension == u".jks" || extension == u".p12" || extension == u".keystore";
    const ReadableStrings strings = readableStrings(bytes, Limits::kMaxBinaryStrings, keystore);
    if (keystore) {
        out.append(QStringLiteral("\n🔐 Certificate/Keystore File\nType: ") +
                   (extension == u".jks" ? QStringLiteral("Java KeyStore") : QStringLiteral("PKCS12")) +
                   u'\n');
        if (!strings.certificateNames.isEmpty()) {
            out.append(u"\nCertificate Info:\n");
            writeBulletList(strings.certificateNames, strings.certificateNames.size(), false, out);
        }
    }
    if (strings.count > 0) {
        out.append(QStringLiteral("\n--- Extracted Text (%1 strings) ---\n\n").arg(strings.count));
        writeBulletList(strings.first, strings.count, true, out);
    }
    // Taking the first kHexDumpHeadBytes needs a file at least that long, which holds as long as
    // that constant is no larger than kFullHexDumpMaxBytes.
    if (bytes.size() > Limits::kFullHexDumpMaxBytes) {
        // Base64 writes 4 characters for each started group of 3 bytes: 10 bytes give (10 + 2) / 3
        // = 4 groups and 16 characters.
        const qsizetype base64Length = 4 * ((bytes.size() + 2) / 3);
        // The last arg applies to its own literal alone, so a "%1" in the dump's ASCII column is
        // not replaced.
        out.append(QStringLiteral("\n--- Hexdump (first %1 bytes) ---\n\n").arg(Limits::kHexDumpHeadBytes) +
                   hexDump(QByteArrayView(bytes).first(Limits::kHexDumpHeadBytes)) +
                   QStringLiteral("\n\n--- Base64 Available ---\n"
                                  "Large binary file. Base64 encoding available for full content.\n"
                                  "Base64 length: %1 characters\n")
                       .arg(base64Length));
    } else {
        out.append(QStringLiteral("\n--- Hexdump ---\n\n") + hexDump(bytes) + u'\n');
    }
}

}  // namespace

// A text MIME type or extension takes precedence over office and archive extensions. Those two are
// accepted by name without a look at the content, while a supposed text file is checked as a whole
// and becomes binary when its bytes do not read as text.
FileCategory FileParser::categoryOf(const QString& fileName, const QString& mimeType,
                                    const QByteArray& bytes) {
    const QString extension = TextFileTypes::extensionOf(fileName);
    bool text = mimeType.startsWith(u"text/") || TextFileTypes::isTextExtension(extension);
    if (!text) {
        if (TextFileTypes::isOfficeDocumentExtension(extension)) {
            return FileCategory::structured;
        }
        if (TextFileTypes::isArchiveExtension(extension) || extension == u".tgz") {
            return FileCategory::archive;
        }
        const QByteArrayView head =
            QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), TextFileTypes::kTextSniffBytes));
        text = TextFileTypes::looksLikeText(head, bytes.size() == head.size());
    }
    // Has to come before readsAsText, which counts NUL bytes: "Hi" in UTF-16LE is 48 00 69 00,
    // half of it NUL. A wide encoding makes the file text even when nothing before suggested it.
    if (Utf8Text::wideEncodingOf(bytes)) {
        return FileCategory::text;
    }
    return text && readsAsText(bytes) ? FileCategory::text : FileCategory::binary;
}

// Creates the locale ahead of the first parse; the document worker calls this before it enters the
// sandbox. Calling it again has no further effect.
void FileParser::loadSystemData() {
    utf8Characters();
}

bool FileParser::ranOutOfMemory(const FileParseResult& result) {
    // The ending is shared by both forms of the message: the one from runTreatment, such as
    // "Archive parsing failed: Exception: Not enough memory", and the shorter one that parse
    // builds itself.
    return !result.success && result.error &&
           result.error->endsWith(QStringLiteral("Exception: ") + kOutOfMemoryReason);
}

FileParseResult FileParser::parse(const QByteArray& bytes, const QString& path, const QString& mimeType,
                                  QDeadlineTimer deadline) {
    // runTreatment handles failures inside a treatment; this block catches what is thrown around
    // it, such as memory running out in categoryOf or while a failure text is built.
    try {
        const Utf8CharactersForThisThread utf8;
        const QString fileName = fileNameOf(path);
        const QString extension = TextFileTypes::extensionOf(fileName);
        switch (categoryOf(fileName, mimeType, bytes)) {
            case FileCategory::text:
                return runTreatment("Text", bytes, deadline, false,
                                    [&](PromptText& out, ParseGuard& guard, QVariantMap& metadata) {
                                        metadata = treatmentMetadata(fileName, "text");
                                        metadata.insert(QStringLiteral("total_size"), qint64(bytes.size()));
                                        writeText(bytes, extension, out, guard);
                                    });
            case FileCategory::structured:
                return runTreatment("Document", bytes, deadline, false,
                                    [&](PromptText& out, ParseGuard& guard, QVariantMap& metadata) {
                                        metadata = treatmentMetadata(fileName, "structured_document");
                                        writeStructuredDocument(bytes, extension, out, guard);
                                    });
            case FileCategory::archive:
                return runTreatment("Archive", bytes, deadline, false,
                                    [&](PromptText& out, ParseGuard& guard, QVariantMap& metadata) {
                                        writeArchive(bytes, fileName, extension, out, guard, metadata);
                                    });
            case FileCategory::binary:
                // Leaves the switch for the treatment below, the one that marks its result as
                // isBinary.
                break;
        }
        return runTreatment("Binary", bytes, deadline, true,
                            [&](PromptText& out, ParseGuard&, QVariantMap& metadata) {
                                metadata = treatmentMetadata(fileName, "binary");
                                metadata.insert(QStringLiteral("total_size"), qint64(bytes.size()));
                                writeBinarySummary(bytes, fileName, extension, out);
                            });
    } catch (const std::bad_alloc&) {
        return FileParseResult::failed(QStringLiteral("Exception: ") + kOutOfMemoryReason);
    } catch (...) {
        return FileParseResult::failed(QStringLiteral("Exception: Unexpected failure"));
    }
}
