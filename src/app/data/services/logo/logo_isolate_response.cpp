/*
 * Builds the answer to one search as either a result or an error, and carries it between threads
 * as a map. The two factories fill one side and leave the other empty, toMap() writes both sides,
 * and fromMap() rebuilds the same state on arrival.
 */
#include "data/services/logo/logo_isolate_response.h"

#include <QJsonObject>

#include <stdexcept>

LogoIsolateResponse LogoIsolateResponse::success(LogoFinderSearchResponseModel data, QString id,
                                                 Timestamp now) {
    // The values fill the struct in its field order (id, data, error, fromCache, timestamp), so
    // reordering the fields means changing both factories.
    return {std::move(id), std::move(data), std::nullopt, false, now};
}

LogoIsolateResponse LogoIsolateResponse::failure(QString error, QString id, Timestamp now) {
    return {std::move(id), std::nullopt, std::move(error), false, now};
}

LogoIsolateResponse LogoIsolateResponse::fromMap(const QVariantMap& map) {
    const QVariant id = map.value(QStringLiteral("id"));
    const QVariant timestamp = map.value(QStringLiteral("timestamp"));
    const QVariant fromCache = map.value(QStringLiteral("fromCache"));
    // Types must match exactly with no conversion: fromCache as the text "true" is refused, and so
    // is an absent key.
    if (id.typeId() != QMetaType::QString || timestamp.typeId() != QMetaType::QString ||
        fromCache.typeId() != QMetaType::Bool) {
        throw std::invalid_argument("the answer lacks its id, timestamp or fromCache");
    }
    const auto time = Timestamp::parseIso8601(timestamp.toString());
    if (!time) {
        throw std::invalid_argument("the answer's timestamp is no ISO-8601 time");
    }
    LogoIsolateResponse response;
    response.id = id.toString();
    response.timestamp = *time;
    response.fromCache = fromCache.toBool();
    const QVariant data = map.value(QStringLiteral("data"));
    // An absent or null entry leaves the optional empty, so a failure sent with null data comes
    // back without data.
    if (data.isValid() && !data.isNull()) {
        response.data = LogoFinderSearchResponseModel::fromJson(QJsonObject::fromVariantMap(data.toMap()));
    }
    const QVariant error = map.value(QStringLiteral("error"));
    if (error.isValid() && !error.isNull()) {
        response.error = error.toString();
    }
    return response;
}

QVariantMap LogoIsolateResponse::toMap() const {
    // An empty optional keeps its key with an invalid QVariant as value, which fromMap() reads as
    // empty.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("data"), data ? QVariant(data->toJson().toVariantMap()) : QVariant()},
            {QStringLiteral("error"), error ? QVariant(*error) : QVariant()},
            {QStringLiteral("fromCache"), fromCache},
            {QStringLiteral("timestamp"), timestamp.toIso8601()}};
}
