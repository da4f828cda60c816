#pragma once

#include <QString>

/// A run of literal sentence text in a recipe. Parts the app builds never hold an empty text.
struct TextPart {
    QString text{};

    bool operator==(const TextPart&) const = default;
};
