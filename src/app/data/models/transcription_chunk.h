#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>

/// One recognition result of a live transcription.
struct TranscriptionChunk {
    QString text;
    bool isFinal = false;
    /// Of the first alternative, 0..1.
    double confidence = 0.0;
    /// Since the session's start.
    std::chrono::microseconds timestamp{0};
    /// The number of the final result the chunk belongs to.
    int sequenceNumber = 0;
    QString languageCode;

    bool operator==(const TranscriptionChunk&) const = default;

    /// The timestamp in microseconds.
    QJsonObject toJson() const;
    /// Throws JsonReadError for a missing or mistyped field.
    static TranscriptionChunk fromJson(const QJsonObject& json);
    /// "TranscriptionChunk(text: …, isFinal: …, confidence: …, timestamp: …, sequenceNumber: …,
    /// languageCode: …)", the timestamp as hours:minutes:seconds.microseconds.
    QString toString() const;
};
