/*
 * Turns one audio file into another and reports the outcome as a CompressionResult. The suffixes
 * of the two paths choose the route: an AAC encoding for the pairs named in compressAudioFile, a
 * plain copy for the rest. The chosen route is stored as a callable and run on a worker thread,
 * while the coroutine waits for it and then measures the output. Failures in the worker come back
 * as text, where an empty string means success, and failures outside it are caught at the end, so
 * the caller gets a result in both cases.
 */
#include "core/services/transcription/audio_compression_service.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/private_files.h"

#include "platform/multimedia/multimedia_module.h"
#include "platform/time/clock.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

const QString kCompressionPrefix = QStringLiteral("AudioCompressionService: ");

// Rounds to the nearest whole number, for the log only: 1536 bytes give 2, 500 bytes give 0.
qint64 kilobytes(qint64 bytes) {
    return std::llround(double(bytes) / 1024.0);
}

AacEncoding aacTarget(AacEncoding::Container container, const AudioCompressionConfig& config) {
    return AacEncoding{container, config.targetBitRate, config.targetSampleRate, config.targetChannels};
}

// Encodes into the new owner-only file `outputPath`, which goes again when the encoding fails.
void encodeAac(const QString& inputPath, const QString& outputPath, const AacEncoding& target) {
    // Stays ahead of the encoder and its clean-up: when this throws, the remove below is not
    // reached, so a file that was already at the path is left alone.
    PrivateFiles::createEmpty(outputPath);
    if (const std::optional<QString> failure = MultimediaModule::encodeAac(inputPath, outputPath, target)) {
        QFile::remove(outputPath);
        throw std::runtime_error(failure->toStdString());
    }
}

}  // namespace

AudioCompressionService::AudioCompressionService(Clock& clock, AudioCompressionConfig config)
    : m_clock(clock), m_config(config) {}

QCoro::Task<CompressionResult> AudioCompressionService::compressAudioFile(QString inputPath,
                                                                          QString outputPath) {
    // The monotonic clock keeps the measured time right when the system time is changed during the
    // work.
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

        // Only the part after the last dot counts, in lower case, so "talk.1.WAV" is taken as
        // "wav".
        const QString from = input.suffix().toLower();
        const QString to = QFileInfo(outputPath).suffix().toLower();
        QString route = QStringLiteral("Generic");
        // The route for pairs the branches below do not name, such as WAV to WAV. It calls a
        // virtual method on this object from the worker thread, so the service has to outlive the
        // task.
        std::function<void()> write = [this, inputPath, outputPath] {
            optimizeSameFormat(inputPath, outputPath);
        };
        if (from == QLatin1String("wav") && to == QLatin1String("m4a")) {
            route = QStringLiteral("WAV to M4A");
            // The target is built here and captured by value, so the worker does not read the
            // configuration.
            write = [inputPath, outputPath, target = aacTarget(AacEncoding::Container::Mp4, m_config)] {
                encodeAac(inputPath, outputPath, target);
            };
        } else if ((from == QLatin1String("wav") || from == QLatin1String("m4a")) &&
                   to == QLatin1String("aac")) {
            route =
                from == QLatin1String("wav") ? QStringLiteral("WAV to AAC") : QStringLiteral("M4A to AAC");
            // A bare .aac file needs the ADTS framing, while .m4a is an MP4 container; the bit
            // rate, sample rate and channels are the same for both.
            write = [inputPath, outputPath, target = aacTarget(AacEncoding::Container::Adts, m_config)] {
                encodeAac(inputPath, outputPath, target);
            };
        }
        // Encoding or copying an hour's recording takes a while: it runs off the UI thread.
        QFuture<QString> writing = QtConcurrent::run([write] {
            // The exception is turned into text inside the worker, so the await below yields a
            // plain value and the elapsed time and the result are still worked out after a
            // failure.
            try {
                write();
                return QString();
            } catch (...) {
                return exceptionText(std::current_exception());
            }
        });
        const QString failure = co_await writing;
        const bool written = failure.isEmpty();
        if (!written) {
            logError(kCompressionPrefix + route + QStringLiteral(" compression failed: ") + failure);
        }

        const qint64 elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.monotonic() - startedAt).count();
        const QFileInfo output(outputPath);
        // Both are needed: a route that reported no failure but left no file still counts as
        // failed.
        if (written && output.exists()) {
            const qint64 outputSize = output.size();
            // A file going from 1000 to 250 bytes gives 75.0, an unchanged copy 0.0, a grown file
            // a negative number. An empty input would divide by zero, hence the guard.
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
        // The input size is known here and is reported; the detailed reason is in the log only.
        co_return CompressionResult{outputPath, inputSize, 0, false,
                                    QStringLiteral("Compression failed or output file not created")};
    } catch (...) {
        // Reached when the input is missing or the output folder cannot be made, for example. Both
        // sizes are then 0.
        const QString text = exceptionText(std::current_exception());
        logError(kCompressionPrefix + QStringLiteral("Compression failed: ") + text);
        co_return CompressionResult{outputPath, 0, 0, false, text};
    }
}

void AudioCompressionService::optimizeSameFormat(const QString& inputPath, const QString& outputPath) {
    PrivateFiles::copy(inputPath, outputPath);
}
