/*
 * Checks the resampler with generated tones, the energy scale with known levels, and a live
 * recording with a tone played into the test microphone. The resampler tests send a tone through
 * in device-like chunks and measure what comes out, both at one frequency and as a whole. The
 * microphone test starts the recorder first, feeds the pipe from a second thread and waits in the
 * event loop, then stops recording before it judges length, level and pitch.
 */
#include "platform/speech/audio_resampler.h"
#include "platform/speech/qt_audio_input.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace {

std::vector<float> sine(int rate, double hertz, double seconds, float peak) {
    std::vector<float> samples(std::size_t(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = peak * float(std::sin(2 * std::numbers::pi * hertz * double(i) / rate));
    }
    return samples;
}

double rms(std::span<const float> samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return std::sqrt(sum / double(samples.size()));
}

// The amplitude of `hertz` in `samples` (a single DFT bin).
double amplitudeAt(std::span<const float> samples, int rate, double hertz) {
    double real = 0;
    double imaginary = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hertz * double(i) / rate;
        real += samples[i] * std::cos(phase);
        imaginary += samples[i] * std::sin(phase);
    }
    // A sine of peak A sums to A·N/2 against its own frequency, so 2/N gives back A. The
    // hypotenuse of both sums makes the phase irrelevant, so the delay of the resampler does not
    // matter.
    return 2 * std::hypot(real, imaginary) / double(samples.size());
}

// A second of a tone through the resampler, without the filter's start-up.
std::vector<float> resampled(int rate, double hertz, float peak) {
    AudioResampler resampler(rate, AudioInput::kSampleRate);
    std::vector<float> output;
    const std::vector<float> input = sine(rate, hertz, 1.2, peak);
    // In uneven chunks, as a device delivers them.
    for (std::size_t at = 0; at < input.size(); at += 997) {
        // At 48,000 Hz the 57,600 samples make 57 chunks of 997 and a last one of 771, so the
        // filter has to carry its state from one call to the next.
        const std::vector<float> chunk = resampler.process(
            std::span<const float>(input).subspan(at, std::min<std::size_t>(997, input.size() - at)));
        output.insert(output.end(), chunk.begin(), chunk.end());
    }
    // Of the 1.2 seconds a tenth is dropped, which leaves a margin above the full second the pitch
    // test asks for.
    return std::vector<float>(output.begin() + AudioInput::kSampleRate / 10, output.end());
}

class AudioResamplerTest : public ::testing::TestWithParam<int> {};

TEST_P(AudioResamplerTest, KeepsPitchAndLevelOfSpeechBand) {
    const int rate = GetParam();
    const std::vector<float> output = resampled(rate, 1000, 0.5f);
    ASSERT_GE(output.size(), std::size_t(AudioInput::kSampleRate));
    EXPECT_NEAR(amplitudeAt(output, AudioInput::kSampleRate, 1000), 0.5, 0.01);
    EXPECT_LT(amplitudeAt(output, AudioInput::kSampleRate, 1100), 0.01);
    // The level of a sine is its peak over √2. This counts everything in the output, so noise or
    // harmonics that the single-frequency check misses would show up here.
    EXPECT_NEAR(20 * std::log10(rms(output) / (0.5 / std::sqrt(2.0))), 0, 0.1);
}

class AudioDownsamplerTest : public ::testing::TestWithParam<int> {};

TEST_P(AudioDownsamplerTest, RemovesWhatSixteenKilohertzCannotCarry) {
    const int rate = GetParam();
    const std::vector<float> output = resampled(rate, 10'000, 0.5f);
    // 10 kHz lies above half of 16 kHz and would fold down to 6 kHz if it were not filtered out.
    // -40 dB leaves at most a hundredth of the amplitude.
    EXPECT_LT(20 * std::log10(rms(output) / (0.5 / std::sqrt(2.0))), -40);
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioResamplerTest, ::testing::Values(48'000, 44'100, 22'050, 8'000));
// 8,000 Hz is left out because input at that rate cannot hold a 10 kHz tone; 22,050 Hz still can.
INSTANTIATE_TEST_SUITE_P(Rates, AudioDownsamplerTest, ::testing::Values(48'000, 44'100, 22'050));

TEST(AudioInputEnergy, FollowsDecibelsBelowFullScale) {
    const std::vector<float> silence(1600, 0.0f);
    EXPECT_EQ(AudioInput::relativeEnergy(silence), 0.0f);
    // A sine of peak 1 is -3 dBFS; one of peak 10^(-30/20)·√2 is -30 dBFS.
    EXPECT_NEAR(AudioInput::relativeEnergy(sine(16000, 440, 0.1, 1.0f)), 57.0 / 60, 0.01);
    EXPECT_NEAR(AudioInput::relativeEnergy(sine(16000, 440, 0.1, float(std::pow(10, -1.5) * std::sqrt(2.0)))),
                0.5, 0.01);
    // A peak of 1e-4 is about -83 dBFS, below the -60 dBFS floor of the scale, so the result is
    // held at exactly 0.
    EXPECT_EQ(AudioInput::relativeEnergy(sine(16000, 440, 0.1, 1e-4f)), 0.0f);
}

// scripts/with-test-desktop gives the desktop one microphone, fed through a pipe.
TEST(QtAudioInputTest, RecordsTheDefaultMicrophone) {
    const QString pipe = qEnvironmentVariable("TEST_MICROPHONE_PIPE");
    if (pipe.isEmpty()) {
        GTEST_SKIP() << "no test microphone: run under scripts/with-test-desktop";
    }
    QtAudioInput input;
    ASSERT_EQ(input.start(), std::nullopt);

    // Writing to a pipe can block, while the recorder needs this thread's event loop, so the tone
    // comes from a thread of its own.
    std::thread speaker([pipe] {
        QFile microphone(pipe);
        if (!microphone.open(QIODevice::WriteOnly)) {
            return;
        }
        for (const float sample : sine(16000, 440, 1.5, 0.5f)) {
            const auto value = qint16(std::lround(sample * 32767));
            microphone.write(reinterpret_cast<const char*>(&value), 2);
        }
    });
    const bool heard = QTest::qWaitFor([&] { return input.samples().size() >= 16000; }, 10'000);
    // Join before the assertions: a fatal one returns from the test, and destroying a thread that
    // is still joinable ends the process.
    speaker.join();
    input.stop();

    ASSERT_TRUE(heard) << input.samples().size() << " samples recorded";
    EXPECT_EQ(input.samples().size() % AudioInput::kBufferSamples, 0u);
    const auto loud = std::max_element(input.energies().begin(), input.energies().end());
    // A peak of 0.5 is about -9 dBFS, so the loudest buffer should be near (60 - 9) / 60 = 0.85.
    EXPECT_NEAR(*loud, (20 * std::log10(0.5 / std::sqrt(2.0)) + 60) / 60, 0.03);
    EXPECT_NEAR(amplitudeAt(std::span<const float>(input.samples()).last(8000), 16000, 440), 0.5, 0.05);
}

}  // namespace
