/*
 * Checks how playback state travels from the player through the playback service to the cubit.
 * Most tests share a fixture that joins a fake player, the service and the cubit: a test makes the
 * fake report something, the service passes it on as signals, and the cubit publishes a new state
 * that the fixture records. Stop requests run the other way, and the tests check both whether the
 * player is reached and what is published when stopping fails. One last test builds the same chain
 * on the Qt player.
 */
#include "core/services/transcription/audio_permission_service.h"
#include "core/services/transcription/audio_playback_service.h"
#include "features/discovery/logic/audio_playback_cubit.h"

#include "platform/media/qt_audio_player.h"

#include "support/fake_audio_player.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using std::chrono::milliseconds;

class AudioPlayback : public ::testing::Test {
protected:
    // The raw pointer is taken before the player is moved into the service, which owns it from
    // then on; it stays usable while m_service lives. The connection is made after initialize(),
    // so m_published holds no state from the set-up.
    AudioPlayback() {
        auto player = std::make_unique<FakeAudioPlayer>();
        m_player = player.get();
        m_service = std::make_shared<AudioPlaybackService>(std::move(player), m_permissions);
        m_cubit = std::make_shared<AudioPlaybackCubit>(m_service, m_permissions);
        m_cubit->initialize();
        QObject::connect(m_cubit.get(), &CubitBase::stateChanged,
                         [this] { m_published.append(m_cubit->state()); });
    }

    // Plays a little: an item of 9 s at 4 s, in `status`.
    void playTo(AudioPlayer::State state) {
        m_player->reportDuration(9000);
        m_player->reportPosition(4000);
        m_player->report(state);
        m_published.clear();
    }

    LogCapture m_log;
    std::shared_ptr<AudioPermissionService> m_permissions = std::make_shared<AudioPermissionService>();
    FakeAudioPlayer* m_player = nullptr;
    std::shared_ptr<AudioPlaybackService> m_service;
    std::shared_ptr<AudioPlaybackCubit> m_cubit;
    QList<AudioPlaybackState> m_published;
};

struct PlayerReportCase {
    const char* name;
    AudioPlayer::State report;
    AudioPlaybackStatus status;
    milliseconds position;
    milliseconds duration;
};

void PrintTo(const PlayerReportCase& report, std::ostream* out) {
    *out << report.name;
}

class PlayerReports : public AudioPlayback, public ::testing::WithParamInterface<PlayerReportCase> {};

TEST_P(PlayerReports, BecomeTheStateOfTheTable) {
    playTo(AudioPlayer::State::playing);
    m_player->report(GetParam().report);
    EXPECT_EQ(m_cubit->state(), (AudioPlaybackState{std::nullopt, GetParam().status, GetParam().position,
                                                    GetParam().duration, false, std::nullopt}));
}

// Stopped and completed both end in the status stopped, with the position back at 0 and the 9000
// ms kept. Disposed clears the length as well.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerReports,
    ::testing::Values(PlayerReportCase{"stopped", AudioPlayer::State::stopped, AudioPlaybackStatus::stopped,
                                       milliseconds(0), milliseconds(9000)},
                      PlayerReportCase{"playing", AudioPlayer::State::playing, AudioPlaybackStatus::playing,
                                       milliseconds(4000), milliseconds(9000)},
                      PlayerReportCase{"paused", AudioPlayer::State::paused, AudioPlaybackStatus::paused,
                                       milliseconds(4000), milliseconds(9000)},
                      PlayerReportCase{"completed", AudioPlayer::State::completed,
                                       AudioPlaybackStatus::stopped, milliseconds(0), milliseconds(9000)},
                      PlayerReportCase{"disposed", AudioPlayer::State::disposed, AudioPlaybackStatus::stopped,
                                       milliseconds(0), milliseconds(0)}),
    [](const ::testing::TestParamInfo<PlayerReportCase>& info) { return std::string(info.param.name); });

TEST_F(AudioPlayback, ACompletionThenCarriesPositionZeroOnTheServicesStream) {
    playTo(AudioPlayer::State::playing);
    QList<qint64> positions;
    // Connected after playTo, so the 4000 reported there isn't in the list and the only entry is
    // the 0 sent for the completion.
    QObject::connect(m_service.get(), &AudioPlaybackService::positionChanged,
                     [&positions](qint64 milliseconds) { positions.append(milliseconds); });
    m_player->report(AudioPlayer::State::completed);
    EXPECT_EQ(positions, QList<qint64>{0});
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Audio playback completed")).size(), 1);
}

// With nothing played, the cubit publishes no state, and the service answers true without calling
// the player: its count of stops stays 0 both times.
TEST_F(AudioPlayback, StopInTheInitialStateDoesNothing) {
    m_cubit->stopAudio();
    EXPECT_TRUE(m_published.isEmpty());
    EXPECT_EQ(m_player->stops, 0);
    EXPECT_TRUE(m_service->stop());
    EXPECT_EQ(m_player->stops, 0);
}

// A stop asked for through the cubit ends in the default state, length included, whereas a stopped
// report from the player keeps the length.
TEST_F(AudioPlayback, StopWhilePausedPublishesStoppedWithNothingLeft) {
    playTo(AudioPlayer::State::paused);
    m_cubit->stopAudio();
    EXPECT_EQ(m_player->stops, 1);
    EXPECT_EQ(m_cubit->state(), AudioPlaybackState{});
}

