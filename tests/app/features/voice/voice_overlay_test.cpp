/*
 * Feeds scripted host events through the voice service to the overlay and checks what the overlay
 * passes on. The input target, the file target and the plain text callback all write to one list,
 * so a test compares the order of calls as well as their content. The harness builds the host,
 * service, targets and overlay together, and settles the host after each event, because delivery
 * is not finished when the event is sent.
 */
#include "features/voice/widgets/voice_overlay.h"
#include "core/services/native_voice_service.h"
#include "core/state/cubit_scope.h"
#include "features/voice/voice_input_targets.h"

#include "support/scripted_host.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for the chat and attachment holders, which record what the overlay hands them.
struct RecordingTargets : VoiceInputTarget, SelectedFilesTarget {
    void triggerInputCommit() override { calls.append(QStringLiteral("commit")); }
    void updateVoiceInputText(std::optional<QString> text) override {
        calls.append(QStringLiteral("text ") + text.value_or(QStringLiteral("<none>")));
    }
    QCoro::Task<> processSelectedFiles(QList<QFileInfo> files) override {
        for (const QFileInfo& file : files) {
            calls.append(QStringLiteral("attach ") + file.filePath());
        }
        // Makes this a coroutine although it awaits nothing, so it finishes without suspending for
        // work of its own.
        co_return;
    }
    QStringList calls;
};

struct VoiceOverlayHarness {
    explicit VoiceOverlayHarness(bool withHolders = true) {
        // Without holders the overlay finds no scope above it, but the callback still records into
        // targets.
        if (withHolders) {
            auto* scope = new CubitScope(&root);
            scope->provideAs<VoiceInputTarget>(targets);
            scope->provideAs<SelectedFilesTarget>(targets);
        }
        overlay = new VoiceOverlay(
            voice, [this](const QString& text) { targets->calls.append(QStringLiteral("callback ") + text); },
            &root);
        ScriptedHost::settle();
    }
    // The overlay's stop request on its way out is answered before the host goes.
    ~VoiceOverlayHarness() {
        // A test may have deleted the overlay already. The QPointer is then null and this delete
        // does nothing.
        delete overlay;
        ScriptedHost::settle();
    }

    // Builds an event with a type and one value. For example, send("text", "text", "hel") sends
    // {type: text, text: hel}.
    void send(const char* type, const char* key, const QString& value) {
        host.sendEvent(
            QVariantMap{{QStringLiteral("type"), QString::fromUtf8(type)}, {QString::fromUtf8(key), value}});
        ScriptedHost::settle();
    }

    // The order matters: the voice service is built on the host's app, and the overlay on the
    // service and the root. Destruction runs the other way.
    ScriptedHost host;
    NativeVoiceService voice{host.app};
    std::shared_ptr<RecordingTargets> targets = std::make_shared<RecordingTargets>();
    QWidget root;
    QPointer<VoiceOverlay> overlay;
};

TEST(VoiceOverlayTest, onlyListeningCommitsTheTypedText) {
    VoiceOverlayHarness h;
    h.send("status", "status", QStringLiteral("listening"));
    h.send("status", "status", QStringLiteral("stopped"));
    h.send("status", "status", QStringLiteral("error: PlatformException(MIC, gone, null)"));
    EXPECT_EQ(h.targets->calls, QStringList{QStringLiteral("commit")});
    // The overlay takes up no room, whatever the status.
    EXPECT_EQ(h.overlay->size(), QSize(0, 0));
}

TEST(VoiceOverlayTest, eachTextGoesToTheInputThenToTheCallback) {
    VoiceOverlayHarness h;
    h.send("text", "text", QStringLiteral("hel"));
    h.send("text", "text", QStringLiteral("hello there"));
    EXPECT_EQ(h.targets->calls,
              (QStringList{"text hel", "callback hel", "text hello there", "callback hello there"}));
}

TEST(VoiceOverlayTest, aScreenshotCommitsAndAttachesOnlyAFileThatExists) {
    VoiceOverlayHarness h;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("screenshot_1.png"));
    h.send("screenshot", "path", missing);
    // The commit comes even though the file is missing; only the attaching depends on it.
    EXPECT_EQ(h.targets->calls, QStringList{QStringLiteral("commit")});

    const QString present = dir.filePath(QStringLiteral("screenshot_2.png"));
    QFile file(present);
    // Opening for writing creates an empty file, which is enough, since existence is what counts.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    h.targets->calls.clear();
    h.send("screenshot", "path", present);
    EXPECT_EQ(h.targets->calls, (QStringList{QStringLiteral("commit"), QStringLiteral("attach ") + present}));
    EXPECT_TRUE(QFile::exists(present)) << "the host's file stays where it was written";
}

TEST(VoiceOverlayTest, goingAwayStopsDictationAndDropsLaterEvents) {
    VoiceOverlayHarness h;
    // Takes out the calls made so far, so the next list holds only what the deletion causes.
    h.host.takeCalls();
    delete h.overlay;
    ScriptedHost::settle();
    EXPECT_EQ(h.host.takeCalls(), QStringList{QStringLiteral("voice:stopListening")});
    // The service is still alive and gets this event, but the overlay's callback must no longer
    // run.
    h.send("text", "text", QStringLiteral("late"));
    EXPECT_TRUE(h.targets->calls.isEmpty()) << h.targets->calls.join(u',').toStdString();
}

TEST(VoiceOverlayTest, withoutHoldersAboveItTheTextStillReachesTheCallback) {
    VoiceOverlayHarness h(false);
    h.send("status", "status", QStringLiteral("listening"));
    h.send("text", "text", QStringLiteral("hi"));
    // The listening status leaves no entry, because there is no target to commit to.
    EXPECT_EQ(h.targets->calls, QStringList{QStringLiteral("callback hi")});
}

}  // namespace
