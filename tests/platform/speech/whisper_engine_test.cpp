#include "platform/speech/whisper_engine.h"

#include "support/await_task.h"
#include "support/wav_audio_input.h"
#include "support/whisper_test_model.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Three seconds of speech from espeak-ng, at the dictation's rate through sox.
std::vector<float> spokenSentence(const QTemporaryDir& folder) {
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

class WhisperEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_modelFolder = m_folder.filePath(QStringLiteral("openai_whisper-base"));
        ASSERT_TRUE(QDir().mkpath(m_modelFolder));
        ASSERT_TRUE(WhisperTestModel::write(m_modelFolder + QStringLiteral("/ggml-base.bin"),
                                            WhisperTestModel::tiny()));
    }

    QTemporaryDir m_folder;
    QString m_modelFolder;
};

TEST_F(WhisperEngineTest, TranscribesSpeechIntoTextWithoutSpecialTokens) {
    const std::vector<float> speech = spokenSentence(m_folder);
    ASSERT_GE(speech.size(), std::size_t(2.5 * SpeechEngine::kSampleRate))
        << "espeak-ng and sox made no speech";

    WhisperEngine engine;
    awaitTask(engine.loadModels(m_modelFolder));
    awaitTask(engine.prewarmModels());
    DecodingOptions options;
    // Random weights rarely end a segment; a cap keeps the pass short.
    options.maxTokensPerSegment = 16;
    const std::vector<TranscriptionSegment> segments = awaitTask(engine.transcribe(speech, options));

    ASSERT_FALSE(segments.empty());
    for (const TranscriptionSegment& segment : segments) {
        EXPECT_FALSE(segment.text.contains(QLatin1String("[_"))) << segment.text.toStdString();
        EXPECT_FALSE(segment.text.contains(QLatin1String("<|"))) << segment.text.toStdString();
        EXPECT_LE(segment.startSeconds, segment.endSeconds);
    }
    EXPECT_FALSE(segments.front().text.trimmed().isEmpty());
}

TEST_F(WhisperEngineTest, EnginesOfOneProcessShareTheLoadedModel) {
    WhisperEngine first;
    WhisperEngine second;
    awaitTask(first.loadModels(m_modelFolder));
    awaitTask(second.loadModels(m_modelFolder));
    ASSERT_NE(first.model(), nullptr);
    EXPECT_EQ(first.model(), second.model());
}

TEST_F(WhisperEngineTest, TruncatedModelFailsToLoad) {
    const QString file = m_modelFolder + QStringLiteral("/ggml-base.bin");
    QFile model(file);
    ASSERT_TRUE(model.resize(model.size() / 2));

    WhisperEngine engine;
    EXPECT_THROW(awaitTask(engine.loadModels(m_modelFolder)), SpeechEngineError);
    EXPECT_THROW(awaitTask(engine.prewarmModels()), SpeechEngineError);
}

TEST_F(WhisperEngineTest, FolderWithoutModelFailsToLoad) {
    WhisperEngine engine;
    EXPECT_THROW(awaitTask(engine.loadModels(m_folder.filePath(QStringLiteral("empty")))), SpeechEngineError);
}

}  // namespace
