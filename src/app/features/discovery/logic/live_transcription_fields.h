#pragma once

#include "data/models/transcription_chunk.h"

#include <QList>
#include <QString>

#include <optional>

/// The live-transcription fields of the transcription page's state.
struct LiveTranscriptionFields {
    /// The live transcript of the current recording.
    QString realtimeTranscriptionText;
    /// A live session runs with the recording.
    bool isRealtimeTranscribing = false;
    /// The live results of the current recording, in arrival order.
    QList<TranscriptionChunk> transcriptionChunks;
    /// Of the last live result.
    double currentConfidence = 0.0;
    bool hasRealtimeError = false;
    std::optional<QString> realtimeError;
    /// A live failure means the stop relies on the file transcript; never cleared.
    bool willFallbackToPostRecording = false;

    bool operator==(const LiveTranscriptionFields&) const = default;
};
