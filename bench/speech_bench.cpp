// The speech engine at the dictation model's size (base dimensions, random weights, the engine's 4
// threads) and the dictation loop's own costs. Targets: an encoder pass ≤ 400 ms; a 10 s
// re-transcription ≤ 1.2 s; a 100 ms poll ≤ 50 µs; an hour through the bound ≤ 8 MB held.
// The re-transcription decodes what a real model says for 10 s of speech, not what random weights
// say (they never end a segment, so every pass would run to the token limit and fall back five
// times): 40 decoder steps, for 25 words at a speaking pace of 150 a minute, about 1.3 tokens a word
// in Whisper's vocabulary, and the segment's two timestamps and its end; one attempt, as clear speech
// passes the thresholds at temperature 0; language detection as the dictation does it, which adds an
// encoder pass and a decoder step. ggml's threads wait for each other by spinning: on a machine busy
// with other work each pass slows many times over, so measure on a quiet one (taskset -c 2-5).
#include "host/dictation/text_paster.h"
#include "host/dictation/voice_manager.h"

#include "platform/speech/audio_input.h"
#include "platform/speech/whisper_engine.h"

#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/wav_audio_input.h"
#include "support/whisper_test_model.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <whisper.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

const int kThreads = WhisperEngine::threads();

whisper_context* baseModel() {
    static QTemporaryDir folder;
    static whisper_context* context = [] {
        const QString file = folder.filePath(QStringLiteral("ggml-base.bin"));
        WhisperTestModel::write(file, WhisperTestModel::base());
        whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
        whisper_context_params params = whisper_context_default_params();
        params.use_gpu = false;
        return whisper_init_from_file_with_params(file.toLocal8Bit().constData(), params);
    }();
    return context;
}

std::vector<float> speechLike(double seconds) {
    std::vector<float> samples(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * float(std::sin(double(i) * 0.07) * std::sin(double(i) * 0.0011));
    }
    return samples;
}

void BM_EncoderPass(benchmark::State& state) {
    whisper_context* context = baseModel();
    const std::vector<float> audio = speechLike(10);
    whisper_pcm_to_mel(context, audio.data(), int(audio.size()), kThreads);
    for (auto _ : state) {
        benchmark::DoNotOptimize(whisper_encode(context, 0, kThreads));
    }
}
BENCHMARK(BM_EncoderPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

constexpr int kTenSecondTokens = 40;

void BM_TenSecondRetranscription(benchmark::State& state) {
    whisper_context* context = baseModel();
    const std::vector<float> audio = speechLike(10);
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = kThreads;
    params.language = "auto";
    params.no_context = true;
    params.no_timestamps = true;
    params.single_segment = true;
    params.temperature_inc = 0;
    params.print_progress = false;
    // Ends the segment after kTenSecondTokens steps, and not before.
    params.logits_filter_callback = [](whisper_context* ctx, whisper_state*, const whisper_token_data*,
                                       int decoded, float* logits, void*) {
        const whisper_token end = whisper_token_eot(ctx);
        if (decoded + 1 < kTenSecondTokens) {
            logits[end] = -INFINITY;
            return;
        }
        const float kept = logits[end];
        std::fill(logits, logits + whisper_n_vocab(ctx), -INFINITY);
        logits[end] = std::max(kept, 0.0f);
    };
    int decoded = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(whisper_full(context, params, audio.data(), int(audio.size())));
        decoded = whisper_full_n_tokens(context, 0);
    }
    state.counters["tokens"] = decoded;
}
BENCHMARK(BM_TenSecondRetranscription)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What a poll of the loop does on the main thread: the new audio's length and the voice test over the
// last minute of buffer energies.
class FullInput final : public AudioInput {
public:
    FullInput() {
        const std::vector<float> buffer(kBufferSamples, 0.01f);
        for (std::size_t i = 0; i < kEnergyHistory; ++i) {
            append(buffer);
        }
    }
    std::optional<QString> start() override { return std::nullopt; }
    void stop() override {}
};

void BM_Poll(benchmark::State& state) {
    FullInput input;
    for (auto _ : state) {
        const double seconds = double(input.samples().size()) / 16000;
        benchmark::DoNotOptimize(input.hasVoice(seconds, 0.3f));
    }
}
BENCHMARK(BM_Poll)->Unit(benchmark::kMicrosecond);

// An hour of speech through the dictation loop on a fake engine that finds a segment every 2 s.
void BM_HourThroughTheBound(benchmark::State& state) {
    for (auto _ : state) {
        FakeClock clock;
        auto journal = std::make_shared<FakeSpeechEngine::Journal>();
        journal->script = [](std::size_t count) {
            std::vector<TranscriptionSegment> segments;
            for (double start = 0; start + 2 <= double(count) / 16000; start += 2) {
                segments.push_back({QStringLiteral("w"), start, start + 2});
            }
            return segments;
        };
        QTemporaryDir documents;
        auto input = std::make_unique<WavAudioInput>(clock, speechLike(3600));
        WavAudioInput* audio = input.get();
        SpeechModelStore models(documents.path(), QUrl());
        QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-base")));
        QFile(models.variantFolder(QStringLiteral("openai_whisper-base")) + QStringLiteral("/ggml-base.bin"))
            .open(QIODevice::WriteOnly);
        VoiceManager manager({&clock, [&] { return std::make_unique<FakeSpeechEngine>(clock, journal); },
                              std::move(input), nullptr, std::move(models), nullptr});
        QCoreApplication::processEvents();
        manager.startListeningNatively();
        std::size_t most = 0;
        for (int second = 0; second < 3600; ++second) {
            clock.advance(1000ms);
            most = std::max(most, audio->samples().capacity() * sizeof(float));
        }
        state.counters["held_MB"] = double(most) / 1e6;
        manager.stopListeningNatively();
    }
}
BENCHMARK(BM_HourThroughTheBound)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
