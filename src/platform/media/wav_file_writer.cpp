/*
 * Writes a 44-byte header for an empty recording, appends samples behind it and rewrites the
 * header's two size fields as audio builds up. open() comes first, then append() as often as
 * needed, then finish(), which the destructor calls for a file still open, dropping its failure.
 * m_dataBytes counts the audio written and m_patchedBytes how much of it the header already
 * covers.
 */
#include "platform/media/wav_file_writer.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kHeaderBytes = 44;
constexpr int kBytesPerSample = 2;

void putUint32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}

void putUint16(QByteArray& bytes, qsizetype at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
}

// The RIFF and data sizes of a file with `dataBytes` of audio; a WAV file holds at most 4 GiB.
quint32 clampedSize(qint64 bytes) {
    // A larger count stays at 4294967295 instead of wrapping round to a small one.
    return quint32(std::min<qint64>(bytes, std::numeric_limits<quint32>::max()));
}

}  // namespace

WavFileWriter::WavFileWriter(int sampleRate, int channels) : m_sampleRate(sampleRate), m_channels(channels) {}

WavFileWriter::~WavFileWriter() {
    if (m_file.isOpen()) {
        finish();
    }
}

std::optional<QString> WavFileWriter::open(const QString& path) {
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return m_file.errorString();
    }
    m_file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    m_dataBytes = 0;
    m_patchedBytes = 0;
    // The zero fill also sets the data size at offset 40, right for an empty recording.
    QByteArray header(kHeaderBytes, '\0');
    header.replace(0, 4, "RIFF");
    header.replace(8, 8, "WAVEfmt ");
    putUint32(header, 16, 16);
    putUint16(header, 20, 1);
    putUint16(header, 22, quint16(m_channels));
    putUint32(header, 24, quint32(m_sampleRate));
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 2 = 192000.
    putUint32(header, 28, quint32(m_sampleRate * m_channels * kBytesPerSample));
    putUint16(header, 32, quint16(m_channels * kBytesPerSample));
    putUint16(header, 34, 16);
    header.replace(36, 4, "data");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 before any audio.
    putUint32(header, 4, 36);
    if (m_file.write(header) != kHeaderBytes || !m_file.flush()) {
        return m_file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> WavFileWriter::append(std::span<const float> samples) {
    QByteArray pcm(qsizetype(samples.size()) * kBytesPerSample, Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float clipped = std::clamp(samples[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        qToLittleEndian(qint16(std::lround(clipped * 32767.0f)), pcm.data() + 2 * qsizetype(i));
    }
    if (m_file.write(pcm) != pcm.size()) {
        return m_file.errorString();
    }
    m_dataBytes += pcm.size();
    // One second of audio since the last update, such as 32000 bytes at 16000 Hz mono.
    if (m_dataBytes - m_patchedBytes >= qint64(m_sampleRate) * m_channels * kBytesPerSample) {
        return patchHeader();
    }
    return std::nullopt;
}

std::optional<QString> WavFileWriter::finish() {
    std::optional<QString> failure = patchHeader();
    m_file.close();
    return failure;
}

std::optional<QString> WavFileWriter::patchHeader() {
    QByteArray sizes(4, Qt::Uninitialized);
    qToLittleEndian(clampedSize(36 + m_dataBytes), sizes.data());
    // The position is restored after patching, or the next append would overwrite the start of the
    // audio.
    const qint64 end = m_file.pos();
    // Flushing first hands the audio to the system before the sizes that count it.
    bool written = m_file.flush() && m_file.seek(4) && m_file.write(sizes) == 4;
    qToLittleEndian(clampedSize(m_dataBytes), sizes.data());
    written = written && m_file.seek(40) && m_file.write(sizes) == 4 && m_file.seek(end) && m_file.flush();
    if (!written) {
        return m_file.errorString();
    }
    // Reached on success only, so after a failure the next append tries the header again.
    m_patchedBytes = m_dataBytes;
    return std::nullopt;
}
