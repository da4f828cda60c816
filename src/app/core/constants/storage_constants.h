#pragma once

#include <QString>

/// Box and key names derived from the environment's name, each computed once on first use.
class StorageConstants {
public:
    /// The common box's name: the environment's name itself.
    static const QString& commonStorage();
    static const QString& selectedModelKey();
    static const QString& selectedTextModelKey();
    static const QString& selectedImageModelKey();
    static const QString& favoritesKey();
    static const QString& personasKey();
    /// The feature-flag box's name.
    static const QString& featureFlagStorage();
};
