/*
 * Converts a finished transcription to JSON and back. The duration crosses as whole microseconds
 * in both directions, and textLength is carried as a stored number, not counted again from the
 * text.
 */
#include "data/models/transcription_model.h"

#include "core/json/json_fields.h"

namespace {

// Keeps an empty text apart from an absent one: "" stays a text, only nullopt becomes null. toJson
// turns lastRetranscriptionAt into text first so that it can pass through here as well.
QJsonValue optionalToJson(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject TranscriptionModel::toJson() const {
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("createdAt"), createdAt.toIso8601()},
        {QStringLiteral("recordingDuration"), qint64(recordingDuration.count())},
        {QStringLiteral("textLength"), textLength},
        {QStringLiteral("audioFilePath"), optionalToJson(audioFilePath)},
        {QStringLiteral("retranscriptionCount"), retranscriptionCount},
        {QStringLiteral("lastRetranscriptionAt"),
         optionalToJson(lastRetranscriptionAt ? std::optional(lastRetranscriptionAt->toIso8601())
                                              : std::nullopt)},
    };
}

// A missing retranscriptionCount reads as 0. lastRetranscriptionAt may be absent, but once present
// it is read as strictly as createdAt; the absence test has to come first, since requireTimestamp
// demands a value.
TranscriptionModel TranscriptionModel::fromJson(const QJsonObject& json) {
    return TranscriptionModel{
        .id = JsonFields::requireString(json, u"id"),
        .text = JsonFields::requireString(json, u"text"),
        .createdAt = JsonFields::requireTimestamp(json, u"createdAt"),
        .recordingDuration =
            std::chrono::microseconds(JsonFields::requireInteger(json, u"recordingDuration")),
        .textLength = JsonFields::requireInteger(json, u"textLength"),
        .audioFilePath = JsonFields::optionalString(json, u"audioFilePath"),
        .retranscriptionCount = JsonFields::integerOr(json, u"retranscriptionCount", 0),
        .lastRetranscriptionAt =
            JsonFields::isAbsent(json, u"lastRetranscriptionAt")
                ? std::nullopt
                : std::optional(JsonFields::requireTimestamp(json, u"lastRetranscriptionAt")),
    };
}
