/*
 * Converts a recognition result to JSON and back, and to one line of text. toJson and fromJson
 * agree on whole microseconds for the timestamp, and reading requires each of the six fields that
 * writing produces.
 */
#include "data/models/transcription_chunk.h"

#include "core/json/json_fields.h"

QJsonObject TranscriptionChunk::toJson() const {
    return {{QStringLiteral("text"), text},
            {QStringLiteral("isFinal"), isFinal},
            {QStringLiteral("confidence"), confidence},
            {QStringLiteral("timestamp"), qint64(timestamp.count())},
            {QStringLiteral("sequenceNumber"), sequenceNumber},
            {QStringLiteral("languageCode"), languageCode}};
}

TranscriptionChunk TranscriptionChunk::fromJson(const QJsonObject& json) {
    return TranscriptionChunk{
        .text = JsonFields::requireString(json, u"text"),
        .isFinal = JsonFields::requireBool(json, u"isFinal"),
        .confidence = JsonFields::requireDouble(json, u"confidence"),
        .timestamp = std::chrono::microseconds(JsonFields::requireInteger(json, u"timestamp")),
        .sequenceNumber = int(JsonFields::requireInteger(json, u"sequenceNumber")),
        .languageCode = JsonFields::requireString(json, u"languageCode"),
    };
}

QString TranscriptionChunk::toString() const {
    const qint64 micros = timestamp.count();
    // The sign is split off first because / and % would otherwise give negative parts: -1'500'000
    // prints as "-0:00:01.500000".
    const qint64 magnitude = micros < 0 ? -micros : micros;
    // Hours are neither padded nor wrapped, the other parts have fixed widths: 3'661'000'042
    // microseconds print as "1:01:01.000042".
    const QString time = QStringLiteral("%1%2:%3:%4.%5")
                             .arg(micros < 0 ? QStringLiteral("-") : QString())
                             .arg(magnitude / 3'600'000'000)
                             .arg(magnitude / 60'000'000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude / 1'000'000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 1'000'000, 6, 10, QLatin1Char('0'));
    // One arg call with all the values fills the placeholders in a single pass, so a "%2" inside
    // the recognised text stays as it is.
    return QStringLiteral(
               "TranscriptionChunk(text: %1, isFinal: %2, confidence: %3, timestamp: %4, "
               "sequenceNumber: %5, languageCode: %6)")
        .arg(text, isFinal ? QStringLiteral("true") : QStringLiteral("false"), QString::number(confidence),
             time, QString::number(sequenceNumber), languageCode);
}
