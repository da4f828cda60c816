/*
 * Builds storage box and key names by putting the environment's name in front of a fixed suffix,
 * such as "prod_favorites" in the prod environment. Each name is a function-local static, so it
 * takes the environment as it stands at the first call and keeps it. The environment must
 * therefore be set before any name is asked for.
 */
#include "core/constants/storage_constants.h"

#include "core/env/env_manager.h"

namespace {

QString withCommonPrefix(const char* suffix) {
    return StorageConstants::commonStorage() + QLatin1String(suffix);
}

}  // namespace

// The prefixed names below are built on this one, so it is fixed no later than the first of them.
const QString& StorageConstants::commonStorage() {
    static const QString name = EnvManager::instance().name();
    return name;
}

const QString& StorageConstants::selectedModelKey() {
    static const QString name = withCommonPrefix("_selected_model");
    return name;
}

const QString& StorageConstants::selectedTextModelKey() {
    static const QString name = withCommonPrefix("_selected_text_model");
    return name;
}

const QString& StorageConstants::selectedImageModelKey() {
    static const QString name = withCommonPrefix("_selected_image_model");
    return name;
}

const QString& StorageConstants::favoritesKey() {
    static const QString name = withCommonPrefix("_favorites");
    return name;
}

const QString& StorageConstants::personasKey() {
    static const QString name = withCommonPrefix("_personas");
    return name;
}

const QString& StorageConstants::featureFlagStorage() {
    static const QString name = withCommonPrefix("_feature");
    return name;
}
