/*
 * Reads the application's names and version from QCoreApplication and holds one process-wide copy.
 * fromPlatform only returns what it read; setCurrent has to store it before current() shows it.
 */
#include "core/package/package_info.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

PackageInfo& processInfo() {
    static PackageInfo info;
    return info;
}

}  // namespace

PackageInfo PackageInfo::fromPlatform() {
    if (!QCoreApplication::instance()) {
        throw std::runtime_error("no application object to read the package information from");
    }
    PackageInfo info;
    info.appName = QCoreApplication::applicationName();
    info.packageName = QCoreApplication::organizationDomain().isEmpty()
                           ? QCoreApplication::applicationName()
                           : QCoreApplication::organizationDomain();
    info.version = QCoreApplication::applicationVersion();
    // "1.4.0+52" gives "52"; without a plus sign the build number is empty. The version keeps its
    // suffix.
    info.buildNumber = info.version.section(u'+', 1);
    return info;
}

const PackageInfo& PackageInfo::current() {
    return processInfo();
}

void PackageInfo::setCurrent(PackageInfo info) {
    processInfo() = std::move(info);
}
