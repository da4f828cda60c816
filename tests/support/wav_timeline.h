#pragma once

#include "platform/media/wav_file_reader.h"
#include "platform/speech/audio_input.h"
#include "platform/speech/audio_resampler.h"
#include "platform/time/clock.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

/// One recording played on one timeline to every input opened on it, so that two recorders hear the
/// same speech: an input started at some moment hears the recording from that moment on. In real time
/// one 100 ms buffer goes out every 100 ms on the clock, with silence after the end as a live input
/// goes on; unpaced, one buffer goes out every turn of the event loop until the end. The timeline
/// starts with the first input's start. `onEnd` runs once when the recording has been played.
class WavTimeline {
public:
    enum class Pace { realTime, unpaced };

    /// A microphone on the timeline. `startError` refuses the start with that reason; a `mute` input
    /// starts but never delivers a buffer.
    class Input final : public AudioInput {
    public:
        explicit Input(WavTimeline& timeline) : m_timeline(timeline) {}
        ~Input() override { stop(); }

        std::optional<QString> start() override {
            ++starts;
            if (startError) {
                return startError;
            }
            clear();
            m_recording = true;
            m_timeline.join(this);
            return std::nullopt;
        }

        void stop() override {
            if (m_recording) {
                m_recording = false;
                m_timeline.leave(this);
            }
        }

        bool recording() const { return m_recording; }
        void deliver(std::span<const float> buffer) {
            if (beforeDelivery) {
                beforeDelivery();
            }
            if (!mute) {
                append(buffer);
            }
        }

        std::optional<QString> startError;
        bool mute = false;
        /// Runs before each buffer reaches the input.
        std::function<void()> beforeDelivery;
        int starts = 0;

    private:
        WavTimeline& m_timeline;
        bool m_recording = false;
    };

    /// Plays `samples` (16 kHz mono).
    WavTimeline(Clock& clock, std::vector<float> samples, Pace pace = Pace::realTime)
        : m_clock(clock), m_pace(pace) {
        auto source = std::make_shared<std::vector<float>>(std::move(samples));
        auto at = std::make_shared<std::size_t>(0);
        m_read = [source, at](std::size_t count) {
            const std::size_t end = std::min(source->size(), *at + count);
            std::vector<float> part(source->begin() + std::ptrdiff_t(*at),
                                    source->begin() + std::ptrdiff_t(end));
            *at = end;
            return part;
        };
    }

    /// Plays the 16-bit PCM WAV file at `path`, of any rate and channel count, read as it plays.
    WavTimeline(Clock& clock, const QString& path, Pace pace = Pace::realTime)
        : m_clock(clock), m_pace(pace) {
        auto reader = std::make_shared<WavFileReader>();
        if (const std::optional<QString> failure = reader->open(path)) {
            throw std::runtime_error(failure->toStdString());
        }
        std::shared_ptr<AudioResampler> resampler;
        if (reader->sampleRate() != AudioInput::kSampleRate) {
            resampler = std::make_shared<AudioResampler>(reader->sampleRate(), AudioInput::kSampleRate);
        }
        auto pending = std::make_shared<std::vector<float>>();
        m_read = [reader, resampler, pending](std::size_t count) {
            while (pending->size() < count) {
                const std::vector<float> read = reader->read(
                    resampler ? qint64(count) * reader->sampleRate() / AudioInput::kSampleRate + 1
                              : qint64(count));
                if (read.empty()) {
                    break;
                }
                const std::vector<float> converted = resampler ? resampler->process(read) : read;
                pending->insert(pending->end(), converted.begin(), converted.end());
            }
            const std::size_t taken = std::min(count, pending->size());
            std::vector<float> part(pending->begin(), pending->begin() + std::ptrdiff_t(taken));
            pending->erase(pending->begin(), pending->begin() + std::ptrdiff_t(taken));
            return part;
        };
    }

    ~WavTimeline() {
        for (Input* input : m_inputs) {
            input->stop();
        }
    }
    WavTimeline(const WavTimeline&) = delete;
    WavTimeline& operator=(const WavTimeline&) = delete;

    /// A new input on this timeline; it must not outlive the timeline.
    std::unique_ptr<Input> openInput() { return std::make_unique<Input>(*this); }

    bool ended() const { return m_ended; }
    /// Samples played so far, silence after the end included.
    std::size_t played() const { return m_played; }

    std::function<void()> onEnd;

private:
    void join(Input* input) {
        m_inputs.push_back(input);
        if (!m_running) {
            m_running = true;
            scheduleNext();
        }
    }

    void leave(Input* input) { std::erase(m_inputs, input); }

    void scheduleNext() {
        if (m_pace == Pace::realTime) {
            m_next = m_clock.schedule(std::chrono::milliseconds(100), [this] { playBuffer(); });
        } else {
            QTimer::singleShot(0, m_guard.get(), [this] { playBuffer(); });
        }
    }

    void playBuffer() {
        std::vector<float> buffer = m_read(AudioInput::kBufferSamples);
        const bool atEnd = buffer.size() < std::size_t(AudioInput::kBufferSamples);
        if (!buffer.empty() || m_pace == Pace::realTime) {
            buffer.resize(AudioInput::kBufferSamples, 0.0f);
            m_played += buffer.size();
            // An input may stop the others, or itself, while it hears the buffer.
            const std::vector<Input*> listening = m_inputs;
            for (Input* input : listening) {
                if (std::find(m_inputs.begin(), m_inputs.end(), input) != m_inputs.end()) {
                    input->deliver(buffer);
                }
            }
        }
        if (atEnd && !m_ended) {
            m_ended = true;
            if (onEnd) {
                onEnd();
            }
        }
        if (m_pace == Pace::realTime || !m_ended) {
            scheduleNext();
        } else {
            m_running = false;
        }
    }

    Clock& m_clock;
    Pace m_pace;
    std::function<std::vector<float>(std::size_t)> m_read;
    std::vector<Input*> m_inputs;
    bool m_running = false;
    bool m_ended = false;
    std::size_t m_played = 0;
    std::unique_ptr<ScheduledCall> m_next;
    // The context of unpaced buffers: they are dropped with the timeline.
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};
