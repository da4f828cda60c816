/*
 * Feeds device audio into the recording in buffers of exactly kBufferSamples. start() creates the
 * capture once and keeps it for later starts; the capture hands its samples to take(), which
 * resamples them if needed and collects them in m_pending until whole buffers can be appended.
 */
#include "platform/speech/qt_audio_input.h"

#include "platform/multimedia/multimedia_module.h"
#include "platform/speech/audio_resampler.h"

QtAudioInput::QtAudioInput(QObject* parent) : AudioInput(parent) {}

QtAudioInput::~QtAudioInput() {
    stop();
}

std::optional<QString> QtAudioInput::start() {
    stop();
    clear();
    if (!m_capture) {
        QString failure;
        m_capture = MultimediaModule::createAudioCapture(failure);
        if (!m_capture) {
            return failure;
        }
    }
    if (std::optional<QString> reason =
            m_capture->start(kSampleRate, [this](std::span<const float> mono) { take(mono); })) {
        return reason;
    }
    // Read after the start, since the device may run at a rate other than the one asked for;
    // without a resampler take() passes samples through unchanged.
    const int rate = m_capture->sampleRate();
    m_resampler = rate == kSampleRate ? nullptr : std::make_unique<AudioResampler>(rate, kSampleRate);
    return std::nullopt;
}

void QtAudioInput::stop() {
    if (m_capture) {
        m_capture->stop();
    }
    // A remainder shorter than one buffer is discarded here, so it cannot leak into the next
    // recording.
    m_resampler.reset();
    m_pending.clear();
}

void QtAudioInput::take(std::span<const float> mono) {
    if (m_resampler) {
        const std::vector<float> converted = m_resampler->process(mono);
        m_pending.insert(m_pending.end(), converted.begin(), converted.end());
    } else {
        m_pending.insert(m_pending.end(), mono.begin(), mono.end());
    }
    // With 4000 samples pending, two buffers of 1600 go out and 800 wait for the next call.
    // Erasing once after the loop avoids shifting the rest for each buffer.
    std::size_t offset = 0;
    while (m_pending.size() - offset >= std::size_t(kBufferSamples)) {
        append(std::span<const float>(m_pending).subspan(offset, kBufferSamples));
        offset += kBufferSamples;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(offset));
}
