#pragma once

#include "platform/speech/audio_input.h"
#include "platform/time/clock.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

/// A microphone that plays given samples: once started, one 100 ms buffer every 100 ms on the
/// clock, and silence after the end, as a live input goes on. `startError` refuses the start with
/// that reason; `permitted` answers the permission request.
class WavAudioInput final : public AudioInput {
public:
    explicit WavAudioInput(Clock& clock, std::vector<float> samples = {})
        : m_clock(clock), m_source(std::move(samples)) {}

    /// The samples of a 16 kHz mono 16-bit WAV file (as `sox ... -r 16000 -c 1 -b 16` writes).
    static std::vector<float> readWav(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + path.toStdString());
        }
        const QByteArray bytes = file.readAll();
        const qsizetype data = bytes.indexOf("data");
        if (bytes.left(4) != "RIFF" || data < 0) {
            throw std::runtime_error("not a WAV file: " + path.toStdString());
        }
        std::vector<float> samples;
        for (qsizetype at = data + 8; at + 1 < bytes.size(); at += 2) {
            qint16 value = 0;
            std::memcpy(&value, bytes.constData() + at, 2);
            samples.push_back(float(value) / 32768.0f);
        }
        return samples;
    }

    /// `seconds` of a tone at `level` (peak, 0..1) and `hertz`.
    static std::vector<float> tone(double seconds, float level, double hertz = 220) {
        std::vector<float> samples(std::size_t(seconds * kSampleRate));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = level * float(std::sin(2 * 3.14159265358979 * hertz * double(i) / kSampleRate));
        }
        return samples;
    }

    /// What the next start plays.
    void play(std::vector<float> samples) { m_source = std::move(samples); }

    bool requestPermission() override { return permitted; }

    std::optional<QString> start() override {
        ++starts;
        if (startError) {
            return startError;
        }
        clear();
        m_played = 0;
        m_recording = true;
        scheduleNext();
        return std::nullopt;
    }

    void stop() override {
        ++stops;
        m_recording = false;
        m_next.reset();
    }

    bool recording() const { return m_recording; }

    bool permitted = true;
    std::optional<QString> startError;
    int starts = 0;
    int stops = 0;

private:
    void scheduleNext() {
        m_next = m_clock.schedule(std::chrono::milliseconds(100), [this] {
            std::vector<float> buffer(kBufferSamples, 0.0f);
            for (std::size_t i = 0; i < buffer.size() && m_played + i < m_source.size(); ++i) {
                buffer[i] = m_source[m_played + i];
            }
            m_played += buffer.size();
            append(buffer);
            if (m_recording) {
                scheduleNext();
            }
        });
    }

    Clock& m_clock;
    std::vector<float> m_source;
    std::size_t m_played = 0;
    bool m_recording = false;
    std::unique_ptr<ScheduledCall> m_next;
};
