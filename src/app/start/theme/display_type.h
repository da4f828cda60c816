#pragma once

#include <QString>

/// Whether a screen lays itself out for a narrow or a wide window.
enum class DisplayType { mobile, desktop };

/// "DisplayType.mobile" or "DisplayType.desktop".
QString toString(DisplayType type);
