/*
 * Drives the overlay manager from one AppMode to another with fake keys, tray, window, clock and a
 * scripted voice and overlay host, and checks the mode it lands in and the exact host calls made
 * on the way. Desktop wires these parts together and initializes the manager. The table rows bring
 * a fresh Desktop into a starting mode, act once or more, and compare. Events reach the manager
 * through queued work, so ScriptedHost::settle() has to follow a trigger before its outcome is
 * read.
 */
#include "core/services/overlay_manager_service.h"
#include "core/services/native_voice_service.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_desktop.h"
#include "support/scripted_host.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A complete, initialized manager on fakes. The manager holds pointers to the other members, so it
// is declared last and destroyed first; voice is built on host.app and therefore has to follow
// host.
struct Desktop {
    Desktop() {
        OverlayManagerService::Parts parts;
        parts.messenger = &host.app;
        parts.window = &window;
        parts.tray = &tray;
        parts.hotKeys = &keys;
        parts.voice = &voice;
        parts.clock = &clock;
        // Created in the body, when the members it points to are already constructed.
        manager = std::make_unique<OverlayManagerService>(parts);
        // Set-up is finished and its queued work delivered before a test starts, so every row
        // begins in normal mode with the keys registered.
        awaitTask(manager->initialize());
        ScriptedHost::settle();
    }

    AppMode mode() const { return manager->currentMode(); }
    // The keys are 'b' for the overlay, 'v' for voice and 'w' for whisperFlow. A key nobody
    // registered makes press() return false, which fails the test here instead of showing up later
    // as a wrong mode.
    void press(char key) {
        EXPECT_TRUE(keys.press(key));
        ScriptedHost::settle();
    }
    // Plays the host telling the App whether the window is now the overlay. The arguments are
    // free-form so that rows can send malformed reports.
    void report(const QVariant& arguments) {
        host.reportOverlay(arguments);
        ScriptedHost::settle();
    }

    ScriptedHost host;
    FakeWindowControl window;
    FakeTrayIcon tray;
    FakeGlobalHotKeys keys;
    FakeClock clock;
    NativeVoiceService voice{host.app};
    std::unique_ptr<OverlayManagerService> manager;
};

// A well-formed report, as opposed to the rows that send a string or an empty map.
QVariantMap isOverlay(bool value) {
    return {{QStringLiteral("isOverlay"), value}};
}

// One transition: arrange leads to the mode before, act to the mode after, and calls lists what
// the host was asked to do during act.
struct Case {
    // Becomes the test's name, so it needs to be unique within its suite instantiation and free of
    // spaces and punctuation.
    const char* name;
    // Runs on a Desktop that is already initialized, so what it changes, such as the tray's
    // availability, reaches the manager just if that is read later.
    std::function<void(Desktop&)> arrange;
    // Asserted before act, so a broken arrangement shows as such and not as a wrong transition.
    AppMode before;
    std::function<void(Desktop&)> act;
    AppMode after;
    // Compared as a whole list: an extra call, a missing one or a changed order fails the row.
    // Empty means that act must not call the host.
    QStringList calls;
};

// From normal mode the first press shows the panel.
void toOverlay(Desktop& d) {
    d.press('b');
}
// The second press hides the panel shown by the first, which leaves the App in the tray.
void toTray(Desktop& d) {
    d.press('b');
    d.press('b');
}
// With no panel shown before, dictation leaves the mode at voice; started from the overlay it ends
// in tray.
void toVoiceWithoutPanel(Desktop& d) {
    d.press('v');
}
// The model's state is set before the key, because it decides how the host answers the start.
void toLoading(Desktop& d) {
    d.host.model = ScriptedHost::Model::loading;
    d.press('v');
}
// For rows that begin in normal mode, where Desktop's constructor leaves off.
void nothing(Desktop&) {}
// A CapsLock hold and release while the model loads, then the panel hidden: the host queues and drops
// the start, and the App's loading flag stays on.
void heldAndReleasedWhileLoading(Desktop& d) {
    d.host.model = ScriptedHost::Model::loading;
    d.host.sendStatus(QStringLiteral("loading_model"));
    ScriptedHost::settle();
    d.host.sendStatus(QStringLiteral("stopped"));
    ScriptedHost::settle();
    // Hides the panel, so the row starts in tray while the loading flag is still set.
    d.press('b');
}

