#pragma once

#include <QFile>
#include <QString>

#include <optional>
#include <vector>

/// Reads a 16-bit PCM WAV file piece by piece as mono samples in -1..1, the channels mixed down, so a
/// long recording never has to fit in memory at once.
class WavFileReader {
public:
    /// Opens `path` and reads its header; the reason when it is no 16-bit PCM WAV file.
    std::optional<QString> open(const QString& path);

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    /// Frames of audio the file holds, as far as it was written.
    qint64 frames() const { return m_frames; }

    /// The next `maxFrames` frames at most, mixed down to mono; empty at the end of the audio.
    std::vector<float> read(qint64 maxFrames);

private:
    QFile m_file;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_frames = 0;
    qint64 m_framesRead = 0;
};
