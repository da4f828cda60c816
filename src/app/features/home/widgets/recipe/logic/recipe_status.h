#pragma once

#include <QString>

/// Which screen the recipe flow shows.
enum class RecipeStep { structure, fill };
/// The progress of filling a recipe and generating its picture.
enum class RecipeStatus { initial, filling, generating, success, failure };
/// The progress of publishing the generated picture.
enum class RecipePublishStatus { initial, loading, success, failure };

/// The enum's name, a point and the value's name, such as "RecipeStatus.generating".
QString toString(RecipeStep value);
QString toString(RecipeStatus value);
QString toString(RecipePublishStatus value);
