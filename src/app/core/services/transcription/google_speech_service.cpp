/*
 * Runs the speech engine over live microphone audio and over recorded WAV files. During a live
 * session captured buffers lead to drainWindow(), which starts runPass() once enough new sound or
 * quiet has gathered; runPass() has the recorder's samples transcribed and handleResponse() turns
 * the answer into signals. m_pass keeps live passes to one at a time, and m_session lets a pass
 * that outlived its session discard its result. A load must have succeeded before either kind of
 * transcription runs. The service may be destroyed while a coroutine waits, so a QPointer is
 * checked before its members are used again.
 */
#include "core/services/transcription/google_speech_service.h"

#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/pending_result.h"
#include "core/services/transcription/time_limit.h"

#include "platform/media/wav_file_reader.h"
#include "platform/speech/audio_input.h"
#include "platform/speech/audio_resampler.h"
#include "platform/speech/speech_engine.h"
#include "platform/time/clock.h"

#include <QPointer>
#include <QSet>

#include <numeric>

// One answer of a recognition pass, in the form a streaming recogniser answers: results, each with its
// alternatives and whether it is final.
struct SpeechResponse {
    struct Alternative {
        QString transcript;
        double confidence = 0;
    };
    struct Result {
        std::vector<Alternative> alternatives;
        bool isFinal = false;
    };
    // responseOf() puts at most one result here; handleResponse() takes finality and confidence
    // from the first.
    std::vector<Result> results;
};

namespace {

const QString kSpeechPrefix = QStringLiteral("GoogleSpeechService: ");
constexpr int kSpeechSampleRate = AudioInput::kSampleRate;
// Quiet kept before speech, so a pass hears the first word from its beginning.
constexpr std::size_t kLeadInSamples = kSpeechSampleRate / 2;

// One pass is one result whose confidence is the mean of its segments'; no segments, no result.
SpeechResponse responseOf(const std::vector<TranscriptionSegment>& segments, bool final) {
    // An empty response carries no final flag, so handleResponse() treats it as interim.
    if (segments.empty()) {
        return {};
    }
    // Segments count equally whatever their length: confidences 0.9 and 0.7 give 0.8.
    const double confidence = std::accumulate(segments.begin(), segments.end(), 0.0,
                                              [](double sum, const TranscriptionSegment& segment) {
                                                  return sum + segment.confidence;
                                              }) /
                              double(segments.size());
    return {{{{{joinedText(segments), confidence}}, final}}};
}

DecodingOptions decodingIn(const QString& languageCode) {
    DecodingOptions options;
    options.language = GoogleSpeechService::engineLanguage(languageCode);
    return options;
}

// Wraps `why` as the cause of the service exception, so a caller sees one exception type and can
// still read the reason.
std::exception_ptr serviceFailure(const QString& why) {
    return std::make_exception_ptr(transcription::TranscriptionServiceException(
        QString::fromLatin1(GoogleSpeechService::kServiceName),
        std::make_exception_ptr(std::runtime_error(why.toStdString()))));
}

}  // namespace

// A null clock falls back to the system clock; a given one is held by reference and must outlive
// the service. The other parts may be absent: without a recorder no live session starts, and
// without an engine or a model store load() throws.
GoogleSpeechService::GoogleSpeechService(Parts parts, QObject* parent)
    : QObject(parent),
      m_clock(parts.clock ? *parts.clock : Clock::system()),
      m_engine(std::move(parts.engine)),
      m_recorder(std::move(parts.recorder)),
      m_models(std::move(parts.models)) {
    if (m_recorder) {
        connect(m_recorder.get(), &AudioInput::bufferCaptured, this, &GoogleSpeechService::onBufferCaptured);
    }
}

// Defined here because the header only forward-declares the engine and recorder, and unique_ptr
// needs the complete types to delete them.
GoogleSpeechService::~GoogleSpeechService() = default;

