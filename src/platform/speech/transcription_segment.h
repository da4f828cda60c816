#pragma once

#include <QString>

/// One recognised stretch of speech: its text, free of special and timestamp tokens, and where it
/// lies in the transcribed samples.
struct TranscriptionSegment {
    QString text;
    double startSeconds = 0;
    double endSeconds = 0;

    bool operator==(const TranscriptionSegment&) const = default;
};
