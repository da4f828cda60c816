#pragma once

#include "platform/time/timestamp.h"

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
};