QString GoogleSpeechService::engineLanguage(const QString& languageCode) {
    // The languages of the multilingual whisper models.
    static const QSet<QString> known{
        "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt",  "tr", "pl", "ca", "nl", "ar", "sv", "it", "id",
        "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro",  "da", "hu", "ta", "no", "th", "ur", "hr", "bg",
        "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv",  "bn", "sr", "az", "sl", "kn", "et", "mk", "br",
        "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",  "gl", "mr", "pa", "si", "km", "sn", "yo", "so",
        "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi",  "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt",
        "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue"};
    // Keeps what precedes the first hyphen or underscore, in lower case to match the set:
    // "zh_Hant_TW" gives "zh".
    const QString language = languageCode.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return known.contains(language) ? language : QString();
}

QCoro::Task<> GoogleSpeechService::initialize() {
    if (m_initialized) {
        co_return;
    }
    if (m_loading) {
        // The local copy keeps the pending result alive, since the load that settles it also
        // clears m_loading.
        const std::shared_ptr<PendingResult<bool>> loading = m_loading;
        QCoro::Task<bool> waiting = PendingResult<bool>::wait(loading);
        co_await waiting;
        co_return;
    }
    const QPointer<GoogleSpeechService> self(this);
    const auto loading = std::make_shared<PendingResult<bool>>();
    // Set before the first wait, so a second call made during the load joins it instead of
    // starting another.
    m_loading = loading;
    try {
        co_await load();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            logError(kSpeechPrefix + QStringLiteral("The speech model did not load: ") +
                     exceptionText(failure));
            // Kept so that transcribeAudioFile() can say later why there is no model. Clearing
            // m_loading as well lets the next initialize() try again.
            m_loadFailure = failure;
            m_loading.reset();
        }
        // Settled even when the service is gone, because waiting callers hold the pending result
        // themselves.
        loading->reject(failure);
        throw;
    }
    // load() has already set m_initialized, so callers resumed here find the service ready.
    loading->resolve(true);
    if (self) {
        m_loading.reset();
    }
}

QCoro::Task<> GoogleSpeechService::load() {
    if (!m_engine || !m_models) {
        throw SpeechEngineError("no speech engine is set up");
    }
    const QPointer<GoogleSpeechService> self(this);
    SpeechEngine* engine = m_engine.get();
    QString folder;
    if (m_models->hasModel()) {
        folder = m_models->variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
    } else {
        logInfo(kSpeechPrefix + QStringLiteral("Downloading the speech model"));
        folder = co_await m_models->download();
        if (!self) {
            co_return;
        }
    }
    QCoro::Task<> loading = engine->loadModels(folder);
    co_await loading;
    if (!self) {
        co_return;
    }
    co_await engine->prewarmModels();
    if (!self) {
        co_return;
    }
    // Set only after both loading and prewarming, so a failure in either leaves the service
    // uninitialised.
    m_initialized = true;
    m_loadFailure = nullptr;
    logInfo(kSpeechPrefix + QStringLiteral("The speech model is ready (") + engine->name() + u')');
}

QCoro::Task<> GoogleSpeechService::startRealtimeTranscription(QString languageCode) {
    try {
        if (!m_initialized || !m_recorder) {
            throw StateError(
                QStringLiteral("GoogleSpeechService is not initialized. Call initialize() first."));
        }
        // Checked before anything changes, so a second start leaves the running session's
        // language, text and numbering alone.
        if (m_streaming) {
            logWarning(kSpeechPrefix + QStringLiteral("Real-time transcription already active"));
            co_return;
        }
        m_languageCode = languageCode;
        if (const std::optional<QString> failure = m_recorder->start()) {
            throw transcription::HardwareException(
                QStringLiteral("Microphone"), std::nullopt,
                std::make_exception_ptr(std::runtime_error(failure->toStdString())));
        }
        // A pass still running from an earlier session now holds an old number, and runPass() will
        // discard its result.
        ++m_session;
        m_accumulatedText.clear();
        m_heardSpeech = false;
        m_passedSamples = 0;
        m_stopping = false;
        m_streaming = true;
        m_sessionStart = m_clock.monotonic();
        m_sequenceNumber = 0;
        logInfo(kSpeechPrefix + QStringLiteral("Real-time transcription started (") + languageCode + u')');
    } catch (...) {
        logError(kSpeechPrefix + QStringLiteral("Error starting real-time transcription: ") +
                 exceptionText(std::current_exception()));
        // Puts the session state back to idle and stops the recorder before the caller sees the
        // failure.
        cleanup();
        throw;
    }
}

