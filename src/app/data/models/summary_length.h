#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// How long a summary may be.
/// `short_` is named "short" in texts; the word itself is taken by the language.
enum class SummaryLength { short_, medium, detailed };

/// The value names in declaration order.
const EnumNames<SummaryLength>& summaryLengthNames();
/// "SummaryLength." followed by the value's name, as log lines show it.
QString toString(SummaryLength value);
