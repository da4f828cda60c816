#pragma once

#include "support/wav_audio_input.h"

#include <QProcess>
#include <QTemporaryDir>

#include <vector>

/// Three seconds of a spoken sentence at 16 kHz mono: espeak-ng's voice, converted by sox. Empty when
/// either tool fails.
inline std::vector<float> spokenSentence() {
    QTemporaryDir folder;
    const QString voice = folder.filePath(QStringLiteral("voice.wav"));
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!run(QStringLiteral("espeak-ng"),
             {QStringLiteral("-w"), voice, QStringLiteral("-s"), QStringLiteral("130"),
              QStringLiteral("Please write down what I say during this short test.")}) ||
        !run(QStringLiteral("sox"),
             {voice, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
              QStringLiteral("-b"), QStringLiteral("16"), speech, QStringLiteral("trim"), QStringLiteral("0"),
              QStringLiteral("3")})) {
        return {};
    }
    return WavAudioInput::readWav(speech);
}
