#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The kind of content a chat message holds.
enum class MessageContentType { text, image, mixed, toolCall, toolResponse };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<MessageContentType>& messageContentTypeNames();
/// The value name, for example "text".
QString toString(MessageContentType value);
/// The value of exactly that name; nothing for any other text.
std::optional<MessageContentType> messageContentTypeFromString(QStringView name);
