/*
 * Tests how VoiceManager answers channel calls and what it reports while its speech model is
 * loaded, loading or missing. VoiceWorld joins the manager to a fake engine and gathers the events
 * the App would get; a test calls methods by name and compares the statuses in order. Where a
 * download matters, a LocalHttpServer plays the model host with replies that succeed, fail, stall
 * or trickle. A load at start-up sends no status of its own, so the lists begin with what a call
 * brought about. Replies say little, since a start answers "true" even if its load then fails, and
 * the outcome has to be read from the events.
 */
#include "host/dictation/voice_manager.h"

#include "host/dictation/voice_world.h"
#include "host/host_log_capture.h"

#include "support/local_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Step = FakeSpeechEngine::Step;
using ModelState = VoiceManager::ModelState;
using VoiceMode = VoiceManager::VoiceMode;

// Takes any QVariant, so that a case can also send a mode of the wrong type, such as the number 1.
QVariantMap modeMap(const QVariant& mode) {
    return {{QStringLiteral("mode"), mode}};
}

// A model state reached before the start arrives.
enum class Readiness { loaded, loading, unloaded };

// Loading lasts until the test calls releaseLoad(); unloaded comes from a load step that fails,
// and goes on failing when the load is tried again; loaded needs no option.
VoiceWorld::Options optionsFor(Readiness readiness) {
    VoiceWorld::Options options;
    options.holdLoad = readiness == Readiness::loading;
    if (readiness == Readiness::unloaded) {
        options.failing = {Step::load};
    }
    return options;
}

// A model store in `documents` whose model `server` serves, checked against `model`'s size and hash.
SpeechModelStore storeServedBy(const LocalHttpServer& server, const QTemporaryDir& documents,
                               const QByteArray& model) {
    return SpeechModelStore(documents.path(),
                            server.baseUrl().resolved(QUrl(QStringLiteral("/ggml-base.bin"))),
                            {QStringLiteral("ggml-base.bin"), model.size(),
                             QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex()});
}

struct StartCase {
    const char* name;
    QVariant argument;
    // Whether the argument has to select whisperFlow; if not, the standard mode is expected.
    bool whisperFlow;
};

class VoiceStartProtocol : public ::testing::TestWithParam<std::tuple<StartCase, Readiness>> {};

TEST_P(VoiceStartProtocol, RepliesTrueAndReportsByTheModelState) {
    const auto& [start, readiness] = GetParam();
    VoiceWorld world(optionsFor(readiness));
    // No wait is needed here: by the end of the world's constructor the manager has reached the
    // state that the options ask for.
    ASSERT_EQ(world.manager->modelState(), readiness == Readiness::loaded    ? ModelState::loaded
                                           : readiness == Readiness::loading ? ModelState::loading
                                                                             : ModelState::unloaded);
    ASSERT_TRUE(world.statuses().isEmpty()) << "the start-up load is silent";

    // The reply is the same in the three states. It says that the call was taken, not that
    // recording began.
    EXPECT_EQ(world.call(QStringLiteral("startListening"), start.argument), QStringLiteral("true"));

    const VoiceMode mode = start.whisperFlow ? VoiceMode::whisperFlow : VoiceMode::standard;
    // The mode is set by the call itself, even where the start has to wait for the model or is
    // about to fail.
    EXPECT_EQ(world.manager->currentMode(), mode);
    switch (readiness) {
        case Readiness::loaded:
            EXPECT_EQ(world.statuses(), QStringList{QStringLiteral("listening")});
            EXPECT_TRUE(world.manager->isRecording());
            break;
        case Readiness::loading:
            EXPECT_EQ(world.statuses(), QStringList{QStringLiteral("loading_model")});
            EXPECT_TRUE(world.manager->pendingStartRequest());
            // The queued start keeps its mode once the model is ready.
            world.engine->releaseLoad();
            // The queued start runs from the event loop after the load ends, so events have to be
            // processed before the statuses are compared.
            settleEvents();
            EXPECT_EQ(world.statuses(),
                      (QStringList{QStringLiteral("loading_model"), QStringLiteral("model_loaded"),
                                   QStringLiteral("listening")}));
            EXPECT_EQ(world.manager->currentMode(), mode);
            break;
        case Readiness::unloaded:
            // The retried load fails too, and drops the queued start.
            EXPECT_EQ(world.statuses(),
                      (QStringList{QStringLiteral("loading_model"), QStringLiteral("error_loading_model")}));
            EXPECT_FALSE(world.manager->pendingStartRequest());
            EXPECT_FALSE(world.manager->isRecording());
            break;
    }
}