// Judges only the newest buffer. Once one is loud enough, m_heardSpeech stays set through later
// quiet until a final pass works it out again.
void GoogleSpeechService::onBufferCaptured() {
    if (!m_streaming || m_stopping) {
        return;
    }
    if (!m_recorder->energies().empty() && m_recorder->energies().back() > kVoiceThreshold) {
        m_heardSpeech = true;
    }
    drainWindow();
}

// Decides what to do with the audio gathered so far. While a pass runs it does nothing; runPass()
// calls it again at its end, so audio that arrived meanwhile is still considered.
void GoogleSpeechService::drainWindow() {
    if (!m_streaming || m_stopping || m_pass) {
        return;
    }
    const std::size_t window = m_recorder->samples().size();
    if (!m_heardSpeech) {
        // Before any speech only the newest half second is kept. At 16 kHz a window of 9,600
        // samples loses its oldest 1,600 and keeps 8,000.
        if (window > kLeadInSamples) {
            m_recorder->dropSamples(window - kLeadInSamples);
        }
        // Must be zeroed whenever samples are dropped: the interim test below subtracts it from
        // the window size, and an unsigned difference would wrap if it were the larger.
        m_passedSamples = 0;
        return;
    }
    // The length limit ends a window even when the speaker never pauses: 28 s at 16 kHz is 448,000
    // samples.
    const bool full = window >= std::size_t(kMaxWindow.count() * kSpeechSampleRate);
    const bool quiet =
        !m_recorder->hasVoice(std::chrono::duration<double>(kQuietForFinal).count(), kVoiceThreshold);
    if (full || quiet) {
        // The task is not awaited; QCoro starts it at once, so m_pass is already set when control
        // returns here.
        runPass(true, m_session);
    } else if (window - m_passedSamples >= std::size_t(kNewAudioForInterim.count() * kSpeechSampleRate)) {
        runPass(false, m_session);
    }
}

// Transcribes the whole open window. A final pass then removes that audio from the recorder; an
// interim one leaves it for the next pass.
QCoro::Task<> GoogleSpeechService::runPass(bool final, quint64 session) {
    const QPointer<GoogleSpeechService> self(this);
    const auto pass = std::make_shared<PendingResult<bool>>();
    m_pass = pass;
    // A copy, because the recorder may go on adding samples while the engine works.
    std::vector<float> window = m_recorder->samples();
    const std::size_t covered = window.size();
    m_passedSamples = covered;
    std::vector<TranscriptionSegment> segments;
    std::exception_ptr failure;
    try {
        const DecodingOptions options = decodingIn(m_languageCode);
        QCoro::Task<std::vector<TranscriptionSegment>> transcribing =
            m_engine->transcribe(std::move(window), options);
        segments = co_await transcribing;
    } catch (...) {
        // Held rather than reported here, so that a failure from a session that has ended is
        // dropped by the next check.
        failure = std::current_exception();
    }
    // m_pass is left untouched on this path because it may already belong to a newer session; only
    // this pass's own waiters are released.
    if (!self || session != m_session || !m_streaming) {
        pass->resolve(true);
        co_return;
    }
    if (final) {
        // Drops only what the engine was given, so sound captured during the pass opens the next
        // window. This happens on failure too, and a failed final window is not tried again.
        m_recorder->dropSamples(covered);
        m_passedSamples = 0;
        const std::size_t rest = m_recorder->samples().size();
        // The leftover audio is searched for voice over its full length. Simply clearing the flag
        // would let drainWindow() trim speech that began during the pass.
        m_heardSpeech = rest > 0 && m_recorder->hasVoice(double(rest) / kSpeechSampleRate, kVoiceThreshold);
    }
    if (failure) {
        logError(kSpeechPrefix + QStringLiteral("Recognition error: ") + exceptionText(failure));
        handleRecognitionFailure(failure);
    } else if (!final || !joinedText(segments).isEmpty()) {
        // A final window that said nothing adds nothing to the text.
        handleResponse(responseOf(segments, final));
    }
    // Cleared before the two calls below: drainWindow() returns at once while m_pass is set, and a
    // waiting stop may start its own final pass.
    m_pass.reset();
    pass->resolve(true);
    drainWindow();
}

