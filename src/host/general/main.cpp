#include "host/general/main_window.h"

#include "engine/app_library_loader.h"
#include "engine/engine.h"

#include <QApplication>

#include <cstdio>

namespace {

void hostLog(const char* marker, const QString& text) {
    std::fprintf(stdout, "%s [Main] %s\n", marker, text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The organisation names the preferences folder; without one QSettings refuses to write.
    QApplication::setOrganizationName(QStringLiteral("quillox"));
    QApplication::setApplicationName(QStringLiteral("quillox"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillox"));

    Engine engine;
    MainWindow window(engine.view());
    window.show();

    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    if (!loader.load(engine)) {
        hostLog("❌", QStringLiteral("The App library could not be started: %1").arg(loader.errorString()));
        return 1;
    }
    hostLog("🚀", QStringLiteral("App library started"));
    return application.exec();
}
