/*
 * Converts chat modes to and from text through one static table, so writing and reading JSON share
 * the same spelling.
 */
#include "core/enums/chat_mode.h"

#include <array>

namespace {

using ChatModeEntry = EnumNames<ChatMode>::Entry;
// Changing a text here changes what toJsonText() writes and what chatModeFromJson() accepts, so
// values already saved would no longer be read.
constexpr std::array kChatModeEntries{
    ChatModeEntry{ChatMode::ask, "ask"},
    ChatModeEntry{ChatMode::imagine, "imagine"},
    ChatModeEntry{ChatMode::mix, "mix"},
    ChatModeEntry{ChatMode::write, "write"},
};

}  // namespace

const EnumNames<ChatMode>& chatModeNames() {
    static constexpr EnumNames<ChatMode> names("ChatMode", kChatModeEntries);
    return names;
}

QString toString(ChatMode mode) {
    return QStringLiteral("ChatMode.") + chatModeNames().nameOf(mode);
}

QString toJsonText(ChatMode mode) {
    return chatModeNames().nameOf(mode);
}

std::optional<ChatMode> chatModeFromJson(QStringView text) {
    return chatModeNames().valueOf(text);
}
