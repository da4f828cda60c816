/*
 * Turns a parameter map into JSON for the analytics clients; an invalid or null QVariant is
 * dropped or becomes JSON null, while zero stays a value.
 */
#include "platform/analytics/analytics_json.h"

#include <QJsonValue>

QJsonObject AnalyticsJson::fromParameters(const QVariantMap& parameters, bool skipEmpty) {
    QJsonObject object;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const bool empty = !it.value().isValid() || it.value().isNull();
        if (empty && skipEmpty) {
            continue;
        }
        object.insert(it.key(), empty ? QJsonValue() : QJsonValue::fromVariant(it.value()));
    }
    return object;
}