// Six arguments times three model states give 18 tests. Of the arguments, only a map whose mode is
// exactly "whisperFlow" selects that mode; another letter case, a number, the bare string, an
// empty map and no argument fall back to standard.
INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndStates, VoiceStartProtocol,
    ::testing::Combine(
        ::testing::Values(StartCase{"none", QVariant(), false},
                          StartCase{"whisperFlow", modeMap(QStringLiteral("whisperFlow")), true},
                          StartCase{"otherCase", modeMap(QStringLiteral("WhisperFlow")), false},
                          StartCase{"number", modeMap(1), false},
                          StartCase{"string", QStringLiteral("whisperFlow"), false},
                          StartCase{"emptyMap", QVariantMap(), false}),
        ::testing::Values(Readiness::loaded, Readiness::loading, Readiness::unloaded)),
    [](const auto& info) {
        // Joins both parameters into names such as whisperFlow_loading. GoogleTest wants names
        // that are unique and made of letters, digits and underscores.
        const Readiness readiness = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" +
               (readiness == Readiness::loaded    ? "loaded"
                : readiness == Readiness::loading ? "loading"
                                                  : "unloaded");
    });

TEST(VoiceChannels, AnswersOtherMethodsNotImplementedAndChangesNothing) {
    VoiceWorld world;
    EXPECT_EQ(world.call(QStringLiteral("pauseListening")), QStringLiteral("NOT_IMPLEMENTED"));
    EXPECT_FALSE(world.manager->isRecording());
    EXPECT_TRUE(world.statuses().isEmpty());
}

TEST(VoiceChannels, ForwardsLogLinesOnlyWhileTheAppListensAndUnchanged) {
    VoiceWorld world;
    world.cancel();
    world.events.clear();
    // Logged while nobody listens. The last check finds the second line alone, so this one is
    // dropped rather than kept until the App listens.
    world.manager->log(QStringLiteral("[VoiceManager] 🧪 before"));
    settleEvents();
    EXPECT_TRUE(world.logs().isEmpty());

    world.listen();
    // The percent sign would come out changed if the line were used as a format string, and the
    // emoji if its encoding were lost on the way.
    world.manager->log(QStringLiteral("[VoiceManager] 🧪 100% heard"));
    settleEvents();
    EXPECT_EQ(world.logs(), QStringList{QStringLiteral("[VoiceManager] 🧪 100% heard")});
}

TEST(VoiceChannels, SetupAgainKeepsTheListenerAndOneHandler) {
    VoiceWorld world;
    // A second setup has to replace the handler and keep the event listener. With two handlers the
    // statuses below would come twice, and with a lost listener not at all.
    world.manager->setup(world.host);
    world.events.clear();
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    EXPECT_EQ(world.call(QStringLiteral("stopListening")), QStringLiteral("true"));
    EXPECT_EQ(world.statuses(), (QStringList{QStringLiteral("listening"), QStringLiteral("stopped")}));
}

// Model loading, with the model on disk or fetched from a local server.
struct LoadCase {
    const char* name;
    // Whether the model comes from the local server; if not, the world has it on disk and
    // httpStatus plays no part.
    bool download;
    int httpStatus;
    // The steps at which the fake engine fails; an empty set lets the load through.
    std::set<Step> failing;
    bool loads;
    // A line that the log must contain, as UTF-8.
    const char* line;
};

class VoiceModelLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(VoiceModelLoad, LoadsSilentlyAtStartAndLoudlyOnTheNextStart) {
    const LoadCase& row = GetParam();
    LocalHttpServer server;
    // The same bytes are served and used to compute the expected size and hash, so a 200 reply
    // passes the store's check.
    const QByteArray model(4096, 'm');
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"),
              ScriptedReply::raw(row.httpStatus, model));
    QTemporaryDir documents;
    VoiceWorld::Options options;
    options.failing = row.failing;
    if (row.download) {
        options.download = storeServedBy(server, documents, model);
    }
    // Created before the world, so that it also catches the lines logged while the world is being
    // built.
    HostLogCapture log;
    VoiceWorld world(options);
    // A download goes through a real socket and takes real time, so the test waits for the load to
    // leave its loading state, whichever way it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.manager->modelState() != ModelState::loading; }, 10'000));

    EXPECT_EQ(world.manager->modelState(), row.loads ? ModelState::loaded : ModelState::unloaded);
    EXPECT_TRUE(world.statuses().isEmpty()) << "the start-up load sends no status";
    EXPECT_TRUE(log.lines().contains(QString::fromUtf8(row.line))) << log.lines().join(u'\n').toStdString();
    if (row.loads) {
        // A model counts as loaded after one prewarm; the prewarmFails row shows that a failure
        // there leaves it unloaded.
        EXPECT_EQ(world.engine->prewarms, 1);
        return;
    }
    // The next start runs a load of its own that reports, and fails the same way.
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    // The 404 of the fetchFails row has to come back from the server once more, so the second
    // status may take a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.statuses().size() >= 2; }, 10'000));
    EXPECT_EQ(world.statuses(),
              (QStringList{QStringLiteral("loading_model"), QStringLiteral("error_loading_model")}));
    EXPECT_FALSE(world.manager->isRecording());
}

