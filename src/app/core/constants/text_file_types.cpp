/*
 * Decides from a file's extension, or from its first bytes, whether its content can be treated as
 * text. The extension checks are exact lookups in fixed lists, so a name goes through
 * extensionOf() first to get the lower case and the dot they expect. The content check reads a
 * limited head of the file, drops a UTF-8 sequence cut off at its end and then decodes strictly.
 */
#include "core/constants/text_file_types.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Entries in these lists must be lower case and start with the dot, because they are compared
// exactly; ".PY" would not match.
constexpr std::array kSourceCodeExtensionList{
    u".java", u".kt",  u".js", u".ts", u".tsx", u".py",  u".rb", u".go",    u".rs",
    u".c",    u".cpp", u".h",  u".cs", u".php", u".sql", u".sh", u".swift", u".scala",
};

// Text other than source code; source code is text too.
constexpr std::array kPlainTextExtensionList{
    u".txt",        u".md",   u".log", u".csv",  u".xml",  u".json", u".yaml", u".yml", u".ini",
    u".properties", u".conf", u".cfg", u".toml", u".html", u".css",  u".scss", u".vue", u".jsx",
};

constexpr std::array kOfficeDocumentExtensionList{
    u".docx", u".doc", u".xlsx", u".xls", u".pptx", u".ppt", u".odt", u".ods", u".odp", u".rtf", u".epub",
};

constexpr std::array kArchiveExtensionList{
    u".zip", u".tar", u".gz", u".rar", u".7z", u".bz2", u".jar", u".war", u".ear", u".apk", u".ipa",
};

template <std::size_t N>
bool listHoldsExtension(const std::array<const char16_t*, N>& list, QStringView extension) {
    return std::any_of(list.begin(), list.end(),
                       [extension](const char16_t* member) { return extension == QStringView(member); });
}

// Bytes of an unfinished UTF-8 sequence at the end of `bytes`: 0 when the last sequence is complete.
qsizetype unfinishedUtf8Tail(QByteArrayView bytes) {
    // A UTF-8 sequence has at most four bytes, so an unfinished one has at most three to look back
    // over.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = quint8(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        // The lead byte gives the full length. A tail of E2 82 finds E2 at back 2 with length 3,
        // so 2 bytes are unfinished; C3 A9 has length 2 at back 2 and gives 0.
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    // Reached for empty input and when the last three bytes are all continuation bytes, as at the
    // end of a complete four-byte sequence.
    return 0;
}

}  // namespace

namespace TextFileTypes {

QString extensionOf(QStringView fileName) {
    // Expects a bare file name: in a path, a dot in a directory name could be taken for the start
    // of the extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot).toString().toLower() : QString();
}

bool isSourceCodeExtension(QStringView extension) {
    return listHoldsExtension(kSourceCodeExtensionList, extension);
}

bool isTextExtension(QStringView extension) {
    return listHoldsExtension(kPlainTextExtensionList, extension) || isSourceCodeExtension(extension);
}

bool isOfficeDocumentExtension(QStringView extension) {
    return listHoldsExtension(kOfficeDocumentExtensionList, extension);
}

bool isArchiveExtension(QStringView extension) {
    return listHoldsExtension(kArchiveExtensionList, extension);
}

bool isDocumentOrArchiveExtension(QStringView extension) {
    return isOfficeDocumentExtension(extension) || isArchiveExtension(extension);
}

bool looksLikeText(QByteArrayView head, bool headIsWholeFile) {
    // NUL is valid UTF-8, so the decoder alone would let it through.
    if (head.contains('\0')) {
        return false;
    }
    // Only a partial head is trimmed; in a whole file an unfinished last sequence is a real error.
    // An empty file passes as text.
    const QByteArrayView complete = headIsWholeFile ? head : head.chopped(unfinishedUtf8Tail(head));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object, and the conversion to QString does the decoding. Without
    // this variable hasError() would have nothing to report.
    const QString decoded = decoder.decode(complete);
    return !decoder.hasError();
}

bool fileLooksLikeText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = file.read(kTextSniffBytes);
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    // At the end of the file after the read, the head is the whole file, even when it is exactly
    // kTextSniffBytes long.
    return looksLikeText(head, file.atEnd());
}

}  // namespace TextFileTypes
