#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// The ways the shorten tool can cut a text.
enum class ShortenType { removeRedundancy, simplifyStructure, percent25, percent50 };

/// The value names in declaration order.
const EnumNames<ShortenType>& shortenTypeNames();
/// "ShortenType." followed by the value's name, as log lines show it.
QString toString(ShortenType value);
