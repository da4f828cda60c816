#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The chat's mode. Every mode other than imagine is a text mode; mix is only recorded on community
/// posts made from recipes.
enum class ChatMode { ask, imagine, mix, write };

/// The JSON texts "ask", "imagine", "mix", "write", in declaration order.
const EnumNames<ChatMode>& chatModeNames();
/// "ChatMode." followed by the value's name.
QString toString(ChatMode mode);
/// The JSON text of `mode`, for example "imagine".
QString toJsonText(ChatMode mode);
/// The mode of exactly that JSON text; nothing for any other text.
std::optional<ChatMode> chatModeFromJson(QStringView text);
