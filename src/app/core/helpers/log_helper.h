#pragma once

#include <QString>

#include <source_location>

// Log lines read "<calling source file> | <message>". The file is the caller's path inside src/
// (the build maps the source root away), so "app/features/home/home_cubit.cpp | ...".

/// Written only outside the prod environment.
void logDebug(const QString& message, std::source_location caller = std::source_location::current());
/// With `classType` given, that text stands in place of the calling file.
void logInfo(const QString& message, const QString& classType = {},
             std::source_location caller = std::source_location::current());
void logWarning(const QString& message, std::source_location caller = std::source_location::current());
void logError(const QString& message, std::source_location caller = std::source_location::current());

/// The calling source file's path; the empty text when it is not known.
QString getFileName(std::source_location caller = std::source_location::current());
/// The line the helpers write: prefix, " | ", message.
QString logLine(const QString& prefix, const QString& message);