void GoogleSpeechService::handleResponse(const SpeechResponse& response) {
    QStringList texts;
    for (const SpeechResponse::Result& result : response.results) {
        // A result without alternatives still takes a place, as an empty string.
        texts.append(result.alternatives.empty() ? QString() : result.alternatives.front().transcript);
    }
    const QString text = texts.join(u'\n');
    // `none` is the confidence used when there is no alternative to read: 0.0 for a final answer,
    // 0.5 for an interim one.
    const auto firstConfidence = [&response](double none) {
        if (response.results.empty() || response.results.front().alternatives.empty()) {
            return none;
        }
        return response.results.front().alternatives.front().confidence;
    };
    if (!response.results.empty() && response.results.front().isFinal) {
        // Final text is appended for good, so "hello" and then "world" give "\nhello\nworld".
        m_accumulatedText += u'\n' + text;
        Q_EMIT chunkReceived(
            {text, true, firstConfidence(0.0), sinceSessionStart(), m_sequenceNumber, m_languageCode});
        // Interim chunks carry the number of the final chunk that will replace them: two interims
        // and a final share 0, and the next interim has 1.
        ++m_sequenceNumber;
        Q_EMIT textChanged(m_accumulatedText);
        logDebug(kSpeechPrefix + QStringLiteral("Final text: ") + text);
    } else {
        // The interim text is only joined on for the signal and never stored, so each interim
        // replaces the one before.
        Q_EMIT textChanged(m_accumulatedText + u'\n' + text);
        Q_EMIT chunkReceived(
            {text, false, firstConfidence(0.5), sinceSessionStart(), m_sequenceNumber, m_languageCode});
    }
}

void GoogleSpeechService::handleRecognitionFailure(const std::exception_ptr& failure) {
    // Slots connected directly run inside these emits; an exception from one is logged here so
    // that runPass() can still clear and settle its pass.
    try {
        Q_EMIT textFailed(failure);
        Q_EMIT chunkFailed(failure);
        // An empty final chunk closes the current sequence number, so later chunks do not share it
        // with the failed one.
        Q_EMIT chunkReceived({QString(), true, 0.0, sinceSessionStart(), m_sequenceNumber, m_languageCode});
        ++m_sequenceNumber;
    } catch (...) {
        logError(kSpeechPrefix + QStringLiteral("Error reporting a recognition failure: ") +
                 exceptionText(std::current_exception()));
    }
}

std::chrono::microseconds GoogleSpeechService::sinceSessionStart() const {
    return m_sessionStart ? m_clock.monotonic() - *m_sessionStart : std::chrono::microseconds(0);
}

QCoro::Task<QString> GoogleSpeechService::stopRealtimeTranscription() {
    if (!m_streaming) {
        logWarning(kSpeechPrefix + QStringLiteral("No active transcription to stop"));
        // Without a session this is the text of the last one, or empty after dispose().
        co_return m_accumulatedText;
    }
    const QPointer<GoogleSpeechService> self(this);
    const quint64 session = m_session;
    // Set before the recorder stops, so neither a late buffer nor the end of the running pass
    // starts another pass.
    m_stopping = true;
    m_recorder->stop();
    if (const std::shared_ptr<PendingResult<bool>> running = m_pass) {
        QCoro::Task<bool> waiting = PendingResult<bool>::wait(running);
        co_await waiting;
        if (!self) {
            co_return QString();
        }
    }
    // Speech still in the window gets one last final pass. The session is compared again because
    // it may have ended during the wait.
    if (session == m_session && m_streaming && m_heardSpeech && !m_recorder->samples().empty()) {
        co_await runPass(true, session);
        if (!self) {
            co_return QString();
        }
    }
    if (session == m_session) {
        cleanup();
    }
    logInfo(kSpeechPrefix +
            QStringLiteral("Real-time transcription stopped, %1 characters").arg(m_accumulatedText.size()));
    co_return m_accumulatedText;
}

