/*
 * Reads and writes saved texts as JSON, one by one or as a single array text. decodeList hands
 * each object to fromJson and encodeList collects the toJson results, so the rules for one entry
 * hold for lists too.
 */
#include "data/models/saved_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <stdexcept>

namespace {

// A missing key yields an undefined value, which is no string, so it throws just as a number or
// null does. An empty text passes.
QString requireText(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isString()) {
        throw std::invalid_argument(
            QStringLiteral("SavedMessage: \"%1\" must be a text").arg(QLatin1String(key)).toStdString());
    }
    return value.toString();
}

}  // namespace

SavedMessage SavedMessage::fromJson(const QJsonObject& json, const Clock& clock) {
    SavedMessage message;
    message.id = requireText(json, "id");
    message.content = requireText(json, "content");
    const QJsonValue createdAt = json.value(QLatin1String("createdAt"));
    const std::optional<Timestamp> parsed =
        createdAt.isString() ? Timestamp::parseIso8601(createdAt.toString()) : std::nullopt;
    // value_or evaluates its argument first, so the clock is asked even when the stored date could
    // be read.
    message.createdAt = parsed.value_or(clock.now());
    // A missing key counts like an explicit null and leaves the field unset; a number, for
    // instance, ends in the throw below.
    const QJsonValue source = json.value(QLatin1String("sourceMessageId"));
    if (source.isString()) {
        message.sourceMessageId = source.toString();
    } else if (!source.isNull() && !source.isUndefined()) {
        throw std::invalid_argument("SavedMessage: \"sourceMessageId\" must be a text or null");
    }
    return message;
}

QJsonObject SavedMessage::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("content"), content},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("sourceMessageId"),
         sourceMessageId ? QJsonValue(*sourceMessageId) : QJsonValue(QJsonValue::Null)},
    };
}

QString SavedMessage::encodeList(const QList<SavedMessage>& messages) {
    QJsonArray array;
    for (const SavedMessage& message : messages) {
        array.append(message.toJson());
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<SavedMessage> SavedMessage::decodeList(const QString& text, const Clock& clock) {
    // The empty text is no JSON document, so without this early return the parser would report an
    // error and the call would throw.
    if (text.isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::invalid_argument(QStringLiteral("the saved messages are no JSON (at %1: %2)")
                                        .arg(error.offset)
                                        .arg(error.errorString())
                                        .toStdString());
    }
    QList<SavedMessage> messages;
    if (!document.isArray()) {
        return messages;
    }
    for (const QJsonValue& element : document.array()) {
        if (element.isObject()) {
            // A throw from fromJson leaves the whole call, so one unreadable object also discards
            // the messages read before it.
            messages.append(fromJson(element.toObject(), clock));
        }
    }
    return messages;
}
