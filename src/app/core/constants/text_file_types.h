#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

/// Which attachments are sent as their own text: the text and source-code extensions, and files of an
/// unknown extension whose first bytes are UTF-8 text. Extensions are lower-cased and keep their dot.
namespace TextFileTypes {

/// How much of a file of unknown extension is looked at to decide whether it is text.
inline constexpr qint64 kTextSniffBytes = 65'536;

/// The lower-cased extension of `fileName` with its dot (".gz" for "archive.tar.gz"); empty without one,
/// and for a name that only starts with a dot (".bashrc").
QString extensionOf(QStringView fileName);
/// Whether `extension` (".py") belongs to the source-code files, which are sent fenced.
bool isSourceCodeExtension(QStringView extension);
/// Whether `extension` belongs to the text files, source code included.
bool isTextExtension(QStringView extension);
bool isOfficeDocumentExtension(QStringView extension);
bool isArchiveExtension(QStringView extension);
/// Whether `extension` is an office document or an archive: their bytes are never taken for text, even
/// where they look like it (RTF).
bool isDocumentOrArchiveExtension(QStringView extension);
/// Whether `head`, the start of a file, is UTF-8 text without NUL bytes; a multi-byte sequence cut at
/// the end of `head` is allowed when `head` may be only the start of the file.
bool looksLikeText(QByteArrayView head, bool headIsWholeFile);
/// Whether the file at `path` is text by its first kTextSniffBytes bytes; false when it cannot be read.
bool fileLooksLikeText(const QString& path);

}  // namespace TextFileTypes
