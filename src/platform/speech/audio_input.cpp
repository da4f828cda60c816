/*
 * Keeps a recording as raw samples plus one loudness figure per buffer. append() stores the
 * samples, scores them through relativeEnergy() and then signals, so listeners find both up to
 * date. hasVoice() reads the energies alone, so dropping samples does not change its answer.
 */
#include "platform/speech/audio_input.h"

#include <algorithm>
#include <cmath>

void AudioInput::dropSamples(std::size_t count) {
    m_samples.erase(m_samples.begin(), m_samples.begin() + std::min(count, m_samples.size()));
}

bool AudioInput::hasVoice(double seconds, float threshold) const {
    // Ten buffers make a second, rounded up: 0.25 s checks 3. The history's size caps the count,
    // so the range cannot begin before the first energy.
    const auto buffers = std::min<std::size_t>(m_energies.size(), std::size_t(std::ceil(seconds * 10)));
    return std::any_of(m_energies.end() - std::ptrdiff_t(buffers), m_energies.end(),
                       [threshold](float energy) { return energy > threshold; });
}

float AudioInput::relativeEnergy(std::span<const float> samples) {
    if (samples.empty()) {
        return 0;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    const double rms = std::sqrt(sum / double(samples.size()));
    // The floor keeps log10 away from zero. An RMS of 0.1 is -20 dBFS, which gives about 0.67.
    const double dbfs = 20 * std::log10(std::max(rms, 1e-10));
    return float(std::clamp((dbfs + 60) / 60, 0.0, 1.0));
}

void AudioInput::clear() {
    m_samples.clear();
    m_energies.clear();
}

void AudioInput::append(std::span<const float> buffer) {
    m_samples.insert(m_samples.end(), buffer.begin(), buffer.end());
    if (m_energies.size() == kEnergyHistory) {
        m_energies.erase(m_energies.begin());
    }
    m_energies.push_back(relativeEnergy(buffer));
    Q_EMIT bufferCaptured();
}
