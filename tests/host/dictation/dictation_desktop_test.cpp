#include "host/dictation/voice_manager.h"
#include "host/dictation/x11_text_paster.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/permissions_service.h"

#include "core/services/native_voice_service.h"
#include "engine/engine.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/speech/qt_audio_input.h"
#include "platform/speech/whisper_engine.h"
#include "platform/time/clock.h"

#include "support/spoken_sentence.h"
#include "support/whisper_test_model.h"
#include "support/x11_typist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

constexpr std::uint32_t kDictationKey = 0xffe5;

// The whole way of a CapsLock hold: the grabbed key, the real microphone (the test desktop's pipe),
// whisper.cpp on a model of random weights, and the App's voice client on the other end of the channels.
TEST(DictationOnTheDesktop, CapsLockHoldDictatesThroughTheEngineToTheApp) {
    const QString pipe = qEnvironmentVariable("TEST_MICROPHONE_PIPE");
    if (pipe.isEmpty()) {
        GTEST_SKIP() << "no test microphone: run under scripts/with-test-desktop";
    }
    const std::vector<float> speech = spokenSentence();
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox made no speech";
    QTemporaryDir documents;
    SpeechModelStore models(documents.path(), QUrl());
    const QString folder = models.variantFolder(QStringLiteral("openai_whisper-base"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WhisperTestModel::write(folder + QStringLiteral("/ggml-base.bin"), WhisperTestModel::tiny()));

    Engine engine;
    VoiceManager manager({&Clock::system(), [] { return std::make_unique<WhisperEngine>(); },
                          std::make_unique<QtAudioInput>(), std::make_unique<X11TextPaster>(Clock::system()),
                          std::move(models), nullptr});
    manager.setup(engine.hostMessenger());
    NativeVoiceService voice(engine.appMessenger());
    QStringList statuses;
    QStringList texts;
    QObject::connect(&voice, &NativeVoiceService::statusReceived,
                     [&](const QString& status) { statuses.append(status); });
    QObject::connect(&voice, &NativeVoiceService::textReceived,
                     [&](const QString& text) { texts.append(text); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return manager.modelState() == VoiceManager::ModelState::loaded; }, 30'000));

    PermissionsService permissions;
    CapsLockMonitor capsLock(Clock::system());
    AppDelegate delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(), capsLock,
                         permissions);
    delegate.setVoiceManager(&manager);
    delegate.startCapsLockMonitor();
    ASSERT_TRUE(capsLock.isStarted());

    Typist typist;
    typist.key(kDictationKey, true);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(QStringLiteral("listening")); }, 10'000));
    std::thread speaker([&pipe, &speech] {
        QFile microphone(pipe);
        if (microphone.open(QIODevice::WriteOnly)) {
            for (const float sample : speech) {
                const auto value = qint16(std::lround(sample * 32767));
                microphone.write(reinterpret_cast<const char*>(&value), 2);
            }
        }
    });
    QTest::qWait(1500);
    typist.key(kDictationKey, false);
    typist.sync();
    const bool done = QTest::qWaitFor(
        [&] { return statuses.contains(QStringLiteral("stopped")) && !texts.isEmpty(); }, 60'000);
    speaker.join();
    capsLock.stop();

    ASSERT_TRUE(done) << statuses.join(u',').toStdString();
    EXPECT_EQ(statuses.first(), QStringLiteral("listening"));
    EXPECT_FALSE(texts.constLast().contains(QLatin1String("[_"))) << texts.constLast().toStdString();
    EXPECT_FALSE(manager.isRecording());
}

}  // namespace
