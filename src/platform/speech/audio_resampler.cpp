#include "platform/speech/audio_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Zero crossings of the sinc on each side of the centre: enough for a stop band far below -40 dB.
constexpr double kZeroCrossings = 16;
// The pass band ends at this share of the lower rate's Nyquist frequency.
constexpr double kPassBand = 0.9;
// The kernel is tabulated at this many points per input sample and interpolated between them.
constexpr int kTablePhases = 256;

}  // namespace

AudioResampler::AudioResampler(int inputRate, int outputRate)
    : m_step(double(inputRate) / outputRate),
      m_cutoff(0.5 * std::min(1.0, double(outputRate) / inputRate) * kPassBand),
      m_halfWidth(int(std::ceil(kZeroCrossings / (2 * m_cutoff)))),
      m_history(std::size_t(m_halfWidth), 0.0f),
      m_position(m_halfWidth) {
    const double width = m_halfWidth;
    m_table.resize(std::size_t(m_halfWidth) * kTablePhases + 2);
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const double distance = std::min(double(i) / kTablePhases, width);
        const double x = 2 * m_cutoff * distance;
        const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double phase = std::numbers::pi * (distance + width) / width;
        const double blackman = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
        m_table[i] = float(2 * m_cutoff * sinc * blackman);
    }
}

double AudioResampler::kernel(double distance) const {
    const double at = std::abs(distance) * kTablePhases;
    const auto index = std::size_t(at);
    if (index + 1 >= m_table.size()) {
        return 0;
    }
    const double fraction = at - double(index);
    return m_table[index] + (m_table[index + 1] - m_table[index]) * fraction;
}

std::vector<float> AudioResampler::process(std::span<const float> input) {
    m_history.insert(m_history.end(), input.begin(), input.end());
    std::vector<float> output;
    while (m_position + m_halfWidth < double(m_history.size())) {
        const auto centre = std::ptrdiff_t(std::floor(m_position));
        double sum = 0;
        for (std::ptrdiff_t i = centre - m_halfWidth + 1; i <= centre + m_halfWidth; ++i) {
            sum += m_history[std::size_t(i)] * kernel(m_position - double(i));
        }
        output.push_back(float(sum));
        m_position += m_step;
    }
    const auto consumed = std::ptrdiff_t(std::floor(m_position)) - m_halfWidth;
    if (consumed > 0) {
        m_history.erase(m_history.begin(), m_history.begin() + consumed);
        m_position -= double(consumed);
    }
    return output;
}
