/*
 * Calls the permission service through a method channel, the way the app does: the channel sits on
 * one end of a connected messenger pair, the service on the other, and a fake settings tool
 * records what it is started with. The tests compare replies with the service's log lines, the
 * alert history and the tool's arguments. The accessibility switch, WAYLAND_DISPLAY and the alert
 * history outlive a single test, so the fixture puts them back after each one. Microphone answers
 * are worked out from the machine's real audio inputs, so the tests hold with or without one.
 */
#include "host/general/permissions_service.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "host/general/host_alert.h"
#include "host/host_log_capture.h"
#include "platform/speech/speech_model_store.h"
#include "support/await_task.h"
#include "support/fake_xdg_tools.h"
#include "support/screenshot.h"

#include <QAudioDevice>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QMediaDevices>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr char kControlCenter[] = "gnome-control-center";

// The session's accessibility switch, as the desktop's settings turn it.
void setAccessibilitySwitch(bool on) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set takes two strings and a variant. Wrapping the bool in QDBusVariant sends it
    // as that variant; a bare bool would go out with another signature and not match the method.
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(on));
    // The call blocks until the bus answers, so the switch is already turned when the next check
    // reads it. The reply is dropped: a failure here shows up only in the expectations that
    // follow.
    QDBusConnection::sessionBus().call(call);
}

class Permissions : public testing::Test {
protected:
    void SetUp() override {
        BinaryMessenger::connectPair(appSide, hostSide);
        service->setup(hostSide);
        tools.addTool(QString::fromLatin1(kControlCenter));
        HostAlert::clearHistory();
    }
    void TearDown() override {
        // The switch belongs to the session, not to the test. The test that requests all
        // permissions expects to find accessibility granted without turning it on itself, so no
        // test may leave it off.
        setAccessibilitySwitch(true);
        HostAlert::clearHistory();
        // The status test sets this variable, and with it set screen recording is reported as
        // false; left behind, it would change the answers in later tests.
        qunsetenv("WAYLAND_DISPLAY");
    }

    // Waits for the reply, so a test reads it like a plain return value. An error reply surfaces
    // here as an exception, which the refusal tests catch.
    QVariant invoke(const QString& method, const QVariant& arguments = {}) {
        return awaitTask(channel.invokeMethod(method, arguments));
    }
    QStringList serviceLines() const {
        QStringList lines;
        for (const QString& line : log.lines()) {
            if (line.startsWith(QLatin1String("[PermissionsService] "))) {
                // 21 is the length of the prefix tested above, its closing blank included, so the
                // kept part starts at the message itself.
                lines.append(line.mid(21));
            }
        }
        return lines;
    }
    // Polls for up to five seconds, because the tool may start after the reply has come back. The
    // list must hold exactly the page and nothing else.
    bool waitForSettingsPage(const QString& page) {
        return QTest::qWaitFor(
            [&] { return tools.argumentsOf(QString::fromLatin1(kControlCenter)) == QStringList{page}; },
            5000);
    }

    // Members are destroyed in reverse order, so the service goes before the messengers it was set
    // up on, and the log capture outlasts them all. The channel is built from appSide and has to
    // stay below it.
    HostLogCapture log;
    FakeXdgTools tools;
    BinaryMessenger appSide;
    BinaryMessenger hostSide;
    MethodChannel channel{QString::fromLatin1(PermissionsService::kChannelName), appSide};
    std::unique_ptr<PermissionsService> service = std::make_unique<PermissionsService>();
};

TEST_F(Permissions, StatusFollowsTheAccessibilitySwitchAndTheSession) {
    setAccessibilitySwitch(false);
    QVariantMap status = invoke(QStringLiteral("checkAllPermissions")).toMap();
    // QVariantMap keeps its keys sorted, hence the alphabetical list. Comparing the whole list
    // also fails on an extra key.
    EXPECT_EQ(status.keys(),
              (QStringList{QStringLiteral("accessibility"), QStringLiteral("microphone"),
                           QStringLiteral("screenRecording"), QStringLiteral("speechRecognition")}));
    EXPECT_EQ(status.value(QStringLiteral("accessibility")), false);
    EXPECT_EQ(status.value(QStringLiteral("screenRecording")), true);
    EXPECT_EQ(status.value(QStringLiteral("speechRecognition")), true);
    EXPECT_EQ(status.value(QStringLiteral("microphone")), !QMediaDevices::audioInputs().isEmpty());

    setAccessibilitySwitch(true);
    // The same service instance answers both calls, so the second reply shows that the session is
    // looked at on each check, not once at construction.
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    status = invoke(QStringLiteral("checkAllPermissions")).toMap();
    EXPECT_EQ(status.value(QStringLiteral("accessibility")), true);
    EXPECT_EQ(status.value(QStringLiteral("screenRecording")), false);
    EXPECT_TRUE(
        serviceLines().contains(QStringLiteral("📋 Permission status: {accessibility: true, microphone: %1, "
                                               "speechRecognition: true, screenRecording: false}")
                                    .arg(QMediaDevices::audioInputs().isEmpty() ? "false" : "true")));
}

