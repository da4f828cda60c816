#pragma once

#include <QString>

#include <chrono>

/// What a finished recording became: its transcript, the final recording's path and its length.
struct TranscriptionResult {
    QString text;
    QString audioPath;
    std::chrono::microseconds duration{0};

    bool operator==(const TranscriptionResult&) const = default;
};
