#pragma once

#include "platform/time/timestamp.h"

#include <QString>

#include <chrono>

/// How the transcription page writes durations, record dates and record previews.
class TranscriptionFormats {
public:
    static constexpr qsizetype kPreviewLength = 100;

    /// The whole minutes (not reduced modulo 60, at least two digits), a colon and the remaining whole
    /// seconds in two digits: 00:00, 01:05, 61:00, 100:00.
    static QString duration(std::chrono::microseconds elapsed);
    /// "Today HH:mm", "Yesterday HH:mm", "<d> days ago" or "d/M/yyyy" after the elapsed whole 24-hour
    /// periods from `createdAt` to `now`, in local time.
    static QString historyDate(Timestamp createdAt, Timestamp now);
    /// The first 100 UTF-16 code units and "..." for a longer text; a shorter one whole.
    static QString preview(const QString& text);
};
