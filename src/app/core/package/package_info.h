#pragma once

#include <QString>

/// What the platform reports about the running application; empty fields until start-up has read it.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;

    bool operator==(const PackageInfo&) const = default;

    /// The application's names and version as the process carries them.
    static PackageInfo fromPlatform();

    /// The process-wide information; empty until start-up sets it.
    static const PackageInfo& current();
    static void setCurrent(PackageInfo info);
};
