/*
 * Records through QAudioSource: the source hands out a QIODevice whose readyRead signal drives
 * readAvailable(), which averages each frame's channels into one float and passes the block to the
 * handler. start() settles the format first, because the buffer size, sampleRate() and the mixing
 * depend on it. stop() also serves as the first step of start(), its cleanup after a failure and
 * the destructor's work, so it must cope with nothing running.
 */
#include "platform/multimedia/qt_audio_capture.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <vector>

namespace {

QAudioFormat monoFloat(int sampleRate) {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

}  // namespace

QtAudioCapture::~QtAudioCapture() {
    stop();
}

std::optional<QString> QtAudioCapture::start(int preferredRate, SamplesHandler onSamples) {
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        return QStringLiteral("No audio input device");
    }
    const QAudioFormat preferred = monoFloat(preferredRate);
    m_format = device.isFormatSupported(preferred) ? preferred : device.preferredFormat();
    if (!m_format.isValid()) {
        return QStringLiteral("The audio input device offers no usable format");
    }
    m_source = std::make_unique<QAudioSource>(device, m_format);
    // bytesForDuration() takes microseconds: 100 ms of mono float at 16000 Hz is 1600 frames of 4
    // bytes, so 6400 bytes.
    m_source->setBufferSize(m_format.bytesForDuration(100'000));
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        const QString reason =
            QStringLiteral("The audio input device %1 cannot record").arg(device.description());
        stop();
        return reason;
    }
    // Kept only once the device runs, so a failed start leaves no handler behind.
    m_onSamples = std::move(onSamples);
    // Queued, so no samples reach the caller before start() returns.
    QObject::connect(
        m_device, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); }, Qt::QueuedConnection);
    return std::nullopt;
}

void QtAudioCapture::stop() {
    if (m_source) {
        m_source->stop();
    }
    // The source owns this device, so the pointer must not outlast it.
    m_device = nullptr;
    m_source.reset();
    m_onSamples = nullptr;
}

void QtAudioCapture::readAvailable() {
    if (!m_device) {
        return;
    }
    const QByteArray bytes = m_device->readAll();
    const int frameBytes = m_format.bytesPerFrame();
    const int channels = m_format.channelCount();
    const auto frames = std::size_t(bytes.size() / frameBytes);
    std::vector<float> mono(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel) {
            sum += m_format.normalizedSampleValue(bytes.constData() + frame * std::size_t(frameBytes) +
                                                  std::size_t(channel * m_format.bytesPerSample()));
        }
        // The mean keeps the mix within the range of its channels: a stereo frame of 0.5 and 0.1
        // becomes 0.3.
        mono[frame] = sum / float(channels);
    }
    m_onSamples(mono);
}
