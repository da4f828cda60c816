#pragma once

#include "data/models/recipe_part.h"

#include <QList>
#include <QString>

/// A sentence template with typed ingredient slots, its parts in reading order.
struct Recipe {
    /// Nothing compares or stores it: recipes rebuilt from a post get a random UUID.
    QString id{};
    QList<RecipePart> parts{};

    bool operator==(const Recipe&) const = default;
};
