#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The kind of a knowledge context; stored by its position.
enum class ContextType { url, file, text };

/// The value names in declaration order, as the JSON forms write them.
const EnumNames<ContextType>& contextTypeNames();
/// The value name, for example "url".
QString toString(ContextType value);
/// The value of exactly that name; nothing for any other text.
std::optional<ContextType> contextTypeFromString(QStringView name);
