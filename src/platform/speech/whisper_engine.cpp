/*
 * Runs speech recognition through whisper.cpp as coroutines that hand the blocking work to the
 * cache's single worker thread and resume with its outcome. Loading has to come first: prewarming
 * and transcribing take the shared model it stored and throw SpeechEngineError when there is none.
 * A transcription turns its options into whisper parameters, runs one pass and returns the
 * segments. Cancelling only raises an atomic flag, which the pass polls and the waiting coroutine
 * checks afterwards.
 */
#include "platform/speech/whisper_engine.h"

#include "platform/speech/whisper_model.h"
#include "platform/speech/whisper_model_cache.h"

#include <QDir>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <whisper.h>

#include <sched.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// Entries are sorted by name, so among several matches the first wins: ggml-base.bin is taken
// before ggml-small.bin. An empty string means that nothing readable matched.
std::string modelFileIn(const QString& folder) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("ggml-*.bin")}, QDir::Files | QDir::Readable, QDir::Name);
    return files.isEmpty() ? std::string() : files.constFirst().absoluteFilePath().toStdString();
}

// The returned parameters borrow the characters of `language`, so that string must outlive the
// pass that uses them.
whisper_full_params whisperParams(const DecodingOptions& options, const std::string& language) {
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = WhisperEngine::threads();
    params.translate = options.task == DecodingOptions::Task::translate;
    params.language = language.empty() ? "auto" : language.c_str();
    // With this set, whisper.cpp would stop once it had identified the language; "auto" alone
    // detects it and goes on to transcribe.
    params.detect_language = false;
    // Every pass covers the whole recording, so earlier text would only be decoded twice.
    params.no_context = true;
    params.no_timestamps = options.withoutTimestamps;
    params.token_timestamps = options.wordTimestamps;
    params.max_tokens = options.maxTokensPerSegment;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.suppress_blank = options.suppressBlank;
    params.suppress_nst = false;
    params.temperature = options.temperature;
    // A zero increment turns off whisper.cpp's retries at higher temperatures.
    params.temperature_inc =
        options.temperatureFallbackCount > 0 ? options.temperatureIncrementOnFallback : 0.0f;
    params.greedy.best_of = options.topK;
    params.entropy_thold = options.compressionRatioThreshold;
    params.logprob_thold = options.logProbThreshold;
    params.no_speech_thold = options.noSpeechThreshold;
    return params;
}

// The mean probability of the segment's text tokens; special and timestamp tokens lie from the
// end-of-text token up.
double meanTextTokenProbability(whisper_context* context, int segment) {
    const whisper_token firstSpecial = whisper_token_eot(context);
    double sum = 0;
    int tokens = 0;
    for (int i = 0; i < whisper_full_n_tokens(context, segment); ++i) {
        if (whisper_full_get_token_id(context, segment, i) < firstSpecial) {
            sum += whisper_full_get_token_p(context, segment, i);
            ++tokens;
        }
    }
    // A segment without text tokens scores 0 instead of dividing by zero.
    return tokens > 0 ? sum / tokens : 0.0;
}

}  // namespace

SpeechEngine::~SpeechEngine() = default;

int WhisperEngine::threads() {
    // The cores this process may run on, which a CPU affinity mask (taskset, a container's CPU set)
    // makes fewer than the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : int(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when it cannot tell, which the lower bound lifts to 1; 2
    // cores give 2 and 16 give 4.
    return std::clamp(cores, 1, 4);
}

WhisperEngine::WhisperEngine() = default;
WhisperEngine::~WhisperEngine() = default;

QString WhisperEngine::name() const {
    return QStringLiteral("whisper.cpp");
}

QCoro::Task<> WhisperEngine::loadModels(QString folder) {
    const std::string file = modelFileIn(folder);
    if (file.empty()) {
        throw SpeechEngineError(("no ggml-*.bin model in " + folder).toStdString());
    }
    // The member is assigned only after the load succeeded, so a failing load leaves the previous
    // model in place.
    m_model = co_await WhisperModelCache::shared().acquire(QString::fromStdString(file));
}

