/*
 * Declares a recorder that owns its audio source, borrows the device it reads from, and remembers
 * the chosen format for mixing and sampleRate().
 */
#pragma once

#include "platform/multimedia/audio_capture.h"

#include <QAudioFormat>

#include <memory>

class QAudioSource;
class QIODevice;

/// Records the desktop's default input through QAudioSource in 100 ms buffers.
class QtAudioCapture final : public AudioCapture {
public:
    ~QtAudioCapture() override;

    std::optional<QString> start(int preferredRate, SamplesHandler onSamples) override;
    int sampleRate() const override { return m_format.sampleRate(); }
    void stop() override;

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    // Not reset by stop(), so sampleRate() still answers afterwards.
    QAudioFormat m_format;
    SamplesHandler m_onSamples;
};
