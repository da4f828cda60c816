#pragma once

#include "platform/speech/decoding_options.h"
#include "platform/speech/speech_export.h"
#include "platform/speech/transcription_segment.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <vector>

/// A failed step of a speech engine; what() says why, for the log.
class QUILLOX_SPEECH_EXPORT SpeechEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// On-device speech recognition: load a model from a folder, prewarm it, then transcribe 16 kHz mono
/// samples. Each step fails with SpeechEngineError. Call it from the thread that created it.
class QUILLOX_SPEECH_EXPORT SpeechEngine {
public:
    static constexpr int kSampleRate = 16000;

    virtual ~SpeechEngine();

    /// The engine's name, as log lines name it.
    virtual QString name() const = 0;
    /// Loads the model files in `folder`.
    virtual QCoro::Task<> loadModels(QString folder) = 0;
    /// Prepares the loaded model so the first transcription pays no set-up; fails without a model.
    virtual QCoro::Task<> prewarmModels() = 0;
    /// The segments recognised in `samples`, in order; fails without a model.
    virtual QCoro::Task<std::vector<TranscriptionSegment>> transcribe(std::vector<float> samples,
                                                                      DecodingOptions options) = 0;
    /// Ends the transcription under way early, which then fails; a later one runs in full.
    virtual void cancelTranscription() = 0;
};
