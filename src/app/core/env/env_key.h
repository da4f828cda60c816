#pragma once

#include <QString>

enum class EnvKey { prod, dev };

/// "prod" or "dev".
QString envKeyName(EnvKey key);
/// "EnvKey.prod" or "EnvKey.dev".
QString toString(EnvKey key);
