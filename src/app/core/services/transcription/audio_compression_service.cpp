#include "core/services/transcription/audio_compression_service.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/private_files.h"

#include "platform/time/clock.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <chrono>
#include <cmath>

namespace {

const QString kCompressionPrefix = QStringLiteral("AudioCompressionService: ");

qint64 kilobytes(qint64 bytes) {
    return std::llround(double(bytes) / 1024.0);
}

// An encoder for these would go here; until there is one the routes report that they cannot run.
bool noEncoder(const char* route) {
    logError(kCompressionPrefix + QLatin1String(route) +
             QStringLiteral(" compression failed: no encoder in this build"));
    return false;
}

}  // namespace

AudioCompressionService::AudioCompressionService(Clock& clock, AudioCompressionConfig config)
    : m_clock(clock), m_config(config) {}

QCoro::Task<CompressionResult> AudioCompressionService::compressAudioFile(QString inputPath,
                                                                          QString outputPath) {
    const std::chrono::microseconds startedAt = m_clock.monotonic();
    try {
        const QFileInfo input(inputPath);
        if (!input.exists()) {
            throw GeneralException(QStringLiteral("Input file does not exist: ") + inputPath);
        }
        const qint64 inputSize = input.size();
        logInfo(kCompressionPrefix + QStringLiteral("Starting compression of %1 (%2KB)")
                                         .arg(input.fileName())
                                         .arg(kilobytes(inputSize)));
        PrivateFiles::makeFolder(QFileInfo(outputPath).absolutePath());

        const QString from = input.suffix().toLower();
        const QString to = QFileInfo(outputPath).suffix().toLower();
        bool written = false;
        if (from == QLatin1String("wav") && to == QLatin1String("m4a")) {
            written = noEncoder("WAV to M4A");
        } else if (from == QLatin1String("wav") && to == QLatin1String("aac")) {
            written = noEncoder("WAV to AAC");
        } else if (from == QLatin1String("m4a") && to == QLatin1String("aac")) {
            written = noEncoder("M4A to AAC");
        } else {
            // The copy of an hour's recording takes a while: it runs off the UI thread, which logs its
            // outcome.
            QFuture<QString> copying = QtConcurrent::run([this, inputPath, outputPath] {
                try {
                    optimizeSameFormat(inputPath, outputPath);
                    return QString();
                } catch (...) {
                    return exceptionText(std::current_exception());
                }
            });
            const QString failure = co_await copying;
            written = failure.isEmpty();
            if (!written) {
                logError(kCompressionPrefix + QStringLiteral("Generic compression failed: ") + failure);
            }
        }

        const qint64 elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.monotonic() - startedAt).count();
        const QFileInfo output(outputPath);
        if (written && output.exists()) {
            const qint64 outputSize = output.size();
            const double reduction =
                inputSize > 0 ? (1.0 - double(outputSize) / double(inputSize)) * 100.0 : 0.0;
            logInfo(kCompressionPrefix +
                    QStringLiteral("Compression completed in %1ms. Size: %2KB → %3KB (%4% reduction)")
                        .arg(elapsedMs)
                        .arg(kilobytes(inputSize))
                        .arg(kilobytes(outputSize))
                        .arg(reduction, 0, 'f', 1));
            co_return CompressionResult{outputPath, inputSize, outputSize, true, std::nullopt};
        }
        co_return CompressionResult{outputPath, inputSize, 0, false,
                                    QStringLiteral("Compression failed or output file not created")};
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(kCompressionPrefix + QStringLiteral("Compression failed: ") + text);
        co_return CompressionResult{outputPath, 0, 0, false, text};
    }
}

void AudioCompressionService::optimizeSameFormat(const QString& inputPath, const QString& outputPath) {
    PrivateFiles::copy(inputPath, outputPath);
}
