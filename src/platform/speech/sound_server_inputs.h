#pragma once

#include "platform/speech/speech_export.h"

#include <chrono>

/// What the desktop's sound server offers to record from, asked through its own client library so the
/// answer needs no Qt Multimedia: the launch check runs on every start, recording on few.
class QUILLOX_SPEECH_EXPORT SoundServerInputs {
public:
    /// True when the sound server Qt Multimedia records from has an input that is not the monitor of an
    /// output, as Qt Multimedia lists them; false when there is none, no server, or no answer within
    /// `timeout`.
    static bool anyPresent(std::chrono::milliseconds timeout);
};