TEST_F(Permissions, RequestingAccessibilityWhileOffTurnsTheSwitchOn) {
    setAccessibilitySwitch(false);
    EXPECT_EQ(invoke(QStringLiteral("requestAccessibilityPermission")), true);
    // Asks the service a second time, so the granted reply is backed by the state of the switch
    // and not just by the request having been made.
    EXPECT_EQ(service->checkAllPermissions().value(QStringLiteral("accessibility")), true);
    // Lets the event loop run once, so an alert queued by the request would be in the history
    // before it is checked for being empty.
    QTest::qWait(0);
    EXPECT_TRUE(HostAlert::history().isEmpty());
    EXPECT_TRUE(serviceLines().contains(QStringLiteral("🔓 Accessibility permission: ✅ granted")));
}

TEST_F(Permissions, WithoutTheBusTheAnswerIsNoAndTheAlertFollows) {
    service = std::make_unique<PermissionsService>(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/quillox-bus"), QStringLiteral("no-bus")));
    // The setup done in SetUp was for the service just replaced, and calls meant for a destroyed
    // service are answered with UNAVAILABLE, so the new one has to be set up on the same
    // messenger.
    service->setup(hostSide);
    // Answers are button indexes: 1 picks "Later", 0 "Open System Settings". It must be set before
    // the request that raises the alert.
    HostAlert::setNextAnswer(1);
    EXPECT_EQ(invoke(QStringLiteral("requestAccessibilityPermission")), false);
    ASSERT_TRUE(QTest::qWaitFor([] { return !HostAlert::history().isEmpty(); }, 5000));
    const HostAlert::Record& alert = HostAlert::history().constFirst();
    EXPECT_EQ(alert.message, QStringLiteral("Accessibility Permission Required"));
    EXPECT_TRUE(alert.informativeText.endsWith(
        QStringLiteral("\n\nPlease turn on accessibility in your desktop's settings")));
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Open System Settings"), QStringLiteral("Later")}));
    EXPECT_TRUE(serviceLines().contains(
        QStringLiteral("🔓 Accessibility permission: ⚠️ user must grant in Settings")));
    // "Later" opens nothing.
    QTest::qWait(0);
    EXPECT_FALSE(tools.ran(QString::fromLatin1(kControlCenter)));
}

TEST_F(Permissions, SettingsPagesByTypeAndRefusedArguments) {
    // Two spellings of the microphone show that case is ignored, and "camera" shows that a type
    // without a page of its own ends at "privacy".
    const struct {
        QVariant argument;
        QString page;
    } cases[] = {
        {QStringLiteral("Microphone"), QStringLiteral("sound")},
        {QStringLiteral("MICROPHONE"), QStringLiteral("sound")},
        {QStringLiteral("speechRecognition"), QStringLiteral("privacy")},
        {QStringLiteral("accessibility"), QStringLiteral("universal-access")},
        {QStringLiteral("camera"), QStringLiteral("privacy")},
    };
    for (const auto& row : cases) {
        // Neighbouring rows can expect the same page, as the first two do with "sound". Without
        // forgetting the last run, its recorded arguments would satisfy the wait at once.
        tools.forget(QString::fromLatin1(kControlCenter));
        EXPECT_EQ(invoke(QStringLiteral("openSystemSettings"), row.argument), true);
        EXPECT_TRUE(waitForSettingsPage(row.page)) << row.argument.toString().toStdString();
        EXPECT_EQ(serviceLines().last(),
                  QStringLiteral("🔗 Opening System Settings: ") + row.argument.toString());
    }
    // The argument has to be a bare string: a map that holds the type under a key is refused just
    // like no argument at all.
    for (const QVariant& refused :
         {QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("microphone")}}), QVariant()}) {
        try {
            invoke(QStringLiteral("openSystemSettings"), refused);
            ADD_FAILURE() << "accepted " << refused.typeName();
        } catch (const PlatformException& error) {
            EXPECT_EQ(error.code(), QStringLiteral("INVALID_ARGUMENT"));
            EXPECT_EQ(error.message(), QStringLiteral("Missing settings type"));
        }
    }
}

