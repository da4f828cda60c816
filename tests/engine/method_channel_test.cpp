/*
 * Exercises MethodChannel calls between the host and App messengers, in both directions. A call
 * travels through the event loop to the other side's handler coroutine, and its result or
 * exception travels back to finish the caller's task. With no handler or no peer the caller gets a
 * MissingPluginException; other failures inside a handler arrive as a PlatformException. Most
 * tests use invoke(), which waits for the outcome, while those that must act between call and
 * answer keep the task from settle() and wait on it later.
 */
#include "channel_outcome.h"

#include "engine/binary_messenger.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPoint>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

const QString kOverlay = QStringLiteral("com.halvorix.overlay");

class MethodChannelTest : public ::testing::Test {
protected:
    // Must be declared before the channels, because their initialisers ask it for its messengers
    // and members are built in declaration order.
    Engine m_engine;
    MethodChannel m_host{kOverlay, m_engine.hostMessenger()};
    MethodChannel m_app{kOverlay, m_engine.appMessenger()};
};

TEST_F(MethodChannelTest, CallsTheOtherSideBothWays) {
    m_host.setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<QVariant> {
        // Sends back what the handler received, so one comparison in the caller covers the method
        // name, the arguments and the side that answered.
        co_return QVariantMap{{QStringLiteral("side"), QStringLiteral("host")},
                              {QStringLiteral("method"), call.method},
                              {QStringLiteral("arguments"), call.arguments}};
    });
    m_app.setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<QVariant> {
        // A list rather than a map, so an answer from the wrong side could not pass for this one.
        co_return QVariantList{QStringLiteral("app"), call.method, call.arguments};
    });
    const QVariantMap arguments{{QStringLiteral("width"), 320},
                                {QStringLiteral("title"), QStringLiteral("Notes")}};

    const Outcome fromApp = invoke(m_app, QStringLiteral("showPanel"), arguments);
    ASSERT_FALSE(fromApp.error);
    EXPECT_EQ(fromApp.value, QVariant(QVariantMap{{QStringLiteral("side"), QStringLiteral("host")},
                                                  {QStringLiteral("method"), QStringLiteral("showPanel")},
                                                  {QStringLiteral("arguments"), arguments}}));

    const Outcome fromHost = invoke(m_host, QStringLiteral("onPanelShown"), 7);
    ASSERT_FALSE(fromHost.error);
    EXPECT_EQ(fromHost.value,
              QVariant(QVariantList{QStringLiteral("app"), QStringLiteral("onPanelShown"), 7}));
}

TEST_F(MethodChannelTest, HandlerAwaitingTheCallerBeforeAnswering) {
    // The host asks the App for a factor while the App's own call to the host is still open.
    m_app.setMethodCallHandler([](const MethodCall&) -> QCoro::Task<QVariant> { co_return 3; });
    // A copy of the channel reaches the same peer as the original. The handler captures it by
    // value, but captures live in the lambda object and not in the coroutine frame, so the handler
    // must stay in place while a call is suspended in it.
    const MethodChannel host = m_host;
    m_host.setMethodCallHandler([host](const MethodCall& call) -> QCoro::Task<QVariant> {
        // Two calls are now open on one channel in opposite directions, and each reply has to find
        // its own caller. The App answers 3, so the outer call ends with 14 * 3 = 42.
        const QVariant factor = co_await host.invokeMethod(QStringLiteral("factor"));
        co_return call.arguments.toInt() * factor.toInt();
    });
    const Outcome outcome = invoke(m_app, QStringLiteral("scale"), 14);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.value, QVariant(42));
}

TEST_F(MethodChannelTest, HandlerNeverRunsInTheCallersStack) {
    bool started = false;
    bool startedWhenHandled = false;
    m_host.setMethodCallHandler([&](const MethodCall&) -> QCoro::Task<QVariant> {
        startedWhenHandled = started;
        co_return true;
    });
    // A QCoro task starts running when it is created, so the call is already sent when this line
    // ends. A handler run from inside it would still see `started` as false.
    QCoro::Task<Outcome> call = settle(m_app.invokeMethod(QStringLiteral("ping")));
    started = true;
    const Outcome outcome = QCoro::waitFor(call);
    ASSERT_FALSE(outcome.error);
    EXPECT_TRUE(startedWhenHandled);
}

TEST_F(MethodChannelTest, NoHandlerIsAMissingPlugin) {
    // The text must name both the method and the channel, as this is what tells a caller which
    // registration is absent.
    const auto error = errorOf<MissingPluginException>(invoke(m_app, QStringLiteral("showPanel")));
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(),
                 "No implementation found for method showPanel on channel com.halvorix.overlay");

    m_host.setMethodCallHandler([](const MethodCall&) -> QCoro::Task<QVariant> { co_return {}; });
    // After an empty handler is set, the channel must behave as if none had ever been registered.
    m_host.setMethodCallHandler({});
    EXPECT_TRUE(errorOf<MissingPluginException>(invoke(m_app, QStringLiteral("showPanel"))));
}

