#pragma once

#include "core/services/transcription/audio_compression_config.h"
#include "core/services/transcription/compression_result.h"

#include <QCoroTask>
#include <QString>

class Clock;

/// Writes a size-reduced version of a recording to an output path and reports the sizes: WAV to M4A, WAV
/// to AAC and M4A to AAC are encoded as AAC at the configuration's targets, a file in its own format is
/// written as an unchanged copy. The input is never changed or deleted, an existing output never replaced.
class AudioCompressionService {
public:
    explicit AudioCompressionService(Clock& clock, AudioCompressionConfig config = {});
    virtual ~AudioCompressionService() = default;

    const AudioCompressionConfig& config() const { return m_config; }

    /// Never throws: every failure is in the result.
    QCoro::Task<CompressionResult> compressAudioFile(QString inputPath, QString outputPath);

protected:
    /// Writes the new file `outputPath` from `inputPath` in the same format; throws when it cannot. Runs
    /// off the UI thread.
    virtual void optimizeSameFormat(const QString& inputPath, const QString& outputPath);

private:
    Clock& m_clock;
    AudioCompressionConfig m_config;
};