// Returns the session state to idle, also after a failed start. The accumulated text stays,
// because stopRealtimeTranscription() returns it afterwards.
void GoogleSpeechService::cleanup() {
    m_streaming = false;
    m_stopping = false;
    if (m_recorder) {
        m_recorder->stop();
    }
    m_pass.reset();
    m_sessionStart.reset();
    m_sequenceNumber = 0;
    // Makes any pass still running stale.
    ++m_session;
}

QCoro::Task<QString> GoogleSpeechService::transcribeAudioFile(QString path) {
    const QPointer<GoogleSpeechService> self(this);
    if (!m_initialized && m_loading) {
        try {
            const std::shared_ptr<PendingResult<bool>> loading = m_loading;
            QCoro::Task<bool> waiting = PendingResult<bool>::wait(loading);
            // A failed load is not reported from here; the m_initialized check below turns it into
            // a service exception with the stored reason.
            co_await waiting;
        } catch (...) {
        }
        if (!self) {
            co_return QString();
        }
    }
    if (!m_initialized) {
        std::rethrow_exception(serviceFailure(
            m_loadFailure ? QStringLiteral("The speech model did not load: ") + exceptionText(m_loadFailure)
                          : QStringLiteral("The speech model is not loaded")));
    }
    WavFileReader reader;
    if (const std::optional<QString> failure = reader.open(path)) {
        std::rethrow_exception(serviceFailure(QStringLiteral("Cannot read the recording: ") + *failure));
    }
    std::unique_ptr<AudioResampler> resampler;
    if (reader.sampleRate() != kSpeechSampleRate) {
        resampler = std::make_unique<AudioResampler>(reader.sampleRate(), kSpeechSampleRate);
    }
    // Read once, so changing the language during the file does not affect its later windows.
    const DecodingOptions options = decodingIn(m_languageCode);
    const std::exception_ptr overdue = std::make_exception_ptr(
        transcription::TimeoutException(kFileWindowTimeLimit, QStringLiteral("transcription")));
    // Counted at the file's own rate, before resampling: 30 s at 44,100 Hz is 1,323,000 frames.
    const qint64 windowFrames = qint64(kFileWindow.count()) * reader.sampleRate();
    QStringList texts;
    for (std::vector<float> window = reader.read(windowFrames); !window.empty();
         window = reader.read(windowFrames)) {
        if (resampler) {
            window = resampler->process(window);
        }
        // The limit applies to each window, not the whole file, so a long recording may take
        // longer in total.
        QCoro::Task<std::vector<TranscriptionSegment>> transcribing = withTimeLimit(
            m_clock, m_engine->transcribe(std::move(window), options), kFileWindowTimeLimit, overdue);
        const std::vector<TranscriptionSegment> segments = co_await transcribing;
        if (!self) {
            co_return QString();
        }
        // Silent windows are skipped, which keeps doubled spaces out of the joined text.
        if (const QString text = joinedText(segments); !text.isEmpty()) {
            texts.append(text);
        }
    }
    co_return texts.join(u' ');
}

// Answers from m_initialized alone, without running the engine.
bool GoogleSpeechService::testConnection() const {
    if (!m_initialized) {
        logWarning(kSpeechPrefix + QStringLiteral("Connection test failed: the speech model is not loaded"));
        return false;
    }
    logInfo(kSpeechPrefix + QStringLiteral("Testing API connection"));
    return true;
}

bool GoogleSpeechService::testStreamingAvailability() const {
    return testConnection();
}

bool GoogleSpeechService::shouldFallbackToPostRecording() const {
    return !testStreamingAvailability();
}

void GoogleSpeechService::dispose() {
    cleanup();
    if (m_recorder) {
        // Disconnected before the recorder is released, so none of its signals reach this object
        // during teardown.
        disconnect(m_recorder.get(), nullptr, this, nullptr);
        m_recorder.reset();
    }
    m_initialized = false;
    m_accumulatedText.clear();
}
