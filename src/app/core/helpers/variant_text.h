#pragma once

#include <QString>
#include <QVariant>

/// A value as record text forms write it: "null" for a null value, "true"/"false", whole numbers as
/// they are, texts unquoted, lists as "[a, b]" and maps as "{key: value, …}".
QString variantText(const QVariant& value);
