#pragma once

#include "platform/speech/speech_export.h"

#include <span>
#include <vector>

/// Converts a stream of mono samples from one rate to another through a windowed-sinc low-pass
/// (Blackman), which keeps the level and pitch and removes what the new rate cannot carry.
class QUILLOX_SPEECH_EXPORT AudioResampler {
public:
    AudioResampler(int inputRate, int outputRate);

    /// The output for `input`, continuing the stream fed so far; the last few milliseconds of input
    /// wait for the next call.
    std::vector<float> process(std::span<const float> input);

private:
    double kernel(double distance) const;

    double m_step;
    double m_cutoff;
    int m_halfWidth;
    std::vector<float> m_table;
    std::vector<float> m_history;
    // Input position of the next output sample, counted from the start of m_history.
    double m_position;
};
