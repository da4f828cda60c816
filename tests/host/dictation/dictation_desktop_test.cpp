/*
 * Drives dictation on a real test desktop, from the key press on the X server to what the App's
 * NativeVoiceService hears. CapsLockMonitor sees the key, AppDelegate turns the hold into a start
 * and a stop of VoiceManager, and statuses and texts cross paired messengers to the App's side.
 * The first test speaks into the microphone pipe once the model is loaded; the second keeps the
 * model's download waiting on a promise, so that the key comes up before the load ends. The order
 * matters in both: listeners and delegate are wired before the monitor starts, and each further
 * key event waits for a state the previous one brought about.
 */
#include "host/dictation/voice_manager.h"
#include "host/dictation/x11_text_paster.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/main_host_window.h"
#include "host/general/overlay_panel_window.h"
#include "host/general/permissions_service.h"

#include "core/services/native_voice_service.h"
#include "core/services/overlay_manager_service.h"
#include "engine/binary_messenger.h"
#include "engine/engine.h"
#include "engine/engine_view.h"
#include "platform/desktop/x11_workspace.h"
#include "platform/speech/qt_audio_input.h"
#include "platform/speech/whisper_engine.h"
#include "platform/time/clock.h"

#include "support/await_task.h"
#include "support/desktop_client.h"
#include "support/fake_desktop.h"
#include "support/local_http_server.h"
#include "support/peer_app.h"
#include "support/settle_events.h"
#include "support/spoken_sentence.h"
#include "support/whisper_test_model.h"
#include "support/x11_keysyms.h"
#include "support/x11_typist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

