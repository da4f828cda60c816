#pragma once

#include <QString>

/// One recognised stretch of speech: its text, free of special and timestamp tokens, where it lies in
/// the transcribed samples, and the mean probability of its text tokens (0..1).
struct TranscriptionSegment {
    QString text;
    double startSeconds = 0;
    double endSeconds = 0;
    double confidence = 0;

    bool operator==(const TranscriptionSegment&) const = default;
};
