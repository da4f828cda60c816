#pragma once

#include "core/helpers/enum_names.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The kind of a recipe slot; stored by its name.
enum class IngredientType { image, text, number, sketch, color };

/// The value names in declaration order.
const EnumNames<IngredientType>& ingredientTypeNames();
/// The value name, for example "sketch".
QString toString(IngredientType value);
/// The value of exactly that name; nothing for any other text.
std::optional<IngredientType> ingredientTypeFromString(QStringView name);
