/*
 * Names an environment key; whatever is not dev reads as "prod".
 */
#include "core/env/env_key.h"

QString envKeyName(EnvKey key) {
    return key == EnvKey::dev ? QStringLiteral("dev") : QStringLiteral("prod");
}

QString toString(EnvKey key) {
    return QLatin1String("EnvKey.") + envKeyName(key);
}
