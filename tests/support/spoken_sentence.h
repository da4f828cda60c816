#pragma once

#include "support/wav_audio_input.h"

#include <QProcess>
#include <QTemporaryDir>

#include <vector>

/// Writes three seconds of a spoken sentence to `path` as a 16-bit WAV file of `rate` and `channels`:
/// espeak-ng's voice, converted by sox. False when either tool fails. The same every time: sox dithers
/// what it converts with random noise unless told to be repeatable, which would give every run other
/// samples and so other encoded sizes.
inline bool writeSpokenSentence(const QString& path, int rate, int channels) {
    QTemporaryDir folder;
    const QString voice = folder.filePath(QStringLiteral("voice.wav"));
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    return run(QStringLiteral("espeak-ng"),
               {QStringLiteral("-w"), voice, QStringLiteral("-s"), QStringLiteral("130"),
                QStringLiteral("Please write down what I say during this short test.")}) &&
           run(QStringLiteral("sox"),
               {QStringLiteral("-R"), voice, QStringLiteral("-r"), QString::number(rate),
                QStringLiteral("-c"), QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"),
                path, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("3")});
}

/// The spoken sentence at 16 kHz mono; empty when either tool fails.
inline std::vector<float> spokenSentence() {
    QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    if (!writeSpokenSentence(speech, 16000, 1)) {
        return {};
    }
    return WavAudioInput::readWav(speech);
}
