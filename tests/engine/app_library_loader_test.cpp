/*
 * Exercises AppLibraryLoader on real paths: a test library whose entry records its calls, a path
 * with nothing behind it, and the engine's own library file, which offers no quilloxAppMain. The
 * loading tests each give a fresh loader a fresh Engine, then check both what load() returns and
 * what errorString() says.
 */
#include "engine/app_library_loader.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AppLibraryLoader, CallsTheEntryOnceWithTheEngine) {
    Engine engine;
    AppLibraryLoader loader(QStringLiteral(QUILLOX_TEST_APP_LIBRARY));
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    EXPECT_TRUE(loader.errorString().isEmpty());

    // The refusal has to come before the entry is run again, and the count of 1 read from the
    // library below is what shows it.
    EXPECT_FALSE(loader.load(engine));
    EXPECT_TRUE(loader.errorString().contains(QStringLiteral("already loaded")))
        << loader.errorString().toStdString();

    // The same file opened again is the same loaded copy, so its records are the ones the entry kept.
    QLibrary library(QStringLiteral(QUILLOX_TEST_APP_LIBRARY));
    const auto calls = reinterpret_cast<int (*)()>(library.resolve("quilloxTestAppCalls"));
    const auto lastEngine = reinterpret_cast<Engine* (*)()>(library.resolve("quilloxTestAppEngine"));
    // resolve() gives null for a symbol it cannot find, so the test stops here rather than call
    // through a null pointer.
    ASSERT_TRUE(calls && lastEngine) << library.errorString().toStdString();
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(lastEngine(), &engine);
}

TEST(AppLibraryLoader, MissingFileFails) {
    Engine engine;
    QTemporaryDir folder;
    // The temporary folder is new and empty, so nothing can exist at this path.
    const QString path = folder.filePath(QStringLiteral("App"));
    AppLibraryLoader loader(path);
    EXPECT_FALSE(loader.load(engine));
    EXPECT_TRUE(loader.errorString().contains(path)) << loader.errorString().toStdString();
}

TEST(AppLibraryLoader, LibraryWithoutEntryFails) {
    Engine engine;
    AppLibraryLoader loader(QStringLiteral(QUILLOX_ENGINE_LIBRARY_FILE));
    EXPECT_FALSE(loader.load(engine));
    EXPECT_TRUE(loader.errorString().contains(QStringLiteral("quilloxAppMain")))
        << loader.errorString().toStdString();
}

TEST(AppLibraryLoader, DefaultPathIsBesideTheProgram) {
    EXPECT_EQ(AppLibraryLoader::defaultLibraryPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/App"));
}

}  // namespace
