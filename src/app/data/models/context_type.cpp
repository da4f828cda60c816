/*
 * Links the context kinds to their names through one shared table, used for both directions. Names
 * are separate from the positions that ContextModel stores.
 */
#include "data/models/context_type.h"

#include <array>

namespace {

using ContextTypeEntry = EnumNames<ContextType>::Entry;
constexpr std::array kContextTypeEntries{
    ContextTypeEntry{ContextType::url, "url"},
    ContextTypeEntry{ContextType::file, "file"},
    ContextTypeEntry{ContextType::text, "text"},
};

}  // namespace

const EnumNames<ContextType>& contextTypeNames() {
    static constexpr EnumNames<ContextType> names("ContextType", kContextTypeEntries);
    return names;
}

QString toString(ContextType value) {
    return contextTypeNames().nameOf(value);
}

// An unknown name gives nothing instead of a default, so the caller decides what to do with it.
std::optional<ContextType> contextTypeFromString(QStringView name) {
    return contextTypeNames().valueOf(name);
}
