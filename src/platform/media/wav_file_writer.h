#pragma once

#include <QFile>
#include <QString>

#include <optional>
#include <span>

/// Writes 16-bit PCM samples into a new WAV file readable by its owner only. The header's sizes are
/// brought up to date after every second of audio and at the end, so a recording cut off by a crash is
/// still a valid WAV file holding all but its last second at most.
class WavFileWriter {
public:
    WavFileWriter(int sampleRate, int channels);
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    /// Creates `path` (it must not exist yet) with an empty recording; the reason when it cannot.
    std::optional<QString> open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    /// Appends interleaved samples in -1..1 (clipped outside); the reason when the disk refused them.
    std::optional<QString> append(std::span<const float> samples);
    /// Brings the header up to date and closes the file; the reason when that failed.
    std::optional<QString> finish();

    /// The bytes of audio written so far.
    qint64 dataBytes() const { return m_dataBytes; }

private:
    std::optional<QString> patchHeader();

    int m_sampleRate;
    int m_channels;
    QFile m_file;
    qint64 m_dataBytes = 0;
    qint64 m_patchedBytes = 0;
};
