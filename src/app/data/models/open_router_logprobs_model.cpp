/*
 * Reads the log-probability lists of a choice and writes them back in camelCase. Two local helpers
 * check the lists element by element, one for plain numbers and one for objects of numbers. Absent
 * lists stay distinct from empty ones in both directions: null against [].
 */
#include "data/models/open_router_logprobs_model.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

#include <cmath>

namespace {

// Reads a list of numbers as Element. One element that is not a number, null included, rejects the
// whole list instead of being skipped, so positions never shift.
template <typename Element>
std::optional<QList<Element>> readNumbers(const QJsonObject& json, JsonKey key) {
    const std::optional<QJsonArray> array = JsonFields::optionalArray(json, key);
    if (!array) {
        return std::nullopt;
    }
    QList<Element> result;
    result.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isDouble()) {
            JsonFields::throwWrongKind(key, "a list of numbers", element);
        }
        // Integer lists drop the fraction toward zero: 12.7 becomes 12 for qint64 and stays 12.7
        // for double.
        result.append(
            Element(std::is_integral_v<Element> ? std::trunc(element.toDouble()) : element.toDouble()));
    }
    return result;
}

// Turns each object of the array into a map from its keys to numbers: [{"a": -0.1, "b": -2.5}, {}]
// gives a map with two entries and then an empty one.
std::optional<QList<QMap<QString, double>>> readTopLogprobs(const QJsonObject& json, JsonKey key) {
    const std::optional<QJsonArray> array = JsonFields::optionalArray(json, key);
    if (!array) {
        return std::nullopt;
    }
    QList<QMap<QString, double>> result;
    result.reserve(array->size());
    for (const QJsonValue& element : *array) {
        if (!element.isObject()) {
            JsonFields::throwWrongKind(key, "a list of objects", element);
        }
        QMap<QString, double> entry;
        const QJsonObject object = element.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isDouble()) {
                // Reports the offending inner value, not the object around it.
                JsonFields::throwWrongKind(key, "objects of numbers", it.value());
            }
            entry.insert(it.key(), it.value().toDouble());
        }
        result.append(entry);
    }
    return result;
}

}  // namespace

OpenRouterLogprobsModel OpenRouterLogprobsModel::fromJson(const QJsonObject& json) {
    return OpenRouterLogprobsModel{
        .tokenLogprobs = readNumbers<double>(json, JsonKey(u"token_logprobs", u"tokenLogprobs")),
        .tokens = JsonFields::optionalStringList(json, u"tokens"),
        .topLogprobs = readTopLogprobs(json, JsonKey(u"top_logprobs", u"topLogprobs")),
        .textOffset = readNumbers<qint64>(json, JsonKey(u"text_offset", u"textOffset")),
    };
}

QJsonObject OpenRouterLogprobsModel::toJson() const {
    QJsonObject json;
    json.insert(u"tokenLogprobs", JsonFields::orNull(tokenLogprobs));
    json.insert(u"tokens", JsonFields::orNull(tokens));
    // Stays null unless the list is present; an empty list is written as [].
    QJsonValue top = QJsonValue::Null;
    if (topLogprobs) {
        QJsonArray array;
        for (const QMap<QString, double>& entry : *topLogprobs) {
            QJsonObject object;
            for (auto it = entry.begin(); it != entry.end(); ++it) {
                object.insert(it.key(), it.value());
            }
            array.append(object);
        }
        top = array;
    }
    json.insert(u"topLogprobs", top);
    json.insert(u"textOffset", JsonFields::orNull(textOffset));
    return json;
}
