#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The role of a message sent to the AI model gateway.
enum class OpenRouterMessageRoleEnum { assistant, user, system, developer, tool };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<OpenRouterMessageRoleEnum>& openRouterMessageRoleNames();
/// The value name, for example "assistant".
QString toString(OpenRouterMessageRoleEnum value);
/// The value of exactly that name; nothing for any other text.
std::optional<OpenRouterMessageRoleEnum> openRouterMessageRoleFromString(QStringView name);
