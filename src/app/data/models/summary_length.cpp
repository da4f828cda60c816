/*
 * Names the summary lengths through one constant table; toString puts the type's name before the
 * entry's text.
 */
#include "data/models/summary_length.h"

#include <array>

namespace {

using SummaryLengthEntry = EnumNames<SummaryLength>::Entry;
// Listed in the enum's declaration order. The text need not match the identifier: short_ comes out
// of toString as "SummaryLength.short".
constexpr std::array kSummaryLengthEntries{
    SummaryLengthEntry{SummaryLength::short_, "short"},
    SummaryLengthEntry{SummaryLength::medium, "medium"},
    SummaryLengthEntry{SummaryLength::detailed, "detailed"},
};

}  // namespace

const EnumNames<SummaryLength>& summaryLengthNames() {
    static constexpr EnumNames<SummaryLength> names("SummaryLength", kSummaryLengthEntries);
    return names;
}

QString toString(SummaryLength value) {
    return QStringLiteral("SummaryLength.") + summaryLengthNames().nameOf(value);
}
