#include "platform/speech/qt_audio_input.h"

#include "platform/speech/audio_resampler.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

QAudioFormat dictationFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioInput::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

}  // namespace

QtAudioInput::QtAudioInput(QObject* parent) : AudioInput(parent) {}

QtAudioInput::~QtAudioInput() {
    stop();
}

std::optional<QString> QtAudioInput::start() {
    stop();
    clear();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        return QString::fromLatin1(kNoDevice);
    }
    m_format = device.isFormatSupported(dictationFormat()) ? dictationFormat() : device.preferredFormat();
    if (!m_format.isValid()) {
        return QStringLiteral("The audio input device offers no usable format");
    }
    m_resampler = m_format.sampleRate() == kSampleRate
                      ? nullptr
                      : std::make_unique<AudioResampler>(m_format.sampleRate(), kSampleRate);
    m_source = std::make_unique<QAudioSource>(device, m_format);
    m_source->setBufferSize(m_format.bytesForDuration(100'000));
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        const QString reason =
            QStringLiteral("The audio input device %1 cannot record").arg(device.description());
        stop();
        return reason;
    }
    connect(m_device, &QIODevice::readyRead, this, &QtAudioInput::readAvailable);
    return std::nullopt;
}

void QtAudioInput::stop() {
    if (m_source) {
        m_source->stop();
    }
    m_device = nullptr;
    m_source.reset();
    m_resampler.reset();
    m_pending.clear();
}

void QtAudioInput::readAvailable() {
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
        mono[frame] = sum / float(channels);
    }
    const std::vector<float> converted = m_resampler ? m_resampler->process(mono) : std::move(mono);
    m_pending.insert(m_pending.end(), converted.begin(), converted.end());
    std::size_t offset = 0;
    while (m_pending.size() - offset >= std::size_t(kBufferSamples)) {
        append(std::span<const float>(m_pending).subspan(offset, kBufferSamples));
        offset += kBufferSamples;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(offset));
}
