#include "start/theme/zuno_fonts.h"

#include "core/helpers/log_helper.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>

static void initFontResources() {
    Q_INIT_RESOURCE(zuno_fonts);
}

namespace ZunoFonts {

void load() {
    static const bool loaded = [] {
        initFontResources();
        QDirIterator files(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (QFontDatabase::addApplicationFont(path) < 0) {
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
