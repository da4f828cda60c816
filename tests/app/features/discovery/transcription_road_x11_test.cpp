// The transcription page on a real X server, in the app's router beside the chat: speech from the WAV-fed
// microphone (espeak-ng's voice), recorded, transcribed live and from the file by FakeSpeechEngine, saved,
// listed again after a restart, copied to the X clipboard and taken to the chat's input bar.

#include "features/discovery/page/new_transcription_page.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/ai_input.h"

#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/persona_storage_service.h"
#include "data/services/context_analysis_service.h"
#include "data/services/file_picker_service.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/click_shown.h"
#include "support/desktop_wait.h"
#include "support/screenshot.h"
#include "support/spoken_sentence.h"

#include "transcription_world.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Opens the transcription page through the real router, clicks its buttons as a user would and
// follows one text from the recording to the clipboard, the history and the chat input. The
// fixture registers in the app-wide locator what the pages look up there, and puts the navigator
// into a shown window. Time is simulated: the settle helpers move the clock on in small steps
// while worker threads get short slices of real time. A step that depends on those workers is
// therefore waited for by its visible result, not by a fixed delay.
constexpr char kSpoken[] = "please write down what i say during this short test";

class TranscriptionRoadTest : public HomeCubitFixture {
protected:
    // The world takes the speech samples by name from a member, which works because speech is
    // declared before world and so is initialized first.
    TranscriptionRoadTest() : world(speech) {
        // Each pass answers with the same sentence, whatever its number, so the live text and the
        // text from the file can be compared with one constant.
        world.rig.reply = [](std::size_t) { return QString::fromLatin1(kSpoken); };
        const std::shared_ptr<Box> box = locator.get<Box>();
        ServiceLocator& app = serviceLocator();
        // The box comes from the fixture's own locator and is registered again in the app-wide
        // one, so both hand out the same box.
        app.registerLazySingleton<Box>([box] { return box; });
        auto personas =
            std::make_shared<PersonaCubit>(std::make_shared<PersonaStorageService>(locator), clock);
        auto contexts =
            std::make_shared<ContextCubit>(std::make_shared<ContextAnalysisService>(gatewayService), clock);
        app.registerLazySingleton<PersonaCubit>([personas] { return personas; });
        app.registerLazySingleton<ContextCubit>([contexts] { return contexts; });
        // A factory, not a singleton: each opened page gets a new cubit with services taken from
        // the world at that moment. That is how the page opened after restartHistory() comes to
        // read the reopened history.
        app.registerFactory<AudioTranscriptionCubit>(
            [this] { return std::make_shared<AudioTranscriptionCubit>(world.services()); });
        auto* scope = new CubitScope(m_window.root.get());
        scope->provide<HomeCubit>(cubit, false);
        scope->provide<FileAttachmentCubit>(m_attachments, false);
        m_toasts = new ToastHost(m_window.root.get(), clock);
        m_window.layout->setContentsMargins(0, 0, 0, 0);
        // The router runs on the simulated clock too, so settle() also moves on whatever the
        // router times with it.
        m_router->setClock(world.rig.clock);
        m_window.add(m_router->router().navigator());
        GlobalMessageService::setNavigator(m_router->router().navigator());
        m_window.root->show();
        m_router->router().go(QStringLiteral("/home"));
        settleEvents();
    }

    ~TranscriptionRoadTest() override {
        // The global message service drops its navigator first, as the window is about to be
        // destroyed. The router goes after the window that shows its navigator, and the app-wide
        // locator is emptied last so the next test can register its own entries.
        GlobalMessageService::setNavigator(nullptr);
        m_window.root.reset();
        m_router.reset();
        settleEvents();
        QCoro::waitFor(serviceLocator().reset());
    }

    NewTranscriptionPage* openPage() {
        // Pushes on top of /home instead of replacing it, so a later pop() returns to the chat.
        // The result is null when no page was built.
        m_router->router().push(QStringLiteral("/discovery/new-transcription"));
        settle();
        return m_window.root->findChild<NewTranscriptionPage*>();
    }

    // Each round advances 100 ms of simulated time, then sleeps 300 microseconds so worker threads
    // can run, then handles events. The default 20 rounds are 2 simulated seconds but only about 6
    // ms of real sleep.
    void settle(int rounds = 20) {
        for (int round = 0; round < rounds; ++round) {
            world.rig.advance(100ms);
            QThread::usleep(300);
            settleEvents();
        }
    }

    /// Moves the clock on and runs the event loop until `done` holds, which the workers behind the page
    /// (the recording, the speech passes, the store) reach in their own time; false when that does not
    /// happen within kDesktopWaitMs.
    template <typename Done>
    bool settleUntil(Done done) {
        // The deadline counts real time, not the simulated clock, so advancing the clock quickly
        // doesn't use up the wait.
        const QDeadlineTimer deadline(kDesktopWaitMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            settle(1);
        }
        settleEvents();
        return true;
    }

