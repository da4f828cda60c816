/*
 * Drives a manager inside a simulated world and checks two kinds of request: a screenshot, asked
 * for directly or through the overlay's view model, and a stop that arrives through that view
 * model. Time is moved with advance() after each request, so delayed work gets its turn before the
 * events, statuses and recording flag are read.
 */
#include "host/dictation/voice_manager.h"
#include "host/dictation/voice_overlay_view_model.h"

#include "host/dictation/voice_world.h"
#include "host/host_log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(VoiceScreenshotRequest, LogsItsRectangleWithAFractionDigitOnEachNumber) {
    VoiceWorld world;
    HostLogCapture log;
    world.manager->takeScreenshot(QRectF(120, 80.5, 400, 300));
    EXPECT_EQ(log.count(QStringLiteral(
                  "[VoiceManager] 📸 Taking screenshot of rect: (120.0, 80.5, 400.0, 300.0)")),
              1);
    world.advance(200ms);
    EXPECT_FALSE(world.kinds().contains(QStringLiteral("screenshot")))
        << "without a window nothing is captured";
}

TEST(VoiceScreenshotRequest, IsRefusedInWhisperFlowAndDictationGoesOn) {
    VoiceWorld world;
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    ASSERT_EQ(world.call(QStringLiteral("startListening"),
                         QVariantMap{{QStringLiteral("mode"), QStringLiteral("whisperFlow")}}),
              QStringLiteral("true"));
    // The capture begins after the start, because the comparison below takes the whole log: a line
    // logged by the start itself would break the equality.
    HostLogCapture log;
    world.manager->overlayViewModel()->onScreenshotTaken(QRectF(0, 0, 10, 10));
    world.advance(200ms);
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("[VoiceManager] 🚫 Screenshot blocked in Dezaziv Ivez mode")});
    EXPECT_TRUE(world.manager->isRecording());
    world.manager->stopListening();
    world.advance(300ms);
}

TEST(VoiceOverlayCallbacks, StopDictationThroughTheViewModel) {
    VoiceWorld world;
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    ASSERT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    world.manager->overlayViewModel()->onStopListening();
    world.advance(300ms);
    EXPECT_FALSE(world.manager->isRecording());
    EXPECT_EQ(world.statuses().count(QStringLiteral("stopped")), 1);
}

}  // namespace
