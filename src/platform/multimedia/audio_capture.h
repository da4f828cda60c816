#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>

/// A recording of the desktop's default audio input, handed over as mono float samples.
class AudioCapture {
public:
    /// Gets each read of mono samples at sampleRate(), from the event loop, never inside start().
    using SamplesHandler = std::function<void(std::span<const float>)>;

    virtual ~AudioCapture() = default;

    /// Starts recording at `preferredRate` in mono float when the device takes it, else in the device's
    /// own format mixed down to mono; the reason when it cannot start.
    virtual std::optional<QString> start(int preferredRate, SamplesHandler onSamples) = 0;
    /// The rate of the samples handed over; valid after a successful start.
    virtual int sampleRate() const = 0;
    /// Ends the recording; nothing more is handed over.
    virtual void stop() = 0;
};
