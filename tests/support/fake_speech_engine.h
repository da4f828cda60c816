#pragma once

#include "platform/speech/speech_engine.h"
#include "platform/time/clock.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

/// A speech engine whose results the test scripts: a transcription of n samples yields script(n),
/// takes `passDuration` on the clock, and each step fails when it is listed in `failing`. What the
/// engine was asked is kept in a journal that outlives the engine.
class FakeSpeechEngine final : public SpeechEngine {
public:
    enum class Step { load, prewarm, transcribe };

    struct Journal {
        std::set<Step> failing;
        std::function<std::vector<TranscriptionSegment>(std::size_t sampleCount)> script;
        std::chrono::milliseconds passDuration{0};
        /// Holds a load until the test calls it.
        std::function<void()> releaseLoad;
        bool holdLoad = false;

        QStringList loadedFolders;
        int prewarms = 0;
        std::vector<std::size_t> transcribedCounts;
        std::vector<DecodingOptions> options;
        /// When each transcription began and ended on the clock, and whether it was cancelled.
        struct Pass {
            Timestamp began;
            std::optional<Timestamp> ended;
            bool cancelled = false;
        };
        std::vector<Pass> passes;
        bool cancelRequested = false;
    };

    FakeSpeechEngine(Clock& clock, std::shared_ptr<Journal> journal)
        : m_clock(clock), m_journal(std::move(journal)) {}

    /// A text made of one segment covering the samples.
    static std::vector<TranscriptionSegment> says(const QString& text, std::size_t sampleCount) {
        return {{text, 0, double(sampleCount) / kSampleRate}};
    }

    QString name() const override { return QStringLiteral("FakeEngine"); }

    QCoro::Task<> loadModels(QString folder) override {
        const std::shared_ptr<Journal> journal = m_journal;
        journal->loadedFolders.append(folder);
        if (journal->holdLoad) {
            co_await Held{journal.get()};
        }
        fail(Step::load, "the model does not load");
    }

    QCoro::Task<> prewarmModels() override {
        ++m_journal->prewarms;
        fail(Step::prewarm, "the model does not prewarm");
        co_return;
    }

    QCoro::Task<std::vector<TranscriptionSegment>> transcribe(std::vector<float> samples,
                                                              DecodingOptions options) override {
        const std::shared_ptr<Journal> journal = m_journal;
        journal->transcribedCounts.push_back(samples.size());
        journal->options.push_back(options);
        journal->cancelRequested = false;
        const std::size_t pass = journal->passes.size();
        journal->passes.push_back({m_clock.now(), std::nullopt, false});
        // The pass works in 100 ms steps and stops at the first step after a cancel.
        for (auto left = journal->passDuration; left.count() > 0 && !journal->cancelRequested;
             left -= std::chrono::milliseconds(100)) {
            co_await m_clock.sleep(std::min(left, std::chrono::milliseconds(100)));
        }
        journal->passes[pass].ended = m_clock.now();
        if (journal->cancelRequested) {
            journal->passes[pass].cancelled = true;
            throw SpeechEngineError("the transcription was cancelled");
        }
        fail(Step::transcribe, "the pass failed");
        co_return journal->script ? journal->script(samples.size()) : std::vector<TranscriptionSegment>{};
    }

    void cancelTranscription() override { m_journal->cancelRequested = true; }

private:
    struct Held {
        Journal* journal;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) {
            journal->releaseLoad = [waiting] { waiting.resume(); };
        }
        void await_resume() noexcept {}
    };

    void fail(Step step, const char* why) const {
        if (m_journal->failing.contains(step)) {
            throw SpeechEngineError(why);
        }
    }

    Clock& m_clock;
    std::shared_ptr<Journal> m_journal;
};
