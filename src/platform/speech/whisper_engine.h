#pragma once

#include "platform/speech/speech_engine.h"

#include <atomic>
#include <memory>

struct WhisperModel;

/// The speech engine on whisper.cpp, CPU only: the model is the folder's ggml-*.bin file, shared with
/// every other engine of the process that loads it (WhisperModelCache); passes run on threads().
class QUILLOX_SPEECH_EXPORT WhisperEngine final : public SpeechEngine {
public:
    /// 4, or one a core where the process may run on fewer: ggml's threads wait for each other by
    /// spinning, so one more than the cores stalls every step of a pass.
    static int threads();

    WhisperEngine();
    ~WhisperEngine() override;

    QString name() const override;
    QCoro::Task<> loadModels(QString folder) override;
    QCoro::Task<> prewarmModels() override;
    QCoro::Task<std::vector<TranscriptionSegment>> transcribe(std::vector<float> samples,
                                                              DecodingOptions options) override;
    void cancelTranscription() override;

    /// The loaded weights, shared with the other engines of the process; null before a load.
    const WhisperModel* model() const { return m_model.get(); }

private:
    std::shared_ptr<WhisperModel> requireModel() const;

    std::shared_ptr<WhisperModel> m_model;
    // The flag of the latest transcription, read by its pass on the worker.
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
