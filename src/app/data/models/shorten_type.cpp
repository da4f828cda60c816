/*
 * Names the shorten types through one constant table, which shortenTypeNames wraps and toString
 * reads.
 */
#include "data/models/shorten_type.h"

#include <array>

namespace {

using ShortenTypeEntry = EnumNames<ShortenType>::Entry;
// Keep the enum's declaration order here, as the header promises it; a new enum value needs its
// own entry.
constexpr std::array kShortenTypeEntries{
    ShortenTypeEntry{ShortenType::removeRedundancy, "removeRedundancy"},
    ShortenTypeEntry{ShortenType::simplifyStructure, "simplifyStructure"},
    ShortenTypeEntry{ShortenType::percent25, "percent25"},
    ShortenTypeEntry{ShortenType::percent50, "percent50"},
};

}  // namespace

const EnumNames<ShortenType>& shortenTypeNames() {
    // Static, because the caller receives a reference that must outlive the call.
    static constexpr EnumNames<ShortenType> names("ShortenType", kShortenTypeEntries);
    return names;
}

QString toString(ShortenType value) {
    return QStringLiteral("ShortenType.") + shortenTypeNames().nameOf(value);
}
