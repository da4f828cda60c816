#include "platform/speech/sound_server_inputs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct ServerCase {
    const char* name;
    /// Modules the server loads besides its socket; none means no server at all.
    QStringList modules;
    bool present;
};

/// A PulseAudio server of its own in a temporary folder, with the modules of the case; PULSE_SERVER
/// points at it while the test runs.
class SoundServerInputsTest : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        const QString socket = m_home.filePath(QStringLiteral("native"));
        m_previousServer = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket).toUtf8());
        if (GetParam().modules.isEmpty()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            GTEST_SKIP() << "no pulseaudio: scripts/setup-deps installs it";
        }
        QStringList arguments{
            QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
            QStringLiteral("--disable-shm"),
            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket};
        for (const QString& module : GetParam().modules) {
            arguments << QStringLiteral("--load=") +
                             QString(module).replace(QStringLiteral("%HOME"), m_home.path());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        // Off the session bus: a desktop's own server holds the name a second one would claim there.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        m_server.start(QStringLiteral("pulseaudio"), arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10'000))
            << "the server did not start";
        // Settled, not on its way out with the socket still there.
        QTest::qWait(200);
        ASSERT_EQ(m_server.state(), QProcess::Running) << "the server stopped";
    }
    void TearDown() override {
        m_server.kill();
        m_server.waitForFinished();
        qputenv("PULSE_SERVER", m_previousServer);
    }

    QTemporaryDir m_home;
    QProcess m_server;
    QByteArray m_previousServer;
};

TEST_P(SoundServerInputsTest, CountsInputsThatAreNotTheMonitorOfAnOutput) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(SoundServerInputs::anyPresent(2s), GetParam().present);
    EXPECT_LT(clock.elapsed(), 2000) << "answered only at the deadline";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SoundServerInputsTest,
    ::testing::Values(
        ServerCase{"no_server", {}, false},
        ServerCase{"only_an_output", {QStringLiteral("module-null-sink")}, false},
        ServerCase{
            "an_output_and_a_microphone",
            {QStringLiteral("module-null-sink"),
             QStringLiteral("module-pipe-source file=%HOME/microphone format=s16le rate=16000 channels=1")},
            true}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

}  // namespace