namespace {

constexpr std::uint32_t kDictationKey = Keysym::kCapsLock;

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
    // The store gets an empty URL, so the model has to be on disk: it is written into the folder
    // the store itself names, before the manager is set up and looks for it.
    SpeechModelStore models(documents.path(), QUrl());
    const QString folder = models.variantFolder(QStringLiteral("openai_whisper-base"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WhisperTestModel::write(folder + QStringLiteral("/ggml-base.bin"), WhisperTestModel::tiny()));

    Engine engine;
    // The last field is the overlay factory. It stays null, as this test follows the dictation
    // through statuses and texts alone.
    VoiceManager manager({&Clock::system(), [] { return std::make_unique<WhisperEngine>(); },
                          std::make_unique<QtAudioInput>(), std::make_unique<X11TextPaster>(Clock::system()),
                          std::move(models), nullptr});
    manager.setup(engine.hostMessenger());
    NativeVoiceService voice(engine.appMessenger());
    QStringList statuses;
    QStringList texts;
    // Connected before the model is ready and before any key, so that the first status in the list
    // really is the first one sent.
    QObject::connect(&voice, &NativeVoiceService::statusReceived,
                     [&](const QString& status) { statuses.append(status); });
    QObject::connect(&voice, &NativeVoiceService::textReceived,
                     [&](const QString& text) { texts.append(text); });
    // The key must wait for the loaded model: a start during the load would report loading_model
    // first, and the check of the first status at the end would fail.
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
    // Speech written before the host records could be lost, so the speaker starts only after the
    // App has heard that listening began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statuses.contains(QStringLiteral("listening")); }, 10'000));
    // A write to a full pipe blocks, and this thread has to keep the event loop running for the
    // statuses, so the samples go out from a thread of their own. It reads pipe and speech by
    // reference and must be joined before they go out of scope.
    std::thread speaker([&pipe, &speech] {
        QFile microphone(pipe);
        if (microphone.open(QIODevice::WriteOnly)) {
            for (const float sample : speech) {
                // Scales a sample from the range -1 to 1 to signed 16 bits: 1.0 becomes 32767, and
                // 0.5 becomes 16383.5, which lround takes to 16384.
                const auto value = qint16(std::lround(sample * 32767));
                microphone.write(reinterpret_cast<const char*>(&value), 2);
            }
        }
    });
    // Keeps the key down for 1.5 seconds with the event loop running, so the release below ends a
    // hold during which sound has come in.
    QTest::qWait(1500);
    typist.key(kDictationKey, false);
    typist.sync();
    // The result is kept in a variable and asserted after the join. An ASSERT that returned here
    // would destroy a thread still joinable, which ends the whole process.
    const bool done = QTest::qWaitFor(
        [&] { return statuses.contains(QStringLiteral("stopped")) && !texts.isEmpty(); }, 60'000);
    speaker.join();
    capsLock.stop();

    ASSERT_TRUE(done) << statuses.join(u',').toStdString();
    EXPECT_EQ(statuses.first(), QStringLiteral("listening"));
    // Random weights make the words unpredictable, so the text is checked for one thing:
    // whisper.cpp's special tokens, written like [_BEG_], must not reach the App.
    EXPECT_FALSE(texts.constLast().contains(QLatin1String("[_"))) << texts.constLast().toStdString();
    EXPECT_FALSE(manager.isRecording());
}

// A CapsLock hold released while the speech model still downloads at start-up: the loading card shows
// over the editor in front, and neither the release nor the load's end takes the editor's keyboard.
TEST(DictationOnTheDesktop, AHoldReleasedWhileTheModelLoadsLeavesTheKeyboardWithTheApplicationInFront) {
    QTemporaryDir files;
    const QString modelPath = files.filePath(QStringLiteral("model.bin"));
    ASSERT_TRUE(WhisperTestModel::write(modelPath, WhisperTestModel::tiny()));
    QFile modelFile(modelPath);
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    const QByteArray model = modelFile.readAll();
    // The model host answers only once the test lets it, so the load outlasts the hold.
    std::promise<void> answer;
    // A shared_future can be copied into the handler and waited on again, should the server be
    // asked more than once.
    const std::shared_future<void> answered = answer.get_future().share();
    bool answerSent = false;
    const auto sendTheModel = [&] {
        // Runs twice in a passing test, by hand and from the scope guard. std::exchange hands back
        // the old flag, so the second call sees true and skips set_value, which would throw on a
        // promise already kept.
        if (!std::exchange(answerSent, true)) {
            answer.set_value();
        }
    };
    const auto sendOnExit = qScopeGuard(sendTheModel);
    LocalHttpServer server;
    server.onHandler(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"),
                     [answered, model](const RecordedRequest&) {
                         // Blocks the thread that runs the handler until the promise is kept. This
                         // cannot be the test's thread, which keeps the promise further down.
                         answered.wait();
                         ScriptedReply reply = ScriptedReply::raw(200, model);
                         reply.contentType = "application/octet-stream";
                         return reply;
                     });
    SpeechModelStore models(files.filePath(QStringLiteral("documents")),
                            server.baseUrl().resolved(QUrl(QStringLiteral("/ggml-base.bin"))),
                            {QStringLiteral("ggml-base.bin"), model.size(),
                             QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex()});

    DesktopClient editor(QStringLiteral(QUILLOX_GTK_PEER_PATH), {QStringLiteral("Notes")});
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(activateWindow(editor.windowId()));

    BinaryMessenger app;
    BinaryMessenger host;
    BinaryMessenger::connectPair(app, host);
    VoiceManager manager({&Clock::system(), [] { return std::make_unique<WhisperEngine>(); },
                          std::make_unique<QtAudioInput>(), std::make_unique<X11TextPaster>(Clock::system()),
                          std::move(models), nullptr});
    manager.setup(host);
    PermissionsService permissions;
    CapsLockMonitor capsLock(Clock::system());
    AppDelegate delegate(Clock::system(), X11Workspace::shared(), FocusTracker::shared(), capsLock,
                         permissions);
    EngineView view;
    MainHostWindow window{view};
    window.setupOverlayChannel(host);
    delegate.registerMainHostWindow(window, host);
    delegate.setVoiceManager(&manager);

    NativeVoiceService voice(app);
    FakeWindowControl appWindow;
    FakeTrayIcon tray;
    FakeGlobalHotKeys keys;
    OverlayManagerService::Parts parts;
    // The App's window, tray and hot keys are fakes, while messenger and voice service are the
    // real ones, so the statuses still travel from the host over the channel.
    parts.messenger = &app;
    parts.window = &appWindow;
    parts.tray = &tray;
    parts.hotKeys = &keys;
    parts.voice = &voice;
    parts.clock = &Clock::system();
    OverlayManagerService overlay(parts);
    awaitTask(overlay.initialize());
    // One request at the server means that the download is under way and now hangs on the promise,
    // so the key press is sure to meet a loading model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, kDesktopWaitMs))
        << "the start-up download did not begin";
    // Whatever the set-up of window and overlay did to the active window, the editor has to be in
    // front when the key goes down.
    ASSERT_TRUE(activateWindow(editor.windowId()));

    delegate.startCapsLockMonitor();
    ASSERT_TRUE(capsLock.isStarted());
    Typist typist;
    typist.key(kDictationKey, true);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.currentMode() == AppMode::loading; }, kDesktopWaitMs));
    // Waits until the card is really on screen; a release before that would not show whether the
    // card takes the keyboard. The panel can still be null here, hence the first half of the
    // condition.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return delegate.overlayPanel() && delegate.overlayPanel()->windowHandle()->isExposed(); },
        kDesktopWaitMs));
    typist.key(kDictationKey, false);
    typist.sync();
    // The model is let go only after the App has heard of the stop, which fixes the order under
    // test: release first, end of the load second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.lastStatus() == u"stopped"; }, kDesktopWaitMs));

    sendTheModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !voice.isLoading(); }, 60'000)) << "the load did not end";
    EXPECT_EQ(manager.modelState(), VoiceManager::ModelState::loaded);
    // The card may still be sliding when the load ends. The keyboard is tested after the slide and
    // a few more rounds of events, when a late change of focus would have happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.overlayPanel()->isSliding(); }, kDesktopWaitMs));
    settleEvents(10);
    EXPECT_FALSE(manager.isRecording());
    // Typed through the X server, the letters go to whichever window holds the keyboard; the
    // editor reports "text ab" if both reached it.
    typist.typeLetter('a');
    typist.typeLetter('b');
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text ab"))) << "the keys went elsewhere";
    EXPECT_EQ(X11Workspace::shared().activeWindow(), editor.windowId());
    EXPECT_FALSE(delegate.overlayPanel()->isActiveWindow());
    capsLock.stop();
    delegate.overlayPanel()->hideImmediately();
}

}  // namespace
