#pragma once

#include "platform/speech/speech_export.h"

#include <QString>

#include <vector>

/// One recognised stretch of speech: its text, free of special and timestamp tokens, where it lies in
/// the transcribed samples, and the mean probability of its text tokens (0..1).
struct TranscriptionSegment {
    QString text;
    double startSeconds = 0;
    double endSeconds = 0;
    double confidence = 0;

    bool operator==(const TranscriptionSegment&) const = default;
};

/// The segments' texts in order, one space between them and none at the ends; engines start each
/// segment's text with a space of its own, and a blank segment adds nothing.
QUILLOX_SPEECH_EXPORT QString joinedText(const std::vector<TranscriptionSegment>& segments);