INSTANTIATE_TEST_SUITE_P(
    LocalOrFetched, VoiceModelLoad,
    ::testing::Values(
        LoadCase{"local", false, 200, {}, true, "[VoiceManager] 📂 Model found locally"},
        LoadCase{"fetched", true, 200, {}, true, "[VoiceManager] ☁️ Downloading model..."},
        LoadCase{"fetchFails", true, 404, {}, false, "[VoiceManager] ☁️ Downloading model..."},
        LoadCase{"loadFails",
                 false,
                 200,
                 {Step::load},
                 false,
                 "[VoiceManager] 🔴 FakeEngine initialization failed: the model does not load"},
        LoadCase{"prewarmFails",
                 false,
                 200,
                 {Step::prewarm},
                 false,
                 "[VoiceManager] 🔴 FakeEngine initialization failed: the model does not prewarm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed load that a start asked for, told in the words the panel shows.
struct FailureCase {
    const char* name;
    // What the server answers, both to the start-up load and to the load that the test's start
    // asks for.
    ScriptedReply reply;
    bool released;  // the start was stopped before the load failed
    const char* message;
};

class VoiceModelFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(VoiceModelFailure, SaysWhatFailedAndWhetherAStartStillWaits) {
    const FailureCase& row = GetParam();
    LocalHttpServer server;
    const QByteArray model(4096, 'm');
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), row.reply);
    QTemporaryDir documents;
    VoiceWorld::Options options;
    options.download = storeServedBy(server, documents, model);
    // The stalled reply pauses for 20 seconds. A limit of 1.5 seconds ends the download inside
    // that pause and well within the 10-second waits below.
    options.download->setStallTimeout(1500ms);
    VoiceWorld world(options);
    // The start-up load has to fail first, and does so without a status. The start that follows
    // then runs a load of its own, and its failure is the one examined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.manager->modelState() == ModelState::unloaded; }, 10'000));

    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    // Follows the start at once, while the new load still runs, so the failure arrives when no
    // start is waiting for it.
    if (row.released) {
        EXPECT_EQ(world.call(QStringLiteral("stopListening")), QStringLiteral("true"));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.statuses().contains(QStringLiteral("error_loading_model")); }, 10'000));

    // The failure has to be the last event of all: nothing may follow it, such as a listening from
    // a start that should have been dropped.
    const QVariantMap failure = world.events.constLast();
    EXPECT_EQ(failure.value(QStringLiteral("status")), QStringLiteral("error_loading_model"));
    EXPECT_EQ(failure.value(QStringLiteral("message")), QString::fromUtf8(row.message));
    // True if a start was still queued when the load failed, false if it had been stopped before.
    EXPECT_EQ(failure.value(QStringLiteral("awaited")), !row.released);
    EXPECT_FALSE(world.manager->pendingStartRequest());
    EXPECT_FALSE(options.download->hasModel());
    // A failed download may leave neither a model nor its partial data, which would lie under the
    // model folder's name with .part added.
    EXPECT_FALSE(QFileInfo::exists(options.download->variantFolder(QStringLiteral("openai_whisper-base")) +
                                   QStringLiteral(".part")));
}

// Sends 1000 bytes, then the other 3096 after 20 seconds. Together they make the expected 4096, so
// the pause is the one thing wrong with this reply.
ScriptedReply stalled() {
    ScriptedReply reply = ScriptedReply::raw(200, {});
    reply.chunks = {QByteArray(1000, 'm'), QByteArray(3096, 'm')};
    reply.chunkInterval = 20s;
    return reply;
}

// The wrong file has the right size, 4096 bytes, but is made of x instead of m, so the hash alone
// can turn it down.
INSTANTIATE_TEST_SUITE_P(
    Downloads, VoiceModelFailure,
    ::testing::Values(FailureCase{"notFoundWhileHeld", ScriptedReply::raw(404, "Entry not found"), false,
                                  "The speech model could not be downloaded: the server answered 404"},
                      FailureCase{
                          "wrongFileWhileHeld", ScriptedReply::raw(200, QByteArray(4096, 'x')), false,
                          "The speech model could not be downloaded: the file did not match its checksum"},
                      FailureCase{"stallAfterRelease", stalled(), true,
                                  "The speech model could not be downloaded: no answer from the server"}),
    [](const auto& info) { return std::string(info.param.name); });

// A CapsLock hold pressed and released while the start-up download runs: the start is dropped, yet its
// user hears of the failure, as one nobody waits for.
TEST(VoiceModelLoading, AStartStoppedDuringTheStartUpDownloadIsToldOfItsFailure) {
    LocalHttpServer server;
    const QByteArray model(4096, 'm');
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), stalled());
    QTemporaryDir documents;
    VoiceWorld::Options options;
    options.download = storeServedBy(server, documents, model);
    options.download->setStallTimeout(1500ms);
    VoiceWorld world(options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.manager->modelState() == ModelState::loading; }, 10'000));

    // The start joins the load already running, which would otherwise have failed without a
    // status. The stop then takes back the queued start but not the report, which is why awaited
    // is false below.
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    EXPECT_EQ(world.call(QStringLiteral("stopListening")), QStringLiteral("true"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.statuses().contains(QStringLiteral("error_loading_model")); }, 10'000));

    const QVariantMap failure = world.events.constLast();
    EXPECT_EQ(failure.value(QStringLiteral("message")),
              QStringLiteral("The speech model could not be downloaded: no answer from the server"));
    EXPECT_EQ(failure.value(QStringLiteral("awaited")), false);
}

TEST(VoiceModelLoading, TheDownloadTellsTheAppHowFarItHasCome) {
    LocalHttpServer server;
    const QByteArray model(4096, 'm');
    ScriptedReply reply = ScriptedReply::raw(200, {});
    reply.contentType = "application/octet-stream";
    // Splits the 4096 bytes into 1000 and 3096, sent 100 ms apart, so that there is progress to
    // tell before the end.
    reply.chunks = {model.left(1000), model.mid(1000)};
    reply.chunkInterval = 100ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), reply);
    QTemporaryDir documents;
    VoiceWorld::Options options;
    options.download = storeServedBy(server, documents, model);
    VoiceWorld world(options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.manager->modelState() == ModelState::loaded; }, 10'000));
    settleEvents();

    // However the chunks were read, the App hears of the whole file last.
    const QStringList received = world.values("model_download", "received");
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.constLast(), QStringLiteral("4096"));
    // The total is the size of the whole file in each event, so the expected list repeats 4096
    // once for each received value.
    EXPECT_EQ(world.values("model_download", "total"), QStringList(received.size(), QStringLiteral("4096")));
}

