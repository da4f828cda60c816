/*
 * Runs the screen context service against a fake host joined to it by a pair of in-process
 * messengers, on a clock the tests move by hand. The host answers from two fields that a test sets
 * first, and the app names the service publishes are collected in a list. Polling tests compare
 * that list, while capture tests await the returned context.
 */
#include "core/services/screen_context_service.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/settle_events.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"

#include <gtest/gtest.h>

namespace {

// The host's side of the two context calls, answering from a list of focused-app names.
struct ContextHarness {
    ContextHarness() {
        BinaryMessenger::connectPair(app, host);
        channel.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<QVariant> {
            if (call.method == u"getFocusedAppInfo") {
                co_return QVariantMap{{QStringLiteral("appName"), focused}};
            }
            if (call.method == u"captureAppContext") {
                co_return capture;
            }
            throw MissingPluginException(call.method, QString());
        });
        QObject::connect(
            &service, &ScreenContextService::focusedAppChanged,
            [this](const std::shared_ptr<const FocusedAppInfo>& info) { published.append(info->appName); });
    }
    void poll(const char* name) {
        focused = QString::fromUtf8(name);
        // The name is set before the clock moves, so the poll that falls due reads it. The event
        // loop then runs so that the reply can arrive before the caller compares.
        clock.advance(std::chrono::milliseconds(2000));
        settleEvents(20);
    }

    BinaryMessenger app;
    BinaryMessenger host;
    MethodChannel channel{QStringLiteral("com.halvorix.overlay"), host};
    FakeClock clock;
    // Declared after the messenger and the clock it is given, so it is destroyed before them.
    ScreenContextService service{&app, &clock};
    QString focused;
    QVariant capture;
    QStringList published;
};

TEST(ScreenContextServiceTest, pollFiltersOwnAppDropsRepeatsAndRepublishesAfterRestart) {
    ContextHarness h;
    h.service.startMonitoringFocusedApp();
    h.service.startMonitoringFocusedApp();
    h.poll("Quillox");
    h.poll("Editor");
    h.poll("Editor");
    h.poll("Quillox Panel");
    h.poll("Unknown");
    EXPECT_EQ(h.published, (QStringList{"Editor", "Editor", "Unknown"}));
    h.service.stopMonitoringFocusedApp();
    h.poll("Browser");
    h.service.startMonitoringFocusedApp();
    // Browser was polled while stopped and leaves no entry. Unknown was the last name published
    // before the stop, yet a new start lets it through again.
    h.poll("Unknown");
    EXPECT_EQ(h.published, (QStringList{"Editor", "Editor", "Unknown", "Unknown"}));
}

TEST(ScreenContextServiceTest, captureFillsTheTitleFromTheNameAndConvertsIntegerLists) {
    ContextHarness h;
    h.capture = QVariantMap{{QStringLiteral("appName"), QStringLiteral("Editor")},
                            {QStringLiteral("text"), QStringLiteral("  ")},
                            {QStringLiteral("iconBytes"), QVariantList{1, 2, 255}}};
    const std::optional<CurrentAppContext> context = awaitTask(h.service.captureCurrentAppContext());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->windowTitle, QStringLiteral("Editor"));
    // The list 1, 2, 255 becomes three bytes, so 255 must survive as 0xff.
    EXPECT_EQ(context->iconBytes, QByteArray("\x01\x02\xff", 3));
    EXPECT_FALSE(context->screenshotBytes);
}

TEST(ScreenContextServiceTest, captureGivesNothingForNoReplyOrAWrongType) {
    ContextHarness h;
    // The capture field is still an invalid QVariant here, so the host replies with no value.
    EXPECT_FALSE(awaitTask(h.service.captureCurrentAppContext()));
    h.capture = QVariantMap{{QStringLiteral("appName"), 3}};
    EXPECT_FALSE(awaitTask(h.service.captureCurrentAppContext()));
}

}  // namespace
