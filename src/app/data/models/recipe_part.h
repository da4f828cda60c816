#pragma once

#include "data/models/ingredient_part.h"
#include "data/models/text_part.h"

#include <variant>

/// A part of a recipe: literal text or an ingredient slot, nothing else.
using RecipePart = std::variant<TextPart, IngredientPart>;
