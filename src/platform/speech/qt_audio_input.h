#pragma once

#include "platform/speech/audio_input.h"

#include <QAudioFormat>

#include <memory>

class AudioResampler;
class QAudioSource;
class QIODevice;

/// Records the desktop's default input through QAudioSource: 16 kHz mono float when the device takes
/// it, else the device's own format mixed down and resampled; captured in 100 ms buffers.
class QUILLOX_SPEECH_EXPORT QtAudioInput final : public AudioInput {
    Q_OBJECT

public:
    static constexpr char kNoDevice[] = "No audio input device";

    explicit QtAudioInput(QObject* parent = nullptr);
    ~QtAudioInput() override;

    std::optional<QString> start() override;
    void stop() override;

    /// The format the device records in; valid while recording.
    QAudioFormat format() const { return m_format; }

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<AudioResampler> m_resampler;
    QIODevice* m_device = nullptr;
    QAudioFormat m_format;
    std::vector<float> m_pending;
};
