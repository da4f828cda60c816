#include "start/theme/zuno_fonts.h"

#include "core/helpers/log_helper.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QResource>

static void initFontResources() {
    Q_INIT_RESOURCE(zuno_fonts);
}

namespace {

/// Registers the font at resource `path` without copying it: the resource is kept uncompressed in the
/// library, so the font database reads the library's own pages instead of a heap copy of each file (and
/// a second one for every face it opens).
bool addFont(const QString& path) {
    const QResource resource(path);
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        return QFontDatabase::addApplicationFont(path) >= 0;
    }
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                                    static_cast<qsizetype>(resource.size()));
    return QFontDatabase::addApplicationFontFromData(data) >= 0;
}

}  // namespace

namespace ZunoFonts {

void load() {
    static const bool loaded = [] {
        initFontResources();
        QDirIterator files(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!addFont(path)) {
                logWarning(QStringLiteral("cannot load font %1").arg(path));
            }
        }
        // Chewy comes as WOFF2 and WOFF; the second serves a FreeType without Brotli.
        const QString chewy = QStringLiteral(":/fonts/chewy/chewy-latin-400-normal.");
        if (QFile::exists(chewy + QStringLiteral("woff2")) &&
            QFontDatabase::addApplicationFont(chewy + QStringLiteral("woff2")) < 0 &&
            QFontDatabase::addApplicationFont(chewy + QStringLiteral("woff")) < 0) {
            logWarning(QStringLiteral("cannot load the Chewy font"));
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

}  // namespace ZunoFonts
