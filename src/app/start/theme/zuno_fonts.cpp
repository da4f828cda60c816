#include "start/theme/zuno_fonts.h"

#include "core/helpers/log_helper.h"

#include <QDirIterator>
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
        return true;
    }();
    Q_UNUSED(loaded);
}

}  // namespace ZunoFonts
