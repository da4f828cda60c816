/*
 * Decides whether an event may go out and turns parameter values into text. Names and parameter
 * keys go through the same pattern check, and values are measured in the form textForm() gives
 * them. AnalyticsService calls it on the finished parameter map, so the keys it adds itself count
 * towards the limits too. Nothing is stored between calls.
 */
#include "core/services/analytics/analytics_event_validator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

bool isValidKey(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9_]*$"));
    return !text.isEmpty() && text.size() <= AnalyticsEventValidator::kMaxNameLength &&
           pattern.match(text).hasMatch();
}

}  // namespace

bool AnalyticsEventValidator::isValidEventName(const QString& name) {
    return isValidKey(name);
}

bool AnalyticsEventValidator::isValidEventParameters(const QVariantMap& parameters) {
    if (parameters.size() > kMaxParameters) {
        return false;
    }
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!isValidKey(it.key())) {
            return false;
        }
        // Empty values skip the length check, which lets callers send a key such as user_id
        // without a value.
        if (!isEmptyValue(it.value()) && textForm(it.value()).size() > kMaxValueLength) {
            return false;
        }
    }
    return true;
}

// The JSON bytes are decoded before they are measured, so the limit counts UTF-16 units and not
// bytes: a list of 1 and "a" becomes [1,"a"] and counts as 7.
QString AnalyticsEventValidator::textForm(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return QString::fromUtf8(
                QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
        case QMetaType::QVariantMap:
            return QString::fromUtf8(
                QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return value.toString();
    }
}
