/*
 * Ties each message role to its JSON text, with one constant table serving the lookups in both
 * directions.
 */
#include "data/models/open_router_message_role_enum.h"

#include <array>

namespace {

using OpenRouterMessageRoleEnumEntry = EnumNames<OpenRouterMessageRoleEnum>::Entry;
// The entries follow the declaration order of the enum, which openRouterMessageRoleNames()
// promises its callers, so a new role belongs at the same place in both.
constexpr std::array kOpenRouterMessageRoleEnumEntries{
    OpenRouterMessageRoleEnumEntry{OpenRouterMessageRoleEnum::assistant, "assistant"},
    OpenRouterMessageRoleEnumEntry{OpenRouterMessageRoleEnum::user, "user"},
    OpenRouterMessageRoleEnumEntry{OpenRouterMessageRoleEnum::system, "system"},
    OpenRouterMessageRoleEnumEntry{OpenRouterMessageRoleEnum::developer, "developer"},
    OpenRouterMessageRoleEnumEntry{OpenRouterMessageRoleEnum::tool, "tool"},
};

}  // namespace

const EnumNames<OpenRouterMessageRoleEnum>& openRouterMessageRoleNames() {
    // Static because callers receive a reference to it, and constexpr so that it needs no set-up
    // at run time.
    static constexpr EnumNames<OpenRouterMessageRoleEnum> names("OpenRouterMessageRoleEnum",
                                                                kOpenRouterMessageRoleEnumEntries);
    return names;
}

QString toString(OpenRouterMessageRoleEnum value) {
    return openRouterMessageRoleNames().nameOf(value);
}

std::optional<OpenRouterMessageRoleEnum> openRouterMessageRoleFromString(QStringView name) {
    return openRouterMessageRoleNames().valueOf(name);
}
