/*
 * Finds a MIME type from the ending of a path alone, without opening the file. The path is cut
 * down to its last part, then to the text after the last dot, and that text is looked up in a
 * fixed table. Whatever the table does not know yields an empty optional, so the caller chooses
 * the fallback.
 */
#include "core/constants/mime_types.h"

#include <QHash>

namespace {

// The table is built on the first call and shared from then on. Keys are written in lower case and
// without the dot, because forPath looks them up in that form; a key in another form would never
// match.
const QHash<QString, QString>& mimeTypeByExtension() {
    static const QHash<QString, QString> table{
        // Images
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpe"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("heif"), QStringLiteral("image/heif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
        // Documents
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("text"), QStringLiteral("text/plain")},
        {QStringLiteral("log"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("markdown"), QStringLiteral("text/markdown")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("tsv"), QStringLiteral("text/tab-separated-values")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("htm"), QStringLiteral("text/html")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("xml"), QStringLiteral("application/xml")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("rtf"), QStringLiteral("application/rtf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("odt"), QStringLiteral("application/vnd.oasis.opendocument.text")},
        {QStringLiteral("ods"), QStringLiteral("application/vnd.oasis.opendocument.spreadsheet")},
        {QStringLiteral("odp"), QStringLiteral("application/vnd.oasis.opendocument.presentation")},
        {QStringLiteral("epub"), QStringLiteral("application/epub+zip")},
        // Archives
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("gz"), QStringLiteral("application/gzip")},
        {QStringLiteral("tar"), QStringLiteral("application/x-tar")},
        {QStringLiteral("7z"), QStringLiteral("application/x-7z-compressed")},
        // Audio and video
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")},
        {QStringLiteral("mkv"), QStringLiteral("video/x-matroska")},
        {QStringLiteral("avi"), QStringLiteral("video/x-msvideo")},
    };
    return table;
}

}  // namespace

std::optional<QString> MimeTypes::forPath(QStringView path) {
    // Without a slash lastIndexOf gives -1, so the name starts at 0 and the whole path is the
    // name. Removing the folders first keeps their dots out of the search: "v1.2/readme" has no
    // extension.
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const QStringView name = path.mid(nameStart);
    // The last dot counts, so "backup.tar.gz" is looked up as "gz" and gives "application/gzip".
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers a name without a dot, an empty path and a name ending in a dot, such as "notes.". A
    // leading dot passes: ".png" is looked up as "png".
    if (dot < 0 || dot == name.size() - 1) {
        return std::nullopt;
    }
    // Lower-casing makes the lookup ignore case: "PHOTO.JPG" becomes "jpg" and gives "image/jpeg".
    const auto found = mimeTypeByExtension().constFind(name.mid(dot + 1).toString().toLower());
    // Both calls return the same static table, which is what makes comparing these two iterators
    // valid.
    if (found == mimeTypeByExtension().constEnd()) {
        return std::nullopt;
    }
    return *found;
}
