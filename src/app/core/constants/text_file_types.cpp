#include "core/constants/text_file_types.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// The text set of the local parser, its source-code set (.cs .php .sql .sh .swift .scala) included.
constexpr std::array kTextFileExtensionList{
    u".txt",        u".md",   u".log", u".csv",  u".xml",  u".json", u".yaml", u".yml",   u".ini",
    u".properties", u".conf", u".cfg", u".toml", u".java", u".kt",   u".js",   u".ts",    u".tsx",
    u".py",         u".rb",   u".go",  u".rs",   u".c",    u".cpp",  u".h",    u".html",  u".css",
    u".scss",       u".vue",  u".jsx", u".cs",   u".php",  u".sql",  u".sh",   u".swift", u".scala",
};

constexpr std::array kDocumentOrArchiveExtensionList{
    u".docx", u".doc", u".xlsx", u".xls", u".pptx", u".ppt", u".odt", u".ods", u".odp", u".rtf", u".epub",
    u".zip",  u".tar", u".gz",   u".rar", u".7z",   u".bz2", u".jar", u".war", u".ear", u".apk", u".ipa",
};

template <std::size_t N>
bool listHoldsExtension(const std::array<const char16_t*, N>& list, QStringView extension) {
    return std::any_of(list.begin(), list.end(),
                       [extension](const char16_t* member) { return extension == QStringView(member); });
}

// Bytes of an unfinished UTF-8 sequence at the end of `bytes`: 0 when the last sequence is complete.
qsizetype unfinishedUtf8Tail(const QByteArray& bytes) {
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = quint8(bytes.at(bytes.size() - back));
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

namespace TextFileTypes {

QString extensionOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0) {
        return {};
    }
    return fileName.mid(dot).toString().toLower();
}

bool isTextExtension(QStringView extension) {
    return listHoldsExtension(kTextFileExtensionList, extension);
}

bool isDocumentOrArchiveExtension(QStringView extension) {
    return listHoldsExtension(kDocumentOrArchiveExtensionList, extension);
}

bool looksLikeText(const QByteArray& head, bool headIsWholeFile) {
    if (head.contains('\0')) {
        return false;
    }
    const QByteArray complete = headIsWholeFile ? head : head.chopped(unfinishedUtf8Tail(head));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    return looksLikeText(head, file.atEnd());
}

}  // namespace TextFileTypes