    template <typename W = QWidget>
    W* find(const QString& name) const {
        return m_window.root->findChild<W*>(name);
    }

    // Must stay above world, whose initializer reads it.
    const std::vector<float> speech = spokenSentence();
    TranscriptionWorld world;
    std::shared_ptr<FileAttachmentCubit> m_attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>());
    KitHarness m_window{{800, 1000}};
    // Held by pointer so the destructor can release it at a chosen point, after the window.
    std::unique_ptr<MainRouter> m_router = std::make_unique<MainRouter>(nullptr, nullptr);
    ToastHost* m_toasts = nullptr;
};

}  // namespace

TEST_F(TranscriptionRoadTest, RecordsSavesListsCopiesAndTakesTheTextToTheChat) {
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox made no speech";
    NewTranscriptionPage* page = openPage();
    ASSERT_NE(page, nullptr);
    clickShown(find(QStringLiteral("startRecordingButton")));
    // Thirty rounds, or 3 simulated seconds, for the recording to get going.
    settle(30);
    ASSERT_TRUE(page->cubit()->state().isRecording);
    EXPECT_TRUE(settleUntil([this] {
        return find<QLabel>(QStringLiteral("liveText"))->text().contains(QString::fromLatin1(kSpoken));
    })) << "the live transcription never showed";
    TestScreenshots::save(m_window.root.get(), QStringLiteral("transcription_road_recording"));

    clickShown(find(QStringLiteral("stopRecordingButton")));
    // The stop saves the transcript and then reads the history again, whose new row shows after.
    ASSERT_TRUE(settleUntil([page, this] {
        // The size is tested before element 0 is read, so the condition is safe to evaluate while
        // the history is still empty.
        const AudioTranscriptionState& state = page->cubit()->state();
        return !state.isRecording && state.transcriptionHistory.size() == 1 &&
               find(QStringLiteral("historyItem_") + state.transcriptionHistory[0].id) != nullptr;
    })) << "the recording was never saved and listed";
    // A copy, since the page and its cubit are left behind before the id is used again.
    const AudioTranscriptionState done = page->cubit()->state();
    ASSERT_EQ(done.transcriptionResult, QString::fromLatin1(kSpoken));
    const QString id = done.transcriptionHistory[0].id;
    TestScreenshots::save(m_window.root.get(), QStringLiteral("transcription_road_done"));

    clickShown(find(QStringLiteral("copyTextButton")));
    EXPECT_TRUE(settleUntil([] { return QApplication::clipboard()->text() == QLatin1String(kSpoken); }))
        << QApplication::clipboard()->text().toStdString();

    // The next start of the app: the box opened anew on the same folder, a new page.
    m_router->router().pop();
    settleEvents();
    // Done after the first page has been popped and before the next one opens, so only the new
    // page's cubit works on the reopened history.
    world.restartHistory();
    page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([page, this, &id] {
        return !page->cubit()->state().transcriptionHistory.isEmpty() &&
               find(QStringLiteral("historyItem_") + id) != nullptr;
    })) << "the saved transcription is not listed after the restart";
    ASSERT_EQ(page->cubit()->state().transcriptionHistory.size(), 1);
    EXPECT_EQ(page->cubit()->state().transcriptionHistory[0].id, id);

    AudioTranscriptionState shownResult = page->cubit()->state();
    // The new page lists the saved entry but has made no recording of its own, so a state with a
    // result is drawn directly to give the copy-to-chat button a text. The cubit's own state is
    // not changed by this.
    shownResult.transcriptionResult = QString::fromLatin1(kSpoken);
    page->render(shownResult);
    settleEvents();
    // The earlier copy left the same sentence on the clipboard. Clearing it makes the last
    // clipboard check prove that this button wrote the text.
    QApplication::clipboard()->clear();
    clickShown(find(QStringLiteral("copyToChatButton")));
    // Waits for both halves of the handover: the page has gone, and the chat input holds the text.
    ASSERT_TRUE(settleUntil([this] {
        const auto* input = m_window.root->findChild<AIInput*>();
        return m_window.root->findChild<NewTranscriptionPage*>() == nullptr && input != nullptr &&
               input->text() == QLatin1String(kSpoken);
    })) << m_router->router().currentLocation().toStdString();
    // Keeps only what stands before the first question mark, so a location such as "/home?x=1"
    // still counts as "/home".
    EXPECT_EQ(m_router->router().currentLocation().section(u'?', 0, 0), QStringLiteral("/home"));
    EXPECT_EQ(m_window.root->findChild<NewTranscriptionPage*>(), nullptr);
    auto* input = m_window.root->findChild<AIInput*>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), QString::fromLatin1(kSpoken));
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromLatin1(kSpoken));
    TestScreenshots::save(m_window.root.get(), QStringLiteral("transcription_road_chat"));
}
