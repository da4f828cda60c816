#pragma once

#include "engine/engine_export.h"

#include <QString>

class Engine;

/// Loads the App library and starts it by calling its entry function once.
class QUILLOX_ENGINE_EXPORT AppLibraryLoader {
public:
    explicit AppLibraryLoader(QString libraryPath);

    /// Loads the library for the rest of the process and calls its entry with `engine` on this thread;
    /// false, with errorString() set, when the file or the entry is missing or it was already loaded.
    bool load(Engine& engine);
    QString errorString() const { return m_error; }

    /// "App" in the application's directory; QLibrary adds the platform's prefix and suffix.
    static QString defaultLibraryPath();

private:
    QString m_path;
    QString m_error;
    bool m_loaded = false;
};
