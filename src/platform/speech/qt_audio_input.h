#pragma once

#include "platform/speech/audio_input.h"

#include <memory>

class AudioCapture;
class AudioResampler;

/// Records the desktop's default input through Qt Multimedia, loaded on the first start: 16 kHz mono
/// float when the device takes it, else the device's own format mixed down and resampled; captured in
/// 100 ms buffers.
class QUILLOX_SPEECH_EXPORT QtAudioInput final : public AudioInput {
    Q_OBJECT

public:
    explicit QtAudioInput(QObject* parent = nullptr);
    ~QtAudioInput() override;

    std::optional<QString> start() override;
    void stop() override;

private:
    void take(std::span<const float> mono);

    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<AudioResampler> m_resampler;
    std::vector<float> m_pending;
};
