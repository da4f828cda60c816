#pragma once

#include <QString>

#include <optional>

/// The status field of most state records.
enum class ZunoStatus { initial, loading, success, error, propertySaved };

/// "ZunoStatus." followed by the value's name.
QString toString(ZunoStatus status);
/// Reads the value's name, with or without the "ZunoStatus." prefix.
std::optional<ZunoStatus> zunoStatusFromString(const QString& text);