// Hands out an owning copy, which callers hold while suspended: a later loadModels() may replace
// the member without freeing weights that a pass still uses.
std::shared_ptr<WhisperModel> WhisperEngine::requireModel() const {
    if (!m_model) {
        throw SpeechEngineError("no model loaded");
    }
    return m_model;
}

QCoro::Task<> WhisperEngine::prewarmModels() {
    const std::shared_ptr<WhisperModel> model = requireModel();
    // One encoder pass over a second of silence sizes every buffer a transcription needs.
    // The future is a variable of its own: GCC 12 destroys a lambda twice inside a co_await expression.
    const QFuture<int> pass = QtConcurrent::run(&WhisperModelCache::shared().worker(), [model] {
        const std::vector<float> silence(kSampleRate, 0.0f);
        const int mel = whisper_pcm_to_mel(model->context, silence.data(), int(silence.size()), threads());
        // The encoder reads the mel spectrogram that the call above left in the context, so when
        // that call fails its status is returned and nothing is encoded.
        return mel != 0 ? mel : whisper_encode(model->context, 0, threads());
    });
    const int status = co_await pass;
    if (status != 0) {
        throw SpeechEngineError("the prewarm pass failed (" + std::to_string(status) + ")");
    }
}

QCoro::Task<std::vector<TranscriptionSegment>> WhisperEngine::transcribe(std::vector<float> samples,
                                                                         DecodingOptions options) {
    const std::shared_ptr<WhisperModel> model = requireModel();
    struct Pass {
        int status = 0;
        std::vector<TranscriptionSegment> segments;
    };
    const std::string language = options.language.toStdString();
    // Set before the pass is queued, so a cancel that comes while it waits for the worker still holds.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Replaces the flag of an earlier call, so cancelTranscription() reaches the latest one only;
    // an earlier pass keeps reading its own flag through its capture.
    m_cancelled = cancelled;
    const QFuture<Pass> running = QtConcurrent::run(
        &WhisperModelCache::shared().worker(),
        [model, samples = std::move(samples), options, language, cancelled] {
            Pass result;
            // An empty recording succeeds with no segments. A pass cancelled in the queue returns
            // the same empty result, and the flag tells the two apart after the wait.
            if (samples.empty() || *cancelled) {
                return result;
            }
            whisper_full_params params = whisperParams(options, language);
            // whisper.cpp polls this while computing and aborts when it returns true. A C function
            // pointer cannot carry captures, so the flag travels as user data, kept alive by the
            // lambda's shared pointer.
            params.abort_callback = [](void* flag) { return static_cast<std::atomic_bool*>(flag)->load(); };
            params.abort_callback_user_data = cancelled.get();
            result.status = whisper_full(model->context, params, samples.data(), int(samples.size()));
            if (result.status != 0) {
                return result;
            }
            // Segments are copied out here, still on the worker, because the context is shared and
            // the next pass overwrites them. A start of 250 becomes 2.5 seconds.
            const int count = whisper_full_n_segments(model->context);
            for (int i = 0; i < count; ++i) {
                // whisper.cpp gives segment times in hundredths of a second.
                result.segments.push_back(
                    {QString::fromUtf8(whisper_full_get_segment_text(model->context, i)),
                     whisper_full_get_segment_t0(model->context, i) / 100.0,
                     whisper_full_get_segment_t1(model->context, i) / 100.0,
                     meanTextTokenProbability(model->context, i)});
            }
            return result;
        });
    Pass pass = co_await running;
    // Tested before the status, since an aborted pass also reports a non-zero status and would
    // otherwise look like a failure. A cancel that arrives just after the pass has finished
    // discards its segments too.
    if (*cancelled) {
        throw SpeechEngineError("the transcription was cancelled");
    }
    if (pass.status != 0) {
        throw SpeechEngineError("the transcription failed (" + std::to_string(pass.status) + ")");
    }
    co_return std::move(pass.segments);
}

// Returns at once; the error surfaces later in the waiting transcribe(). Before the first
// transcription there is no flag and nothing happens.
void WhisperEngine::cancelTranscription() {
    if (m_cancelled) {
        m_cancelled->store(true);
    }
}
