#pragma once

#include "platform/speech/speech_export.h"

#include <QObject>
#include <QString>

#include <optional>
#include <span>
#include <vector>

/// A recording of 16 kHz mono samples in one growing buffer, with one relative energy per captured
/// buffer (0 for -60 dBFS and below, 1 for full scale). Lives on the main thread.
class QUILLOX_SPEECH_EXPORT AudioInput : public QObject {
    Q_OBJECT

public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBufferSamples = kSampleRate / 10;
    /// Energies kept: a minute of buffers.
    static constexpr std::size_t kEnergyHistory = 600;

    using QObject::QObject;

    /// True when recording is allowed; the desktop asks no consent.
    virtual bool requestPermission() { return true; }
    /// Starts recording the default input into an empty buffer; the reason when it cannot start.
    virtual std::optional<QString> start() = 0;
    /// Ends the recording; the buffer stays until the next start.
    virtual void stop() = 0;

    /// Every sample since the start, oldest first, less those dropped.
    const std::vector<float>& samples() const { return m_samples; }
    /// The relative energy of each captured buffer, newest last.
    const std::vector<float>& energies() const { return m_energies; }
    /// Forgets the oldest `count` samples.
    void dropSamples(std::size_t count);
    /// True when a buffer of the last `seconds` had an energy above `threshold`.
    bool hasVoice(double seconds, float threshold) const;

    /// (dBFS + 60) / 60 of the samples' RMS level, clamped to 0..1.
    static float relativeEnergy(std::span<const float> samples);

Q_SIGNALS:
    void bufferCaptured();

protected:
    void clear();
    /// Appends one captured buffer and its energy.
    void append(std::span<const float> buffer);

private:
    std::vector<float> m_samples;
    std::vector<float> m_energies;
};