struct StopFailureCase {
    const char* name;
    std::function<std::exception_ptr()> failure;
    const char* message;
};

void PrintTo(const StopFailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

// A service whose stop throws instead of answering false, as a failing platform would.
class ThrowingPlaybackService final : public AudioPlaybackService {
public:
    ThrowingPlaybackService(std::exception_ptr failure)
        : AudioPlaybackService(std::make_unique<FakeAudioPlayer>(), nullptr), m_failure(std::move(failure)) {}
    bool stop() override { std::rethrow_exception(m_failure); }

private:
    std::exception_ptr m_failure;
};

class StopFailures : public ::testing::TestWithParam<StopFailureCase> {};

TEST_P(StopFailures, PublishTheErrorOfTheTableAndKeepTheRest) {
    LogCapture log;
    auto service = std::make_shared<ThrowingPlaybackService>(GetParam().failure());
    AudioPlaybackCubit cubit(service, nullptr);
    cubit.initialize();
    // The service's signals are emitted directly, as the fake player inside it is out of reach
    // here. The length of 9 s set this way must outlive the error.
    Q_EMIT service->durationChanged(9000);
    Q_EMIT service->playerStateChanged(AudioPlayer::State::playing);
    cubit.stopAudio();
    EXPECT_EQ(cubit.state().playbackStatus, AudioPlaybackStatus::error);
    EXPECT_EQ(cubit.state().error, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(cubit.state().totalDuration, milliseconds(9000));
}

// Errors from the player are worded by their kind, and their own text isn't shown. Other
// exceptions are sorted by words in their text, where PERMISSION in capitals counts as well; a
// text that matches nothing, such as odd, is appended to a general message.
INSTANTIATE_TEST_SUITE_P(
    Table, StopFailures,
    ::testing::Values(
        StopFailureCase{"missing_file",
                        [] {
                            return std::make_exception_ptr(
                                AudioPlayerError(AudioPlayerError::Kind::resource, QStringLiteral("gone")));
                        },
                        "Audio file not found or inaccessible"},
        StopFailureCase{"format",
                        [] {
                            return std::make_exception_ptr(
                                AudioPlayerError(AudioPlayerError::Kind::format, QStringLiteral("bad")));
                        },
                        "Unsupported audio format"},
        StopFailureCase{"permission_in_capitals",
                        [] { return std::make_exception_ptr(std::runtime_error("PERMISSION refused")); },
                        "Audio permission required"},
        StopFailureCase{"network", [] { return std::make_exception_ptr(std::runtime_error("network down")); },
                        "Network error during playback"},
        StopFailureCase{"other", [] { return std::make_exception_ptr(std::runtime_error("odd")); },
                        "Audio playback error: odd"}),
    [](const ::testing::TestParamInfo<StopFailureCase>& info) { return std::string(info.param.name); });

// Here the player itself fails below the real service, and the cubit publishes a fixed text in
// which stuck doesn't appear. Position and length stay at 4000 and 9000 ms, unlike after a
// successful stop.
TEST_F(AudioPlayback, AFailingStopPublishesAnErrorAndKeepsPositionAndDuration) {
    playTo(AudioPlayer::State::playing);
    m_player->stopFailure =
        std::make_exception_ptr(AudioPlayerError(AudioPlayerError::Kind::other, QStringLiteral("stuck")));
    m_cubit->stopAudio();
    EXPECT_EQ(m_cubit->state().playbackStatus, AudioPlaybackStatus::error);
    EXPECT_EQ(m_cubit->state().error, QStringLiteral("Failed to stop audio playback"));
    EXPECT_EQ(m_cubit->state().currentPosition, milliseconds(4000));
    EXPECT_EQ(m_cubit->state().totalDuration, milliseconds(9000));
}

TEST_F(AudioPlayback, ReportsAfterCloseArePublishedNoMore) {
    playTo(AudioPlayer::State::playing);
    m_cubit->close();
    // Cleared after close(), so that a state published by closing itself wouldn't count; the
    // player can still report, as the fixture keeps it and the service alive.
    m_published.clear();
    m_player->reportPosition(5000);
    m_player->report(AudioPlayer::State::paused);
    EXPECT_TRUE(m_published.isEmpty());
    EXPECT_TRUE(m_cubit->isClosed());
}

TEST(RealAudioPlayer, IsMadeAndStoppedOffscreen) {
    LogCapture log;
    AudioPlaybackService service(std::make_unique<QtAudioPlayer>(),
                                 std::make_shared<AudioPermissionService>());
    // The service lives on the stack, so the deleter does nothing: the shared pointer must not
    // free it. Being declared first, the service also outlives the cubit.
    AudioPlaybackCubit cubit(std::shared_ptr<AudioPlaybackService>(&service, [](AudioPlaybackService*) {}),
                             nullptr);
    cubit.initialize();
    cubit.stopAudio();
    EXPECT_TRUE(service.stop());
    cubit.close();
    // Comes after the cubit is closed, so that anything the service reports while shutting down
    // isn't published into the state compared next.
    service.dispose();
    EXPECT_EQ(cubit.state(), AudioPlaybackState{});
    EXPECT_EQ(log.lines().filter(QStringLiteral("AudioPlaybackService: Disposed successfully")).size(), 1);
}

}  // namespace
