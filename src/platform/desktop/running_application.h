#pragma once

#include <QString>

/// An application with windows on the desktop, as the workspace reports it.
struct RunningApplication {
    qint32 pid = 0;
    /// The desktop file's Name=, else the window class, else the process's command name.
    QString name;
    /// The desktop-file id, else the window class.
    QString bundleId;
    /// True when the application owns a normal window shown in the taskbar.
    bool regular = false;

    bool operator==(const RunningApplication&) const = default;
};
