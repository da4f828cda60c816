/*
 * Names the summary formats through one constant table, which summaryFormatNames wraps and
 * toString reads.
 */
#include "data/models/summary_format.h"

#include <array>

namespace {

using SummaryFormatEntry = EnumNames<SummaryFormat>::Entry;
// The order must follow the enum's declaration, as the header promises; a new format needs an
// entry here too.
constexpr std::array kSummaryFormatEntries{
    SummaryFormatEntry{SummaryFormat::bulletPoints, "bulletPoints"},
    SummaryFormatEntry{SummaryFormat::paragraph, "paragraph"},
    SummaryFormatEntry{SummaryFormat::executiveSummary, "executiveSummary"},
};

}  // namespace

const EnumNames<SummaryFormat>& summaryFormatNames() {
    // Static, so that the returned reference stays valid after the call.
    static constexpr EnumNames<SummaryFormat> names("SummaryFormat", kSummaryFormatEntries);
    return names;
}

QString toString(SummaryFormat value) {
    return QStringLiteral("SummaryFormat.") + summaryFormatNames().nameOf(value);
}