TEST_F(MethodChannelTest, UnknownMethodIsAMissingPlugin) {
    m_host.setMethodCallHandler([](const MethodCall& call) -> QCoro::Task<QVariant> {
        if (call.method == QLatin1String("hidePanel")) {
            co_return true;
        }
        // This is how a handler says it does not know a method. The caller sees the same exception
        // type as when there is no handler at all, and known methods on the channel go on working.
        throw MissingPluginException(call.method, kOverlay);
    });
    EXPECT_TRUE(errorOf<MissingPluginException>(invoke(m_app, QStringLiteral("resizePanel"))));
    EXPECT_EQ(invoke(m_app, QStringLiteral("hidePanel")).value, QVariant(true));
}

TEST_F(MethodChannelTest, RefusedArgumentsFailTheTaskWithoutSending) {
    bool handled = false;
    m_host.setMethodCallHandler([&](const MethodCall&) -> QCoro::Task<QVariant> {
        handled = true;
        co_return {};
    });
    // The date sits inside a map, so the arguments have to be checked at depth. The refusal
    // surfaces as std::invalid_argument in the caller's own task, not as a PlatformException from
    // the other side.
    EXPECT_TRUE(errorOf<std::invalid_argument>(
        invoke(m_app, QStringLiteral("show"),
               QVariantMap{{QStringLiteral("at"), QDateTime::currentDateTimeUtc()}})));
    // A call behind it proves the refused one never reached the handler.
    EXPECT_FALSE(invoke(m_app, QStringLiteral("show")).error);
    EXPECT_TRUE(handled);
    handled = false;
    // The same for a value nested in a list. The outcome is not looked at here, only that the
    // handler did not run.
    invoke(m_app, QStringLiteral("show"), QVariantList{QPoint(1, 1)});
    EXPECT_FALSE(handled);
}

TEST(MethodChannel, PeerGoneIsAMissingPlugin) {
    BinaryMessenger app;
    auto host = std::make_unique<BinaryMessenger>();
    BinaryMessenger::connectPair(app, *host);
    // Registered through a temporary channel: the handler stays with the messenger, and it goes
    // when `host` is reset.
    MethodChannel(kOverlay, *host).setMethodCallHandler([](const MethodCall&) -> QCoro::Task<QVariant> {
        co_return true;
    });

    QCoro::Task<Outcome> call = settle(MethodChannel(kOverlay, app).invokeMethod(QStringLiteral("ping")));
    // The ping has been sent but not delivered, because no event loop has run since.
    host.reset();
    EXPECT_TRUE(errorOf<MissingPluginException>(QCoro::waitFor(call)));
    // A call made when the peer is already gone has to fail in the same way as one that was under
    // way when it went.
    EXPECT_TRUE(
        errorOf<MissingPluginException>(invoke(MethodChannel(kOverlay, app), QStringLiteral("ping"))));
}

TEST(MethodChannel, CallerWhoseMessengerGoesWhileTheAnswerIsAwaitedIsAMissingPlugin) {
    BinaryMessenger host;
    auto app = std::make_unique<BinaryMessenger>();
    BinaryMessenger::connectPair(host, *app);
    BinaryMessenger::BinaryReply kept;
    // Set on the messenger itself rather than through a MethodChannel, so that the test can hold
    // the raw reply and leave the call unanswered.
    host.setMessageHandler(
        kOverlay, [&](const QByteArray&, BinaryMessenger::BinaryReply reply) { kept = std::move(reply); });

    QCoro::Task<Outcome> call = settle(MethodChannel(kOverlay, *app).invokeMethod(QStringLiteral("ping")));
    // One pass of the event loop takes the ping to the host; the call itself stays open because
    // `kept` is not called.
    QCoreApplication::processEvents();
    ASSERT_TRUE(kept) << "the call never reached the host";
    app.reset();
    // The task must be finished by the messenger's destruction alone, with no event loop in
    // between. Stopping here also keeps waitFor() below from hanging on a task that would never
    // end.
    ASSERT_TRUE(call.isReady()) << "the caller still waits for a messenger that is gone";
    EXPECT_TRUE(errorOf<MissingPluginException>(QCoro::waitFor(call)));
}

enum class Expect { Platform, Missing };

