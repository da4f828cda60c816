/*
 * Walks the chunks of a RIFF file up to its audio, then hands the samples out as mono floats in
 * pieces. open() leaves the file at the first sample and read() goes on from where the file
 * stands, so open() must succeed first; it also guarantees the channel count of at least 1 that
 * read() divides by.
 */
#include "platform/media/wav_file_reader.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kBytesPerPcmSample = 2;
constexpr quint16 kPcmFormat = 1;
constexpr quint16 kExtensibleFormat = 0xFFFE;

}  // namespace

std::optional<QString> WavFileReader::open(const QString& path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        return m_file.errorString();
    }
    const QByteArray riff = m_file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        return QStringLiteral("not a WAV file");
    }
    bool haveFormat = false;
    for (;;) {
        const QByteArray header = m_file.read(8);
        if (header.size() < 8) {
            return QStringLiteral("the WAV file has no audio data");
        }
        const QByteArray id = header.left(4);
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (id == "fmt ") {
            // Chunks are padded to an even length, so a size of 17 takes 18 bytes; without the
            // extra byte the next header would be read one byte early.
            const QByteArray format = m_file.read(size + (size & 1));
            if (format.size() < 16) {
                return QStringLiteral("the WAV file's format is cut off");
            }
            const auto tag = qFromLittleEndian<quint16>(format.constData());
            m_channels = qFromLittleEndian<quint16>(format.constData() + 2);
            m_sampleRate = int(qFromLittleEndian<quint32>(format.constData() + 4));
            const auto bits = qFromLittleEndian<quint16>(format.constData() + 14);
            if ((tag != kPcmFormat && tag != kExtensibleFormat) || bits != 16 || m_channels < 1 ||
                m_sampleRate < 1) {
                return QStringLiteral("the WAV file is not 16-bit PCM");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                return QStringLiteral("the WAV file's audio comes before its format");
            }
            // A recording cut off before its header was brought up to date holds more than it says.
            const qint64 available = m_file.size() - m_file.pos();
            // A size of 0 takes everything up to the end of the file; otherwise 1000 claimed bytes
            // with 600 left count as 600.
            const qint64 bytes = size == 0 ? available : std::min(size, available);
            // Whole frames only: 10 bytes of stereo give 10 / 4 = 2 frames.
            m_frames = bytes / (qint64(m_channels) * kBytesPerPcmSample);
            m_framesRead = 0;
            return std::nullopt;
        } else if (!m_file.seek(m_file.pos() + size + (size & 1))) {
            return QStringLiteral("the WAV file is cut off");
        }
    }
}

std::vector<float> WavFileReader::read(qint64 maxFrames) {
    // Limits the read to the audio, so chunks after it are not taken for samples. `maxFrames` must
    // not be negative, as clamp needs its lower bound first.
    const qint64 frames = std::clamp<qint64>(m_frames - m_framesRead, 0, maxFrames);
    const QByteArray bytes = m_file.read(frames * m_channels * kBytesPerPcmSample);
    // Counts what the file really gave, so a short read yields fewer samples rather than zeros.
    const qint64 got = bytes.size() / (qint64(m_channels) * kBytesPerPcmSample);
    m_framesRead += got;
    std::vector<float> mono(std::size_t(got), 0.0f);
    const char* at = bytes.constData();
    for (auto& sample : mono) {
        float sum = 0;
        for (int channel = 0; channel < m_channels; ++channel, at += kBytesPerPcmSample) {
            // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1.
            sum += float(qFromLittleEndian<qint16>(at)) / 32768.0f;
        }
        // The mean keeps the mix in range: 0.5 and -0.25 give 0.125.
        sample = sum / float(m_channels);
    }
    return mono;
}