// Cancel on the loading card while the model trickles in: the load ends quietly, the queued start with
// it, and nothing of the download stays; the next start downloads afresh.
TEST(VoiceModelLoading, ACancelledDownloadEndsTheLoadQuietly) {
    LocalHttpServer server;
    const QByteArray model(200'000, 'm');
    ScriptedReply trickle = ScriptedReply::raw(200, {});
    trickle.contentType = "application/octet-stream";
    // 200,000 bytes in pieces of 64 make 3125 chunks. At 100 ms apart they would take over five
    // minutes, so the cancel is certain to fall in the middle of the download.
    for (qsizetype at = 0; at < model.size(); at += 64) {
        trickle.chunks.append(model.mid(at, 64));
    }
    trickle.chunkInterval = 100ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), trickle);
    QTemporaryDir documents;
    VoiceWorld::Options options;
    options.download = storeServedBy(server, documents, model);
    VoiceWorld world(options);
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    // Two progress events show that data is flowing and that some of it has been received, so the
    // cancel has something to clear away.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return world.values("model_download", "received").size() >= 2; }, 10'000));

    EXPECT_EQ(world.call(QStringLiteral("cancelModelDownload")), QStringLiteral("true"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world.statuses().contains(QStringLiteral("model_download_cancelled")); }, 10'000));
    // Gives a late status, such as a failure reported after the cancel, the chance to arrive and
    // spoil the exact comparison below.
    settleEvents();

    EXPECT_EQ(world.statuses(),
              (QStringList{QStringLiteral("loading_model"), QStringLiteral("model_download_cancelled")}));
    EXPECT_EQ(world.manager->modelState(), ModelState::unloaded);
    EXPECT_FALSE(world.manager->pendingStartRequest());
    EXPECT_FALSE(world.manager->isRecording());
    EXPECT_FALSE(options.download->hasModel());
    // Lists files and folders alike, so a partial download would show up here under any name.
    EXPECT_EQ(QDir(options.download->repositoryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});

    // Replaces the trickling reply for the same path with the whole file at once, so the next
    // start can load and go on to listening.
    server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), ScriptedReply::raw(200, model));
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return world.statuses().contains(QStringLiteral("listening")); }, 10'000));
}

TEST(VoiceModelLoading, QueuedStartThatIsStoppedDoesNotRun) {
    VoiceWorld::Options options;
    options.holdLoad = true;
    VoiceWorld world(options);
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    EXPECT_EQ(world.call(QStringLiteral("stopListening")), QStringLiteral("true"));
    // The load is held until the stop has been handled, so no start is queued when the model
    // becomes ready.
    world.engine->releaseLoad();
    settleEvents();
    // The end of the load still takes the App's loading card away.
    EXPECT_EQ(world.statuses(), (QStringList{QStringLiteral("loading_model"), QStringLiteral("stopped"),
                                             QStringLiteral("model_loaded")}));
    EXPECT_FALSE(world.manager->isRecording());
    EXPECT_EQ(world.manager->modelState(), ModelState::loaded);
}

TEST(VoiceModelLoading, FailedEngineCreationLeavesTheModelUnloaded) {
    VoiceWorld::Options options;
    options.failCreation = true;
    VoiceWorld world(options);
    EXPECT_EQ(world.manager->modelState(), ModelState::unloaded);
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    EXPECT_EQ(world.statuses(),
              (QStringList{QStringLiteral("loading_model"), QStringLiteral("error_loading_model")}));
    // With no engine there is no step or server to blame, so the message is the general one.
    EXPECT_EQ(world.events.constLast().value(QStringLiteral("message")),
              QStringLiteral("The speech model could not be loaded"));
    // One attempt at start-up and one more for the start, which tries again instead of giving up
    // at the unloaded state.
    EXPECT_EQ(world.enginesCreated, 2);
}

}  // namespace