// One way for a handler to fail and what the caller must see of it. For Expect::Missing the code,
// message and details are not compared, so those rows leave them empty.
struct HandlerFailure {
    // Becomes part of the test's name, so it must be unique among the rows and use only letters,
    // digits and underscores.
    const char* name;
    MethodChannel::Handler handler;
    Expect expect;
    QString code;
    QString messagePart;
    QVariant details;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HandlerFailure. Without it a failing row would be printed as raw bytes.
void PrintTo(const HandlerFailure& row, std::ostream* out) {
    *out << row.name;
}

// Takes its parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class MethodChannelFailure : public MethodChannelTest,
                             public ::testing::WithParamInterface<HandlerFailure> {};

TEST_P(MethodChannelFailure, ReachesTheCaller) {
    const HandlerFailure& row = GetParam();
    m_host.setMethodCallHandler(row.handler);
    const Outcome outcome = invoke(m_app, QStringLiteral("act"), 1);
    if (row.expect == Expect::Missing) {
        EXPECT_TRUE(errorOf<MissingPluginException>(outcome));
        return;
    }
    const auto error = errorOf<PlatformException>(outcome);
    // Ends the test when the exception was of another type; errorOf() has reported that already,
    // and the checks below read through `error`.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), row.code);
    // Looks for a part only, so a row can name the piece that matters, such as the refused type,
    // without fixing the whole wording.
    EXPECT_TRUE(error->message().contains(row.messagePart)) << error->message().toStdString();
    EXPECT_EQ(error->details(), row.details);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, MethodChannelFailure,
    ::testing::Values(
        HandlerFailure{"platform_exception",
                       [](const MethodCall&) -> QCoro::Task<QVariant> {
                           // A PlatformException thrown by the handler is passed on as it is:
                           // code, message and the map of details all have to arrive unchanged.
                           throw PlatformException(QStringLiteral("denied"), QStringLiteral("No access"),
                                                   QVariantMap{{QStringLiteral("retry"), false}});
                           // Never reached, but it makes the lambda a coroutine, so the exception
                           // is stored in the returned task. Without a co_return or co_await the
                           // throw would leave the call itself, which is the case the row
                           // throws_before_its_task covers.
                           co_return {};
                       },
                       Expect::Platform, QStringLiteral("denied"), QStringLiteral("No access"),
                       QVariantMap{{QStringLiteral("retry"), false}}},
        HandlerFailure{"not_implemented",
                       [](const MethodCall& call) -> QCoro::Task<QVariant> {
                           throw MissingPluginException(call.method, kOverlay);
                           co_return {};
                       },
                       Expect::Missing,
                       {},
                       {},
                       {}},
        HandlerFailure{"std_exception",
                       [](const MethodCall&) -> QCoro::Task<QVariant> {
                           // An ordinary exception has no code of its own, so the caller gets
                           // "error" with the what() text as the message.
                           throw std::runtime_error("disk full");
                           co_return {};
                       },
                       Expect::Platform,
                       QStringLiteral("error"),
                       QStringLiteral("disk full"),
                       {}},
        HandlerFailure{"non_std_exception",
                       [](const MethodCall&) -> QCoro::Task<QVariant> {
                           // Not derived from std::exception, so there is no text to pass on and a
                           // fixed message takes its place.
                           throw 42;
                           co_return {};
                       },
                       Expect::Platform,
                       QStringLiteral("error"),
                       QStringLiteral("Unknown error"),
                       {}},
        HandlerFailure{"throws_after_suspending",
                       [](const MethodCall&) -> QCoro::Task<QVariant> {
                           // Even with 0 ms the timer needs a turn of the event loop, so the
                           // exception comes after the handler has first returned to its caller
                           // and must be picked up from the suspended task.
                           co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                           throw std::logic_error("late failure");
                       },
                       Expect::Platform,
                       QStringLiteral("error"),
                       QStringLiteral("late failure"),
                       {}},
        HandlerFailure{"throws_before_its_task",
                       [](const MethodCall&) -> QCoro::Task<QVariant> { throw std::runtime_error("eager"); },
                       Expect::Platform,
                       QStringLiteral("error"),
                       QStringLiteral("eager"),
                       {}},
        HandlerFailure{
            "result_the_codec_refuses",
            [](const MethodCall&) -> QCoro::Task<QVariant> { co_return QDateTime::currentDateTimeUtc(); },
            Expect::Platform,
            QStringLiteral("error"),
            QStringLiteral("QDateTime"),
            {}},
        HandlerFailure{"details_the_codec_refuses",
                       [](const MethodCall&) -> QCoro::Task<QVariant> {
                           // Here the error reply itself cannot be encoded because of its details.
                           // The caller must still get an answer, so "denied" gives way to the
                           // code "error" and a message naming the refused type.
                           throw PlatformException(QStringLiteral("denied"), QStringLiteral("No access"),
                                                   QDateTime::currentDateTimeUtc());
                           co_return {};
                       },
                       Expect::Platform,
                       QStringLiteral("error"),
                       QStringLiteral("QDateTime"),
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
