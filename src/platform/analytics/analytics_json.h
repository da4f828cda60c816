#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace AnalyticsJson {
/// `parameters` as a JSON object; with `skipEmpty`, entries without a value are left out.
QJsonObject fromParameters(const QVariantMap& parameters, bool skipEmpty);
}  // namespace AnalyticsJson
