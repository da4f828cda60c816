/*
 * Checks that the microphone counts as granted without a prompt, and that opening the settings
 * fails until a suitable settings program is installed.
 */
#include "core/services/permission_service.h"

#include "support/fake_xdg_tools.h"
#include "support/task_outcome.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MicrophonePermission, IsGrantedWithoutAsking) {
    const PermissionService permissions;
    EXPECT_EQ(outcomeOf(permissions.getMicrophonePermissionStatus()).value, PermissionStatus::granted);
    EXPECT_EQ(outcomeOf(permissions.requestMicrophonePermission()).value, true);
}

TEST(MicrophonePermission, SettingsOpenTheDesktopsSoundPageWhenInstalled) {
    FakeXdgTools tools(FakeXdgTools::Mime::Absent);
    const PermissionService permissions;
    EXPECT_FALSE(permissions.openSettings());

    tools.addTool(QStringLiteral("gnome-control-center"));
    EXPECT_TRUE(permissions.openSettings());
    // openSettings() may return before the program has run, so the test waits for the run before
    // it reads the recorded arguments.
    EXPECT_TRUE(QTest::qWaitFor([&tools] { return tools.ran(QStringLiteral("gnome-control-center")); }));
    EXPECT_EQ(tools.argumentsOf(QStringLiteral("gnome-control-center")),
              QStringList{QStringLiteral("sound")});
}

}  // namespace
