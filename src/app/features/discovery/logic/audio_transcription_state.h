#pragma once

#include "core/enums/permission_status.h"
#include "data/models/transcription_chunk.h"
#include "data/models/transcription_model.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

/// What the transcription page shows: the recording and its transcript, the live transcript while
/// recording, the history, the last failure and the microphone permission.
struct AudioTranscriptionState {
    /// Stays true through the whole stop, until the transcript is saved or the stop failed.
    bool isRecording = false;
    /// A stop or a retry turns audio into text.
    bool isTranscribing = false;
    /// Initialisation or a history load runs.
    bool isLoading = false;
    std::chrono::microseconds recordingDuration{0};
    /// The transcript of the last finished stop or retry.
    std::optional<QString> transcriptionResult;
    /// Newest first, as last loaded.
    QList<TranscriptionModel> transcriptionHistory;
    /// The message for the last failure.
    std::optional<QString> error;
    /// The running recording's file, and after a successful stop its final file.
    std::optional<QString> currentAudioPath;
    std::optional<PermissionStatus> permissionStatus;
    /// Retries asked for since the last successful one.
    int retryCount = 0;
    QString realtimeTranscriptionText;
    bool isRealtimeTranscribing = false;
    /// The live results of the current recording, in arrival order.
    QList<TranscriptionChunk> transcriptionChunks;
    double currentConfidence = 0.0;
    bool hasRealtimeError = false;
    std::optional<QString> realtimeError;
    /// No operation sets it.
    std::optional<QString> retranscriptionId;
    /// Once set, stays set for the life of the holder.
    bool willFallbackToPostRecording = false;
    /// No operation sets it.
    bool isUsingFallbackTranscription = false;
    QString selectedLanguageCode = QStringLiteral("en-US");

    bool operator==(const AudioTranscriptionState&) const = default;

    /// "AudioTranscriptionState(" and the twenty fields by name, for debug log lines: it holds
    /// transcripts.
    QString toString() const;
};