TEST_F(Permissions, CallsAfterTheServiceIsGoneAreUnavailable) {
    // An unknown method is a missing plugin only while the service lives. Once it is gone, even a
    // known method gets UNAVAILABLE, which tells the app that the channel exists but nobody is
    // behind it.
    EXPECT_THROW(invoke(QStringLiteral("grantEverything")), MissingPluginException);
    service.reset();
    try {
        invoke(QStringLiteral("checkAllPermissions"));
        ADD_FAILURE() << "answered without a service";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("UNAVAILABLE"));
        EXPECT_EQ(error.message(), QStringLiteral("Service unavailable"));
    }
}

TEST_F(Permissions, RequestingAllAsksInTurnAndReportsWhetherAllAreGranted) {
    std::optional<bool> result;
    service->requestAllPermissions([&](bool all) { result = all; });
    const bool microphone = !QMediaDevices::audioInputs().isEmpty();
    // Checked with no wait in between: the callback has to run before requestAllPermissions
    // returns, and an empty optional fails the comparison. Accessibility and speech are granted
    // here, so the microphone alone decides the total.
    ASSERT_EQ(result, microphone);
    EXPECT_EQ(serviceLines().mid(serviceLines().size() - 5),
              (QStringList{QStringLiteral("🚀 Requesting all permissions..."),
                           microphone ? QStringLiteral("✅ Microphone already authorized")
                                      : QStringLiteral("❌ Microphone permission denied or restricted"),
                           QStringLiteral("✅ Speech recognition already authorized"),
                           QStringLiteral("✅ Accessibility already authorized"),
                           microphone ? QStringLiteral("📊 All permissions: ✅ granted")
                                      : QStringLiteral("📊 All permissions: ⚠️ some missing")}));
}

// Nothing refuses speech recognition here; what a new desktop lacks is the model, and the log says so.
TEST_F(Permissions, AMissingSpeechModelIsSaidOnceAndNotAsARefusal) {
    const SpeechModelStore models(SpeechModelStore::defaultDocumentsFolder(), QUrl());
    ASSERT_FALSE(models.hasModel()) << "the test's home holds no model";
    const QVariantMap status = service->checkAllPermissions();
    // Both the check and the request touch speech recognition, yet the filter below must find a
    // single line about the model.
    service->requestAllPermissions([](bool) {});
    EXPECT_EQ(status.value(QStringLiteral("speechRecognition")), true);
    EXPECT_EQ(serviceLines().filter(QStringLiteral("speech model")),
              QStringList{QStringLiteral("📭 No speech model on disk yet: dictation downloads it into ") +
                          models.repositoryFolder()});
    EXPECT_TRUE(serviceLines().filter(QStringLiteral("Speech recognition permission denied")).isEmpty());
}

TEST_F(Permissions, TheAlertOffersTheSettings) {
    QString shot;
    HostAlert::setInspector([&](QMessageBox& box) {
        shot = TestScreenshots::save(&box, QStringLiteral("host_accessibility_alert"));
        // Every line of the explanation is on screen, none cut.
        const QLabel* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        // A failed ASSERT leaves only this lambda, not the test, so the alert is still answered
        // and the checks after it still run.
        ASSERT_NE(informative, nullptr);
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller label would cut off its last lines.
        EXPECT_GE(informative->height(), informative->heightForWidth(informative->width()));
    });
    HostAlert::setNextAnswer(0);
    service->showAccessibilityAlert();
    EXPECT_TRUE(waitForSettingsPage(QStringLiteral("universal-access")));
    if (!qEnvironmentVariableIsEmpty("QUILLOX_SCREENSHOT_DIR")) {
        EXPECT_FALSE(shot.isEmpty());
    }
}

}  // namespace
