#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// The forms a summary can take.
enum class SummaryFormat { bulletPoints, paragraph, executiveSummary };

/// The value names in declaration order.
const EnumNames<SummaryFormat>& summaryFormatNames();
/// "SummaryFormat." followed by the value's name, as log lines show it.
QString toString(SummaryFormat value);
