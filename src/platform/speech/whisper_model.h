#pragma once

struct whisper_context;

/// One loaded whisper model; only the cache's worker thread touches its context.
struct WhisperModel {
    explicit WhisperModel(whisper_context* loaded) : context(loaded) {}
    ~WhisperModel();
    WhisperModel(const WhisperModel&) = delete;
    WhisperModel& operator=(const WhisperModel&) = delete;

    whisper_context* const context;
};
