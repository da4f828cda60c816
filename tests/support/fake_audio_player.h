#pragma once

#include "platform/media/audio_player.h"

#include <exception>

/// An audio player whose reports the test makes; its stop throws what the test gives it.
class FakeAudioPlayer final : public AudioPlayer {
public:
    void stop() override {
        ++stops;
        if (stopFailure) {
            std::rethrow_exception(stopFailure);
        }
    }
    void release() override { Q_EMIT stateChanged(State::disposed); }

    void report(State state) { Q_EMIT stateChanged(state); }
    void reportPosition(qint64 milliseconds) { Q_EMIT positionChanged(milliseconds); }
    void reportDuration(qint64 milliseconds) { Q_EMIT durationChanged(milliseconds); }

    int stops = 0;
    std::exception_ptr stopFailure;
};
