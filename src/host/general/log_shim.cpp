/*
 * Gives log messages a level and a source position and hands them to the host log as single
 * entries. The level methods take the position from a source_location, while write() accepts it as
 * plain values, so a caller can name a fixed place.
 */
#include "host/general/log_shim.h"

#include "host/general/host_log.h"

#include <QFileInfo>

namespace {

void writeLogShimLine(const char* level, const std::source_location& where, const QString& message) {
    LogShim::write(level, QFileInfo(QString::fromUtf8(where.file_name())).fileName(),
                   static_cast<int>(where.line()), QString::fromUtf8(where.function_name()), message);
}

}  // namespace

void LogShim::debug(const QString& message, std::source_location where) {
    writeLogShimLine("DEBUG", where, message);
}

void LogShim::info(const QString& message, std::source_location where) {
    writeLogShimLine("INFO", where, message);
}

void LogShim::error(const QString& message, std::source_location where) {
    writeLogShimLine("ERROR", where, message);
}

void LogShim::write(const char* level, const QString& fileName, int line, const QString& signature,
                    const QString& message) {
    // All five values are filled in one pass, so a "%1" inside the message is printed unchanged.
    HostLog::line(QStringLiteral("[%1] [%2:%3] %4 - %5")
                      .arg(QString::fromLatin1(level), fileName, QString::number(line), signature, message));
}
