/*
 * Resolves the App's entry function from a dynamic library and hands it the engine. Each refusal
 * leaves its reason in m_error, and a failed load or lookup leaves m_loaded false, so load() can
 * be tried again.
 */
#include "engine/app_library_loader.h"

#include "engine/app_entry.h"

#include <QCoreApplication>
#include <QLibrary>

AppLibraryLoader::AppLibraryLoader(QString libraryPath) : m_path(std::move(libraryPath)) {}

bool AppLibraryLoader::load(Engine& engine) {
    if (m_loaded) {
        m_error = QStringLiteral("The App library %1 is already loaded").arg(m_path);
        return false;
    }
    QLibrary library(m_path);
    // The App's code and static objects must stay for as long as anything of it may run.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        m_error = QStringLiteral("Cannot load the App library %1: %2").arg(m_path, library.errorString());
        return false;
    }
    const auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        m_error = QStringLiteral("The App library %1 has no entry function %2")
                      .arg(library.fileName(), QLatin1String(kAppEntrySymbol));
        return false;
    }
    // Set before the entry runs, so a load() made from inside it is refused instead of starting
    // the App twice.
    m_loaded = true;
    m_error.clear();
    entry(&engine);
    return true;
}

QString AppLibraryLoader::defaultLibraryPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/App");
}