// These texts are how the scripted host records calls. The prefix separates overlay calls from
// voice calls, and the brackets mark a variant, so a show that takes the focus never compares
// equal to one that does not.
const QString kShow = QStringLiteral("overlay:showOverlayAnimated");
// The loading and failure cards leave the keyboard with the application in front.
const QString kShowWithoutFocus = QStringLiteral("overlay:showOverlayAnimated(withoutFocus)");
const QString kHide = QStringLiteral("overlay:hideOverlayAnimated");
const QString kStart = QStringLiteral("voice:startListening");
// Same method as kStart; the mark in brackets is what lets a row tell the two kinds of dictation
// apart.
const QString kStartWhisperFlow = QStringLiteral("voice:startListening(whisperFlow)");
const QString kStop = QStringLiteral("voice:stopListening");

// Holds no state: each row builds its own Desktop, so calls and modes do not leak from one to the
// next.
class OverlayModeTest : public ::testing::TestWithParam<Case> {};

TEST_P(OverlayModeTest, movesToTheNextModeWithTheseHostCalls) {
    const Case& c = GetParam();
    Desktop d;
    ASSERT_EQ(d.mode(), AppMode::normal);
    c.arrange(d);
    ASSERT_EQ(d.mode(), c.before);
    // Throws away the calls of set-up and arrange, leaving just those of act to compare. Without
    // it the row "overlayKeyInOverlay" would see the show from its arrangement in front of the
    // hide.
    d.host.takeCalls();
    c.act(d);
    EXPECT_EQ(d.mode(), c.after);
    EXPECT_EQ(d.host.takeCalls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Triggers, OverlayModeTest,
                         ::testing::Values(
                             Case{"overlayKeyInNormal",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) { d.press('b'); },
                                  AppMode::overlay,
                                  {kShow}},
                             Case{"overlayKeyInOverlay",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) { d.press('b'); },
                                  AppMode::tray,
                                  {kHide}},
                             Case{"trayLeftClickInTray",
                                  toTray,
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // The icon itself brings the panel back, without going
                                      // through the menu.
                                      d.tray.leftClick();
                                      ScriptedHost::settle();
                                  },
                                  AppMode::overlay,
                                  {kShow}},
                             Case{"voiceKeyInOverlayEndsInTrayAfterTheHideReport",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) { d.press('v'); },
                                  AppMode::tray,
                                  {kStart, kHide, kHide}},
                             Case{"voiceKeyBeforeAnyPanelStaysVoice",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) { d.press('v'); },
                                  AppMode::voice,
                                  {kStart, kHide, kHide}},
                             Case{"voiceKeyInVoiceStopsDictationAndShowsThePrompt",
                                  toVoiceWithoutPanel,
                                  AppMode::voice,
                                  [](Desktop& d) { d.press('v'); },
                                  AppMode::overlay,
                                  {kStop, kHide, kShow}},
                             Case{"whisperFlowKeyKeepsTheMode",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) { d.press('w'); },
                                  AppMode::normal,
                                  {kStart + QStringLiteral("(whisperFlow)")}},
                             Case{"hideOverlayEntry",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) {
                                      // The menu entry has to match the overlay key pressed in
                                      // overlay mode: one hide, then tray.
                                      d.tray.click(QStringLiteral("hide_overlay"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::tray,
                                  {kHide}},
                             Case{"showOverlayEntryWaitsForTheReport",
                                  toTray,
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // One show call is expected, and the mode is read after
                                      // settle(), once the host's report has come in.
                                      d.tray.click(QStringLiteral("show_overlay"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::overlay,
                                  {kShow}},
                             Case{"startVoiceEntry",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) {
                                      // Gives the same three calls and the same end in tray as the
                                      // voice key pressed in overlay mode.
                                      d.tray.click(QStringLiteral("start_voice"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::tray,
                                  {kStart, kHide, kHide}},
                             Case{"minimizeEntry",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) {
                                      // Leaves normal mode through a host call of its own, not
                                      // through the hide used for the panel.
                                      d.tray.click(QStringLiteral("minimize_to_tray"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::tray,
                                  {QStringLiteral("overlay:minimizeToTray")}},
                             Case{"closeButtonWithATray",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) {
                                      // With a tray to come back from, closing the window does the
                                      // same as the minimize entry and does not quit.
                                      d.window.pressClose();
                                      ScriptedHost::settle();
                                  },
                                  AppMode::tray,
                                  {QStringLiteral("overlay:minimizeToTray")}},
                             Case{"closeButtonWithoutATrayMinimises",
                                  [](Desktop& d) { d.tray.available = false; },
                                  AppMode::normal,
                                  [](Desktop& d) {
                                      // The tray went away after set-up, so its availability has
                                      // to be looked up when the window is closed. The window is
                                      // minimised instead, the mode stays normal and the host is
                                      // not called.
                                      d.window.pressClose();
                                      ScriptedHost::settle();
                                      EXPECT_EQ(d.window.actions.last(), QStringLiteral("minimize"));
                                  },
                                  AppMode::normal,
                                  {}},
                             Case{"showWindowEntryAfterOneSecond",
                                  toTray,
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // Coming back to the normal window takes two steps: the host
                                      // is asked at once, and the rest follows a second later on
                                      // the clock.
                                      d.tray.click(QStringLiteral("show_window"));
                                      ScriptedHost::settle();
                                      // The host call alone does not change the mode; until the
                                      // second has passed the App still counts as being in the
                                      // tray.
                                      EXPECT_EQ(d.mode(), AppMode::tray);
                                      d.clock.advance(std::chrono::milliseconds(1000));
                                      // Lets the work released by the clock run before the
                                      // window's size and the mode are read.
                                      ScriptedHost::settle();
                                      EXPECT_TRUE(d.window.actions.contains(QStringLiteral("size 800x1000")));
                                  },
                                  AppMode::normal,
                                  {QStringLiteral("overlay:showNormalWindow")}},
                             Case{"showWindowWithoutAHostHandler",
                                  [](Desktop& d) {
                                      // The way into the tray comes first; after that the host
                                      // still records showNormalWindow but does not handle it.
                                      toTray(d);
                                      d.host.unhandled.insert(QStringLiteral("showNormalWindow"));
                                  },
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // Clears what set-up did to the window, because the
                                      // comparison below is for the whole list.
                                      d.window.actions.clear();
                                      d.tray.click(QStringLiteral("show_window"));
                                      ScriptedHost::settle();
                                      // With no handler in the host, the App shows and focuses the
                                      // window by itself and stays in tray mode.
                                      EXPECT_EQ(d.window.actions, (QStringList{QStringLiteral("show"),
                                                                               QStringLiteral("focus")}));
                                  },
                                  AppMode::tray,
                                  {QStringLiteral("overlay:showNormalWindow")}},
                             Case{"reportTrueInLoadingKeepsLoading",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) { d.report(isOverlay(true)); },
                                  AppMode::loading,
                                  {}},
                             Case{"reportFalseInVoice",
                                  toVoiceWithoutPanel,
                                  AppMode::voice,
                                  [](Desktop& d) { d.report(isOverlay(false)); },
                                  AppMode::tray,
                                  {}},
                             Case{"reportWithANonBooleanIsRefused",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) {
                                      // A string where the boolean belongs: the report is refused,
                                      // so the mode stays overlay and the host gets no call.
                                      d.report(
                                          QVariantMap{{QStringLiteral("isOverlay"), QStringLiteral("yes")}});
                                  },
                                  AppMode::overlay,
                                  {}},
                             Case{"reportWithoutTheKeyDoesNothing",
                                  toOverlay,
                                  AppMode::overlay,
                                  [](Desktop& d) { d.report(QVariantMap{}); },
                                  AppMode::overlay,
                                  {}},
                             Case{"stoppedStatusInTrayShowsThePanel",
                                  toTray,
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // A stop that arrives while the panel is hidden brings it up
                                      // with the focus, the same call as for the overlay key.
                                      d.host.sendStatus(QStringLiteral("stopped"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::overlay,
                                  {kShow}},
                             Case{"modelLoadingShowsTheLoadingPanel",
                                  nothing,
                                  AppMode::normal,
                                  [](Desktop& d) {
                                      // Set before the press, so the start meets a model that is
                                      // not ready. The panel is hidden as for a normal dictation
                                      // and then shown again as the loading card, without the
                                      // focus.
                                      d.host.model = ScriptedHost::Model::loading;
                                      d.press('v');
                                  },
                                  AppMode::loading,
                                  {kStart, kHide, kShowWithoutFocus}},
                             Case{"overlayKeyWhileLoadingHidesAtOnce",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) { d.press('b'); },
                                  AppMode::tray,
                                  {kHide}},
                             Case{"modelLoadedStartsOnceAndHides",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) {
                                      // The start asked for in the arrangement was left pending,
                                      // so recording begins now without a second start call from
                                      // the App: the expected list holds two hides and nothing for
                                      // voice.
                                      d.host.finishModelLoad(true);
                                      ScriptedHost::settle();
                                      // Counts recordings in the host, since a double start would
                                      // not show in the mode.
                                      EXPECT_EQ(d.host.recordingStarts, 1);
                                  },
                                  AppMode::tray,
                                  {kHide, kHide}},
                             Case{"everyHoldWhileTheModelLoadsShowsTheLoadingPanel",
                                  heldAndReleasedWhileLoading,
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // The App's loading flag is still on from the first hold, so
                                      // this status changes nothing in the flag. The card must
                                      // come up all the same, which means it cannot depend on the
                                      // flag changing.
                                      d.host.sendStatus(QStringLiteral("loading_model"));
                                      ScriptedHost::settle();
                                  },
                                  AppMode::loading,
                                  {kShowWithoutFocus}},
                             Case{"modelErrorAfterTheStartWasLeftKeepsTheFocusWhereItIs",
                                  [](Desktop& d) {
                                      // Gets into the state where nobody waits for the model any
                                      // more: the start is made, then taken back with
                                      // stopListening(), and the panel is hidden while the load
                                      // goes on.
                                      toLoading(d);
                                      awaitTask(d.voice.stopListening());
                                      ScriptedHost::settle();
                                      d.press('b');
                                  },
                                  AppMode::tray,
                                  [](Desktop& d) {
                                      // With nobody waiting, the failure goes to a tray message;
                                      // the panel stays hidden and the host gets no call, so the
                                      // application in front keeps the keyboard.
                                      d.host.finishModelLoad(false);
                                      ScriptedHost::settle();
                                      EXPECT_EQ(d.tray.messages, QStringList{QStringLiteral("Quillox: ") +
                                                                             ScriptedHost::kLoadFailure});
                                      // Guards the dereference in the next line. A failed ASSERT
                                      // leaves this lambda alone, and the checks of the test body
                                      // still run.
                                      ASSERT_TRUE(d.voice.loadFailure());
                                      // Records that no start was waiting for the model when the
                                      // load failed.
                                      EXPECT_FALSE(d.voice.loadFailure()->awaited);
                                  },
                                  AppMode::tray,
                                  {}},
                             // The download goes on after the release, and so does its card, with the
                             // progress and Cancel; the panel goes once the model is there.
                             Case{"aHoldReleasedWhileTheModelLoadsKeepsTheLoadingCardWithoutTheFocus",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) {
                                      // Releases the hold on the host's side while the model is
                                      // still loading.
                                      d.host.stopDictation();
                                      ScriptedHost::settle();
                                      EXPECT_EQ(d.mode(), AppMode::loading);
                                      // Also empties the list, so the single hide expected by the
                                      // row can come from nothing but the finished load below.
                                      EXPECT_TRUE(d.host.takeCalls().isEmpty());
                                      d.host.finishModelLoad(true);
                                      ScriptedHost::settle();
                                      // The released hold must not turn into a recording once the
                                      // model is ready.
                                      EXPECT_EQ(d.host.recordingStarts, 0);
                                      EXPECT_FALSE(d.voice.isLoading());
                                  },
                                  AppMode::tray,
                                  {kHide}},
                             // The host's "stopped" and the failed load come one after the other, both
                             // before the App publishes the stop: the loading flag is cleared by then.
                             Case{"aHoldReleasedAsTheModelFailsLeavesTheFocusWhereItIs",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) {
                                      // No settle() between the two: both events are sent before
                                      // the App handles either. Putting one in would test a
                                      // different order.
                                      d.host.stopDictation();
                                      d.host.finishModelLoad(false);
                                      ScriptedHost::settle();
                                      ASSERT_TRUE(d.voice.loadFailure());
                                      // The stop came first, so the failure counts as one nobody
                                      // waited for. The panel is already up as the loading card,
                                      // which is why the mode becomes overlay without a host call.
                                      EXPECT_FALSE(d.voice.loadFailure()->awaited);
                                  },
                                  AppMode::overlay,
                                  {}},
                             // A load that fails at once, while the CapsLock is still held: the release
                             // leaves the failure card as it is, over the application in front.
                             Case{"aHoldReleasedAfterTheModelFailedLeavesTheFocusWhereItIs",
                                  [](Desktop& d) {
                                      // Here the failure is handled completely before the release,
                                      // so the row starts with the failure card on screen.
                                      toLoading(d);
                                      d.host.finishModelLoad(false);
                                      ScriptedHost::settle();
                                  },
                                  AppMode::overlay,
                                  [](Desktop& d) {
                                      // A stop normally shows the panel with the focus, as in the
                                      // tray row above. Here the list must stay empty, or the
                                      // release would pull the keyboard away from the application
                                      // in front.
                                      d.host.stopDictation();
                                      ScriptedHost::settle();
                                      // The release must not clear the failure, since the card on
                                      // screen still shows it.
                                      EXPECT_TRUE(d.voice.loadFailure());
                                  },
                                  AppMode::overlay,
                                  {}},
                             Case{"cancelledDownloadHidesTheLoadingPanelQuietly",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) {
                                      // Cancelling is the user's own choice and not an error: the
                                      // loading flag goes off, no failure is kept, the tray stays
                                      // silent and the panel is hidden.
                                      awaitTask(d.voice.cancelModelDownload());
                                      ScriptedHost::settle();
                                      EXPECT_FALSE(d.voice.isLoading());
                                      EXPECT_FALSE(d.voice.loadFailure());
                                      EXPECT_TRUE(d.tray.messages.isEmpty());
                                      // The pending start is given up together with the download.
                                      EXPECT_EQ(d.host.recordingStarts, 0);
                                  },
                                  AppMode::tray,
                                  {QStringLiteral("voice:cancelModelDownload"), kHide}},
                             Case{"modelErrorShowsThePanelAndWaits",
                                  toLoading,
                                  AppMode::loading,
                                  [](Desktop& d) {
                                      // The user still holds the key, so the failure is told on
                                      // the panel and not also in a tray message.
                                      d.host.finishModelLoad(false);
                                      ScriptedHost::settle();
                                      EXPECT_EQ(d.host.recordingStarts, 0);
                                      EXPECT_FALSE(d.voice.isLoading());
                                      EXPECT_TRUE(d.tray.messages.isEmpty())
                                          << "the panel tells the waiting user";
                                      // The second field is awaited: true here, because the start
                                      // was neither stopped nor cancelled before the load failed.
                                      EXPECT_EQ(d.voice.loadFailure(),
                                                (ModelLoadFailure{ScriptedHost::kLoadFailure, true}));
                                  },
                                  AppMode::overlay,
                                  {kShowWithoutFocus}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest takes the row's own name instead of an index, so a failure
                             // names the transition that broke.
                             return std::string(info.param.name);
                         });

