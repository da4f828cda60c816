/*
 * Reads the gateway's error value field by field, leaving out what has an unexpected kind, and
 * writes the result with null for each absent field.
 */
#include "data/models/open_router_error_model.h"

#include "core/json/json_fields.h"

#include <cmath>

OpenRouterErrorModel OpenRouterErrorModel::fromJsonValue(const QJsonValue& value) {
    OpenRouterErrorModel error;
    if (value.isString()) {
        error.message = value.toString();
        return error;
    }
    // toObject gives an empty object for any other kind, so a number or an array yields a model
    // with all three fields absent.
    const QJsonObject json = value.toObject();
    const QJsonValue code = json.value(u"code");
    if (code.isDouble()) {
        error.code = qint64(std::trunc(code.toDouble()));
    } else if (code.isString()) {
        bool ok = false;
        const qint64 parsed = code.toString().toLongLong(&ok);
        // The text "429" gives 429, while "rate_limit" does not parse and leaves the code absent.
        if (ok) {
            error.code = parsed;
        }
    }
    if (const QJsonValue message = json.value(u"message"); message.isString()) {
        error.message = message.toString();
    }
    if (const QJsonValue metadata = json.value(u"metadata"); metadata.isObject()) {
        error.metadata = metadata.toObject();
    }
    return error;
}

QJsonObject OpenRouterErrorModel::toJson() const {
    QJsonObject json;
    json.insert(u"code", JsonFields::orNull(code));
    json.insert(u"message", JsonFields::orNull(message));
    json.insert(u"metadata", JsonFields::orNull(metadata));
    return json;
}
