/*
 * Runs the whisper engine on a tiny model with random weights, written anew to a temporary folder
 * for each fixture test. Work goes through tasks that a test awaits: load the model, then
 * transcribe. Since such weights produce no meaningful words, the tests check the form of the
 * segments, cancelling, sharing of the model and load errors instead of the wording. A separate
 * test checks the thread count against the cores the process may use.
 */
#include "platform/speech/whisper_engine.h"

#include "support/await_task.h"
#include "support/spoken_sentence.h"
#include "support/whisper_test_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <vector>

namespace {

class WhisperEngineTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a complete
    // model file in m_modelFolder.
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
    const std::vector<float> speech = spokenSentence();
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
        // whisper.cpp writes its special tokens as "[_...]" or "<|...|>", so either opening in a
        // text means that one got through.
        EXPECT_FALSE(segment.text.contains(QLatin1String("[_"))) << segment.text.toStdString();
        EXPECT_FALSE(segment.text.contains(QLatin1String("<|"))) << segment.text.toStdString();
        EXPECT_LE(segment.startSeconds, segment.endSeconds);
        EXPECT_GT(segment.confidence, 0.0);
        EXPECT_LE(segment.confidence, 1.0);
    }
    EXPECT_FALSE(segments.front().text.trimmed().isEmpty());
}

TEST_F(WhisperEngineTest, ACancelledPassFailsAndTheNextRunsInFull) {
    WhisperEngine engine;
    awaitTask(engine.loadModels(m_modelFolder));
    // Random weights never end a segment: uncapped, with fallbacks, this pass would run long.
    auto pass =
        engine.transcribe(std::vector<float>(10 * SpeechEngine::kSampleRate, 0.1f), DecodingOptions{});
    // Armed before the wait, because the timer fires from the event loop that runs while the pass
    // is awaited.
    QTimer::singleShot(50, [&engine] { engine.cancelTranscription(); });
    try {
        awaitTask(std::move(pass));
        FAIL() << "the cancelled pass succeeded";
    } catch (const SpeechEngineError& error) {
        EXPECT_STREQ(error.what(), "the transcription was cancelled");
    }
    // The same engine runs again, so a cancel request still set would end this pass too. One
    // second of audio, four tokens and no fallback keep it short.
    DecodingOptions quick;
    quick.maxTokensPerSegment = 4;
    quick.temperatureFallbackCount = 0;
    EXPECT_NO_THROW(awaitTask(engine.transcribe(std::vector<float>(SpeechEngine::kSampleRate, 0.1f), quick)));
}

TEST_F(WhisperEngineTest, EnginesOfOneProcessShareTheLoadedModel) {
    WhisperEngine first;
    WhisperEngine second;
    awaitTask(first.loadModels(m_modelFolder));
    awaitTask(second.loadModels(m_modelFolder));
    // Two null pointers would also compare equal, so a loaded model is required first.
    ASSERT_NE(first.model(), nullptr);
    EXPECT_EQ(first.model(), second.model());
}

TEST_F(WhisperEngineTest, TruncatedModelFailsToLoad) {
    const QString file = m_modelFolder + QStringLiteral("/ggml-base.bin");
    QFile model(file);
    // The file keeps its name and its first half, so finding it is not enough: the load has to
    // fail while reading.
    ASSERT_TRUE(model.resize(model.size() / 2));

    WhisperEngine engine;
    EXPECT_THROW(awaitTask(engine.loadModels(m_modelFolder)), SpeechEngineError);
    // After a failed load the engine has no model to warm up, and that must be an error too.
    EXPECT_THROW(awaitTask(engine.prewarmModels()), SpeechEngineError);
}

TEST_F(WhisperEngineTest, FolderWithoutModelFailsToLoad) {
    WhisperEngine engine;
    // This folder is never created, so the path itself is missing.
    EXPECT_THROW(awaitTask(engine.loadModels(m_folder.filePath(QStringLiteral("empty")))), SpeechEngineError);
}

// A process pinned to fewer cores than the machine has (taskset, as CI runs) spins one thread a core.
TEST(WhisperEngineThreads, OneACoreThisProcessMayRunOnAndAtMostFour) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            cores.push_back(cpu);
        }
    }
    // With 8 permitted cores the result is 4, with 3 it is 3.
    EXPECT_EQ(WhisperEngine::threads(), std::min(int(cores.size()), 4));
    if (cores.size() < 2) {
        GTEST_SKIP() << "this process may run on one core only";
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    // Both cores come from the permitted set, since a process may be barred from core 0 or 1.
    CPU_SET(cores[0], &two);
    CPU_SET(cores[1], &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    // The count is kept and the old affinity restored before the comparison, so a wrong count does
    // not leave later tests pinned to two cores.
    const int pinned = WhisperEngine::threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(pinned, 2);
}

}  // namespace