// A whisperFlow dictation pastes into the application in front, which keeps the keyboard: its stop
// leaves the panel alone, while a standard stop still shows the dictated prompt.
INSTANTIATE_TEST_SUITE_P(WhisperFlowStops, OverlayModeTest,
                         ::testing::Values(Case{"leaveThePanelAlone",
                                                toTray,
                                                AppMode::tray,
                                                [](Desktop& d) {
                                                    // Starting from tray shows both halves: the start
                                                    // does not hide a panel, and the stop does not show
                                                    // one, so the whole list is the one start call.
                                                    d.press('w');
                                                    d.host.stopDictation();
                                                    ScriptedHost::settle();
                                                },
                                                AppMode::tray,
                                                {kStartWhisperFlow}},
                                           Case{"aStandardStopAfterOneShowsThePanel",
                                                toTray,
                                                AppMode::tray,
                                                [](Desktop& d) {
                                                    // A whisperFlow dictation first, then a standard
                                                    // one. If the first left its mark behind, the second
                                                    // stop would leave the panel hidden too.
                                                    d.press('w');
                                                    d.host.stopDictation();
                                                    ScriptedHost::settle();
                                                    // From here the usual calls return: start, two
                                                    // hides, and a show once the dictation stops.
                                                    d.press('v');
                                                    d.host.stopDictation();
                                                    ScriptedHost::settle();
                                                },
                                                AppMode::overlay,
                                                {kStartWhisperFlow, kStart, kHide, kHide, kShow}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Checks what initialize() leaves behind, and that calling it again changes nothing.
TEST(OverlayManagerServiceTest, setUpRegistersThreeKeysBuildsTheMenuAndShowsTheNormalWindow) {
    Desktop d;
    EXPECT_EQ(d.keys.handlers.size(), 3);
    // Without this the window would close by itself, and the close button could not lead to the
    // tray.
    EXPECT_TRUE(d.window.preventClose);
    EXPECT_TRUE(d.window.actions.contains(QStringLiteral("size 800x1000")));
    // Asserted, because first() and last() below need a menu that is not empty.
    ASSERT_EQ(d.tray.menu.size(), 8);
    EXPECT_EQ(d.tray.menu.first().label, QStringLiteral("Start Voice Transcription"));
    EXPECT_EQ(d.tray.menu.last().label, QStringLiteral("Quit Quillox"));
    // Remembered so that the second initialize() can be compared with it: the count must not grow,
    // which shows that the menu was not built twice.
    const int menuSets = d.tray.menuSets;
    awaitTask(d.manager->initialize());
    EXPECT_EQ(d.tray.menuSets, menuSets);
}

// Builds the parts by hand instead of using Desktop, whose constructor already initializes: the
// taken key and the unreadable icon have to be in place before that.
TEST(OverlayManagerServiceTest, aTakenKeyIsSkippedAndTheOthersWork) {
    ScriptedHost host;
    FakeWindowControl window;
    FakeTrayIcon tray;
    // A second obstacle in the same set-up: an icon that cannot be read must not keep the keys
    // from being registered.
    tray.iconReadable = false;
    FakeGlobalHotKeys keys;
    // Makes the registration of the voice key fail, as if another application held it.
    keys.taken.append('v');
    FakeClock clock;
    NativeVoiceService voice(host.app);
    // The fields are given by position, so their order has to follow Parts; the last two stay
    // empty. The manager comes after its parts and is therefore destroyed before them.
    OverlayManagerService manager({&host.app, &window, &tray, &keys, &voice, &clock, {}, {}});
    awaitTask(manager.initialize());
    // Two of the three keys are left, 'b' and 'w'.
    EXPECT_EQ(keys.handlers.size(), 2);
    EXPECT_TRUE(keys.press('b'));
    ScriptedHost::settle();
    EXPECT_EQ(manager.currentMode(), AppMode::overlay);
    // A skipped key has no handler, so pressing it reaches nobody.
    EXPECT_FALSE(keys.press('v'));
    EXPECT_TRUE(keys.press('w'));
    ScriptedHost::settle();  // the host answers the start before the test ends
}

}  // namespace
