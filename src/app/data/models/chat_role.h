#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// Who speaks in a chat message.
enum class ChatRole { user, assistant, system, tool };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<ChatRole>& chatRoleNames();
/// The value name, for example "user".
QString toString(ChatRole value);
/// The value of exactly that name; nothing for any other text.
std::optional<ChatRole> chatRoleFromString(QStringView name);
