#pragma once

#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

/// One finished transcription: the text recognised from one recording, with the recording's length and
/// file.
struct TranscriptionModel {
    QString id;
    QString text;
    Timestamp createdAt;
    std::chrono::microseconds recordingDuration{0};
    qint64 textLength = 0;
    std::optional<QString> audioFilePath;
    qint64 retranscriptionCount = 0;
    std::optional<Timestamp> lastRetranscriptionAt;

    bool operator==(const TranscriptionModel&) const = default;

    /// All eight keys, absent values as null; dates as ISO-8601 UTC text, the duration in microseconds.
    QJsonObject toJson() const;
    /// Throws JsonReadError for a missing or mistyped id, text, createdAt, recordingDuration or textLength.
    static TranscriptionModel fromJson(const QJsonObject& json);
};
