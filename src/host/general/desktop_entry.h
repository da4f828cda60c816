#pragma once

#include <QString>

/// Registers Quillox with the desktop as the handler of its URL scheme: a .desktop entry in the user's
/// applications folder, made the default for "x-scheme-handler/com.halvora" through xdg-mime.
class DesktopEntry {
public:
    static constexpr char kScheme[] = "com.halvora";
    static constexpr char kFileName[] = "quillox.desktop";

    /// The entry's text for the program at `executablePath`.
    static QString contents(const QString& executablePath);
    /// Writes the entry under `applicationsDir` unless it already reads the same, then asks xdg-mime to
    /// make it the scheme's handler. False when the file could not be written.
    static bool install(const QString& executablePath,
                        const QString& applicationsDir = defaultApplicationsDir());
    /// $XDG_DATA_HOME/applications (~/.local/share/applications).
    static QString defaultApplicationsDir();
};
