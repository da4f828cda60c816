#include "core/services/file_parser/file_parser.h"

#include "core/constants/file_constraints.h"
#include "core/constants/text_file_types.h"
#include "core/services/file_parser/archive_reader.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/markdown_table.h"
#include "core/services/file_parser/office_text.h"
#include "core/services/file_parser/structured_text.h"
#include "core/services/file_parser/unpack_budget.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <new>

namespace {

namespace Limits = FileParserLimits;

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

// Runs of at least kMinReadableStringLength bytes in 32–126.
QStringList readableStrings(const QByteArray& bytes) {
    QStringList strings;
    qsizetype runStart = 0;
    for (qsizetype index = 0; index <= bytes.size(); ++index) {
        const bool printable = index < bytes.size() && bytes[index] >= 32 && bytes[index] <= 126;
        if (printable) {
            continue;
        }
        if (index - runStart >= Limits::kMinReadableStringLength) {
            strings.append(QString::fromLatin1(bytes.constData() + runStart, index - runStart));
        }
        runStart = index + 1;
    }
    return strings;
}

// The first `limit` items as "  • " lines, with "  ... and N more" for the rest when `countRest`.
QString bulletList(const QStringList& items, qsizetype limit, bool countRest) {
    QString list;
    for (qsizetype index = 0; index < items.size() && index < limit; ++index) {
        list += QStringLiteral("  • ") + items[index] + u'\n';
    }
    if (countRest && items.size() > limit) {
        list += QStringLiteral("  ... and %1 more\n").arg(items.size() - limit);
    }
    return list;
}

// The text, cut to `limit` characters with "..." after it when longer or when `more` follows it.
QString cutPreview(const QString& text, qsizetype limit, bool more) {
    if (text.size() <= limit && !more) {
        return text;
    }
    qsizetype cut = std::min(limit, text.size());
    if (cut > 0 && text[cut - 1].isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QStringLiteral("...");
}

// Enough bytes that their decoding has more than `chars` characters whenever more bytes follow.
qint64 previewBytesFor(qsizetype chars) {
    return 4 * qint64(chars) + 4;
}

QString hexDump(QByteArrayView bytes) {
    QString dump;
    constexpr qsizetype kHexDumpLineBytes = 16;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kHexDumpLineBytes) {
        const QByteArrayView line = bytes.sliced(offset, std::min(kHexDumpLineBytes, bytes.size() - offset));
        dump += QStringLiteral("%1  ").arg(offset, 8, 16, QLatin1Char('0'));
        for (qsizetype column = 0; column < kHexDumpLineBytes; ++column) {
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

FileParseResult successfulParse(QString content, QVariantMap metadata, bool isBinary = false) {
    return {.success = true,
            .error = std::nullopt,
            .content = std::move(content),
            .metadata = std::move(metadata),
            .isBinary = isBinary};
}

FileParseResult failedParse(const QString& failure) {
    return {.success = false,
            .error = QStringLiteral("Failed to parse file: ") + failure,
            .content = QStringLiteral("Error parsing file: ") + failure,
            .metadata = {},
            .isBinary = false};
}

// Runs one treatment; its failures come out as "Exception: <label> parsing failed: Exception: <reason>".
template <typename Treatment>
FileParseResult runTreatment(const char* label, Treatment&& treatment) {
    QString reason;
    try {
        return treatment();
    } catch (const FileParseError& error) {
        reason = error.reason();
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("Not enough memory");
    } catch (const std::exception&) {
        reason = QStringLiteral("Unexpected failure");
    }
    return failedParse(
        QStringLiteral("Exception: %1 parsing failed: Exception: ").arg(QLatin1StringView(label)) + reason);
}

FileParseResult parseText(const QByteArray& bytes, const QString& fileName, const QString& extension) {
    QString text = QString::fromUtf8(bytes);
    std::optional<QString> formatted;
    if (extension == u".xml") {
        formatted = StructuredText::prettyXml(bytes);
    } else if (extension == u".json") {
        formatted = StructuredText::prettyJson(text);
    } else if (extension == u".yaml" || extension == u".yml") {
        formatted = StructuredText::yamlAsJson(text);
    } else if (extension == u".csv") {
        formatted = MarkdownTable::fromCsv(text);
    } else if (TextFileTypes::isSourceCodeExtension(extension)) {
        formatted =
            QStringLiteral("```") + codeFenceLanguage(extension) + u'\n' + text + QStringLiteral("\n```");
    }
    QVariantMap metadata = treatmentMetadata(fileName, "text");
    metadata.insert(QStringLiteral("total_size"), qint64(bytes.size()));
    return successfulParse(formatted.value_or(std::move(text)), std::move(metadata));
}

FileParseResult parseStructuredDocument(const QByteArray& bytes, const QString& fileName,
                                        const QString& extension) {
    QString content;
    if (const std::optional<OfficeText::Kind> kind = OfficeText::kindForExtension(extension)) {
        content = OfficeText::extract(bytes, *kind);
    } else {
        const QStringList strings = readableStrings(bytes);
        content = QStringLiteral("Extracted text from binary file:\nFound %1 readable strings\n\n")
                      .arg(strings.size()) +
                  bulletList(strings, Limits::kMaxDocumentStrings, true);
    }
    return successfulParse(std::move(content), treatmentMetadata(fileName, "structured_document"));
}

QString gzipListing(const QByteArray& bytes) {
    UnpackBudget budget(bytes.size());
    ArchiveReader reader(bytes, ArchiveReader::Format::gzip, budget);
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
    const qint64 size = head->size() + (complete ? 0 : reader.drain());
    return QStringLiteral("Decompressed size: ") + FileConstraints::formatFileSize(size) +
           QStringLiteral("\n\n--- Content ---\n\n") +
           cutPreview(QString::fromUtf8(*head), Limits::kCompressedPreviewChars, !complete) + u'\n';
}

// "Total files", the directory structure and the first text members of a ZIP or TAR archive.
QString archiveListing(const QByteArray& bytes, ArchiveReader::Format format, qsizetype& entryCount) {
    UnpackBudget budget(bytes.size());
    ArchiveReader reader(bytes, format, budget);
    QString structure;
    QString members;
    qsizetype shownMembers = 0;
    ArchiveEntryInfo entry;
    entryCount = 0;
    while (reader.nextEntry(entry)) {
        ++entryCount;
        const QStringList parts = entry.name.split(u'/');
        if (entryCount <= Limits::kMaxListedArchiveEntries) {
            structure += QString(2 * parts.size(), u' ') +
                         (entry.isDirectory ? QStringLiteral("📁") : QStringLiteral("📄")) + u' ' +
                         parts.constLast() + QStringLiteral(" (") +
                         FileConstraints::formatFileSize(entry.size) + QStringLiteral(")\n");
        }
        if (entry.isDirectory || shownMembers >= Limits::kMaxShownArchiveMembers ||
            !TextFileTypes::isTextExtension(TextFileTypes::extensionOf(parts.constLast()))) {
            continue;
        }
        members += QStringLiteral("\n📄 ") + entry.name + u'\n';
        bool complete = false;
        const std::optional<QByteArray> head =
            reader.read(previewBytesFor(Limits::kArchiveMemberPreviewChars), complete);
        if (!head) {
            members += QStringLiteral("[Binary content]\n");
            continue;
        }
        members += QStringLiteral("```\n") +
                   cutPreview(QString::fromUtf8(*head), Limits::kArchiveMemberPreviewChars, !complete) +
                   QStringLiteral("\n```\n");
        ++shownMembers;
    }
    if (entryCount > Limits::kMaxListedArchiveEntries) {
        structure +=
            QStringLiteral("... and %1 more files\n").arg(entryCount - Limits::kMaxListedArchiveEntries);
    }
    return QStringLiteral("Total files: %1\n\n--- Directory Structure ---\n\n").arg(entryCount) + structure +
           QStringLiteral("\n--- Text File Contents ---\n\n") + members;
}

FileParseResult parseArchive(const QByteArray& bytes, const QString& fileName, const QString& extension) {
    const QString header = QStringLiteral("📦 Archive: ") + fileName + QStringLiteral("\nSize: ") +
                           FileConstraints::formatFileSize(bytes.size()) + u'\n';
    if (extension == u".gz") {
        return successfulParse(header + gzipListing(bytes), treatmentMetadata(fileName, "compressed"));
    }
    ArchiveReader::Format format = ArchiveReader::Format::zip;
    if (extension == u".tar") {
        format = ArchiveReader::Format::tar;
    } else if (extension != u".zip" && extension != u".jar" && extension != u".apk") {
        throw FileParseError(QStringLiteral("Unsupported archive: ") + extension);
    }
    qsizetype entryCount = 0;
    const QString listing = archiveListing(bytes, format, entryCount);
    QVariantMap metadata = treatmentMetadata(fileName, "archive");
    metadata.insert(QStringLiteral("files_count"), entryCount);
    return successfulParse(header + listing, std::move(metadata));
}

FileParseResult parseBinary(const QByteArray& bytes, const QString& fileName, const QString& extension) {
    QString summary = QStringLiteral("📎 Binary File: ") + fileName + QStringLiteral("\nSize: ") +
                      FileConstraints::formatFileSize(bytes.size()) + QStringLiteral("\nMD5: ") +
                      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) +
                      u'\n';
    const QStringList strings = readableStrings(bytes);
    if (extension == u".jks" || extension == u".p12" || extension == u".keystore") {
        summary += QStringLiteral("\n🔐 Certificate/Keystore File\nType: ") +
                   (extension == u".jks" ? QStringLiteral("Java KeyStore") : QStringLiteral("PKCS12")) +
                   u'\n';
        QStringList certificateStrings;
        std::copy_if(strings.cbegin(), strings.cend(), std::back_inserter(certificateStrings),
                     [](const QString& text) {
                         return text.contains(u"CN=") || text.contains(u"OU=") || text.contains(u"O=");
                     });
        if (!certificateStrings.isEmpty()) {
            summary += QStringLiteral("\nCertificate Info:\n") +
                       bulletList(certificateStrings, Limits::kMaxCertificateStrings, false);
        }
    }
    if (!strings.isEmpty()) {
        summary += QStringLiteral("\n--- Extracted Text (%1 strings) ---\n\n").arg(strings.size()) +
                   bulletList(strings, Limits::kMaxBinaryStrings, true);
    }
    if (bytes.size() > Limits::kFullHexDumpMaxBytes) {
        const qsizetype base64Length = 4 * ((bytes.size() + 2) / 3);
        summary += QStringLiteral("\n--- Hexdump (first %1 bytes) ---\n\n").arg(Limits::kHexDumpHeadBytes) +
                   hexDump(QByteArrayView(bytes).first(Limits::kHexDumpHeadBytes)) +
                   QStringLiteral(
                       "\n\n--- Base64 Available ---\n"
                       "Large binary file. Base64 encoding available for full content.\n"
                       "Base64 length: %1 characters\n")
                       .arg(base64Length);
    } else {
        summary += QStringLiteral("\n--- Hexdump ---\n\n") + hexDump(bytes) + u'\n';
    }
    QVariantMap metadata = treatmentMetadata(fileName, "binary");
    metadata.insert(QStringLiteral("total_size"), qint64(bytes.size()));
    return successfulParse(std::move(summary), std::move(metadata), true);
}

}  // namespace

QString FileParser::fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

FileCategory FileParser::categoryOf(const QString& fileName, const QString& mimeType,
                                    const QByteArray& bytes) {
    const QString extension = TextFileTypes::extensionOf(fileName);
    if (mimeType.startsWith(u"text/") || TextFileTypes::isTextExtension(extension)) {
        return FileCategory::text;
    }
    if (TextFileTypes::isOfficeDocumentExtension(extension)) {
        return FileCategory::structured;
    }
    if (TextFileTypes::isArchiveExtension(extension)) {
        return FileCategory::archive;
    }
    const QByteArrayView head =
        QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), TextFileTypes::kTextSniffBytes));
    return TextFileTypes::looksLikeText(head, bytes.size() == head.size()) ? FileCategory::text
                                                                           : FileCategory::binary;
}

FileParseResult FileParser::parse(const QByteArray& bytes, const QString& path, const QString& mimeType) {
    try {
        const QString fileName = fileNameOf(path);
        const QString extension = TextFileTypes::extensionOf(fileName);
        switch (categoryOf(fileName, mimeType, bytes)) {
            case FileCategory::text:
                return runTreatment("Text", [&] { return parseText(bytes, fileName, extension); });
            case FileCategory::structured:
                return runTreatment("Document",
                                    [&] { return parseStructuredDocument(bytes, fileName, extension); });
            case FileCategory::archive:
                return runTreatment("Archive", [&] { return parseArchive(bytes, fileName, extension); });
            case FileCategory::binary:
                break;
        }
        return runTreatment("Binary", [&] { return parseBinary(bytes, fileName, extension); });
    } catch (const std::bad_alloc&) {
        return failedParse(QStringLiteral("Exception: Not enough memory"));
    } catch (...) {
        return failedParse(QStringLiteral("Exception: Unexpected failure"));
    }
}
