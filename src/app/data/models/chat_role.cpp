/*
 * Translates the speaker of a message to and from its stored name, using one table for both
 * directions.
 */
#include "data/models/chat_role.h"

#include <array>

namespace {

using ChatRoleEntry = EnumNames<ChatRole>::Entry;
constexpr std::array kChatRoleEntries{
    ChatRoleEntry{ChatRole::user, "user"},
    ChatRoleEntry{ChatRole::assistant, "assistant"},
    ChatRoleEntry{ChatRole::system, "system"},
    ChatRoleEntry{ChatRole::tool, "tool"},
};

}  // namespace

// Gives out the shared name list that toString and chatRoleFromString both use, so a role added to
// the table is known to both.
const EnumNames<ChatRole>& chatRoleNames() {
    static constexpr EnumNames<ChatRole> names("ChatRole", kChatRoleEntries);
    return names;
}

QString toString(ChatRole value) {
    return chatRoleNames().nameOf(value);
}

std::optional<ChatRole> chatRoleFromString(QStringView name) {
    return chatRoleNames().valueOf(name);
}
