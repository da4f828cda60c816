#pragma once

#include <QString>

#include <functional>

/// Writes `line` and a line break on standard output, in every build.
void consolePrint(const QString& line);

/// Where consolePrint writes instead, until reset with an empty printer; for tests.
std::function<void(const QString&)> setConsolePrinter(std::function<void(const QString&)> printer);
