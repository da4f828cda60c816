/*
 * Drives NativeVoiceService through a scripted host and checks the signals it emits. Host events
 * travel over the messenger to the service, and the harness writes the service's signals to one
 * log, so the order between different signals can be compared. The tests call
 * ScriptedHost::settle() between sending and checking, so that pending deliveries are done. Errors
 * that reach UncaughtErrorHandler are counted, and the earlier handler is put back at the end.
 */
#include "core/services/native_voice_service.h"
#include "core/errors/uncaught_error_handler.h"

#include "support/await_task.h"
#include "support/scripted_host.h"

#include <gtest/gtest.h>

namespace {

// The counting handler captures this, so the destructor has to put the previous handler back
// before the harness is gone.
struct VoiceHarness {
    VoiceHarness() {
        previous = UncaughtErrorHandler::setHandler([this](std::exception_ptr) { ++uncaught; });
        QObject::connect(&voice, &NativeVoiceService::isLoadingChanged,
                         [this](bool loading) { log.append(QStringLiteral("flag %1").arg(loading)); });
        QObject::connect(&voice, &NativeVoiceService::statusReceived,
                         [this](const QString& s) { log.append(QStringLiteral("status ") + s); });
        QObject::connect(&voice, &NativeVoiceService::textReceived,
                         [this](const QString& s) { log.append(QStringLiteral("text ") + s); });
        QObject::connect(&voice, &NativeVoiceService::screenshotReceived,
                         [this](const QString& s) { log.append(QStringLiteral("screenshot ") + s); });
        ScriptedHost::settle();
    }
    ~VoiceHarness() { UncaughtErrorHandler::setHandler(previous); }

    void send(const QVariantMap& event) {
        host.sendEvent(event);
        ScriptedHost::settle();
    }

    ScriptedHost host;
    // Takes host.app at construction, so host must stay declared above it.
    NativeVoiceService voice{host.app};
    QStringList log;
    int uncaught = 0;
    UncaughtErrorHandler::Handler previous;
};

QVariantMap status(const char* s) {
    return {{QStringLiteral("type"), QStringLiteral("status")},
            {QStringLiteral("status"), QString::fromUtf8(s)}};
}

TEST(NativeVoiceServiceTest, theFlagChangesBeforeTheStatusArrives) {
    VoiceHarness h;
    h.send(status("loading_model"));
    h.send(status("stopped"));
    h.send(status("listening"));
    // "stopped" after "loading_model" leaves the flag up; it falls to 0 just before "listening" is
    // reported.
    EXPECT_EQ(h.log, (QStringList{"flag 1", "status loading_model", "status stopped", "flag 0",
                                  "status listening"}));
}

TEST(NativeVoiceServiceTest, anErrorStatusClearsTheFlagAndPassesUnchanged) {
    VoiceHarness h;
    h.send(status("loading_model"));
    h.send(status("error_loading_model"));
    EXPECT_FALSE(h.voice.isLoading());
    EXPECT_EQ(h.log.last(), QStringLiteral("status error_loading_model"));
}

TEST(NativeVoiceServiceTest, malformedEventsAreDroppedAndLaterOnesStillArrive) {
    VoiceHarness h;
    // Not a map, so it cannot go through send(); the settle() inside the next send() covers it as
    // well.
    h.host.sendEvent(QStringLiteral("not a map"));
    h.send({{QStringLiteral("type"), QStringLiteral("status")}});
    h.send({{QStringLiteral("type"), 3}});
    h.send({{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), 5}});
    h.send({{QStringLiteral("type"), QStringLiteral("unknown")}});
    EXPECT_TRUE(h.log.isEmpty());
    // Five bad events give four uncaught errors, so one of them is dropped without an error. None
    // of them stops the stream, as the valid events below show.
    EXPECT_EQ(h.uncaught, 4);
    h.send({{QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("text"), QStringLiteral("hello")},
            {QStringLiteral("isFinal"), false}});
    h.send({{QStringLiteral("type"), QStringLiteral("screenshot")},
            {QStringLiteral("path"), QStringLiteral("/tmp/s.png")}});
    // A log event reaches none of the connected signals, so the expected list has no entry for it.
    h.send({{QStringLiteral("type"), QStringLiteral("log")},
            {QStringLiteral("message"), QStringLiteral("line")}});
    EXPECT_EQ(h.log, (QStringList{"text hello", "screenshot /tmp/s.png"}));
}

TEST(NativeVoiceServiceTest, aChannelErrorBecomesAnErrorStatus) {
    VoiceHarness h;
    h.host.sendError(QStringLiteral("MIC"), QStringLiteral("gone"));
    ScriptedHost::settle();
    ASSERT_EQ(h.log.size(), 1);
    EXPECT_TRUE(h.log.first().startsWith(QStringLiteral("status error: ")));
}

TEST(NativeVoiceServiceTest, aHostWithoutTheEventStreamIsNoDictationError) {
    int uncaught = 0;
    const UncaughtErrorHandler::Handler previous =
        UncaughtErrorHandler::setHandler([&](std::exception_ptr) { ++uncaught; });
    // On a bare messenger pair nothing on the host side serves the event stream. That must show up
    // as one uncaught error and not as a status, unlike an error sent over a working stream.
    BinaryMessenger app;
    BinaryMessenger host;
    BinaryMessenger::connectPair(app, host);
    NativeVoiceService voice(app);
    QStringList statuses;
    QObject::connect(&voice, &NativeVoiceService::statusReceived,
                     [&](const QString& status) { statuses.append(status); });
    ScriptedHost::settle();
    // Put back before the expectations, because the counting handler refers to a local variable.
    UncaughtErrorHandler::setHandler(previous);
    EXPECT_EQ(uncaught, 1);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join(u',').toStdString();
    EXPECT_FALSE(voice.isListening());
}

TEST(NativeVoiceServiceTest, aFailedStartCompletesNormally) {
    VoiceHarness h;
    h.host.unhandled.insert(QStringLiteral("startListening"));
    awaitTask(h.voice.startListening());
    awaitTask(h.voice.startListening({{QStringLiteral("mode"), QStringLiteral("whisperFlow")}}));
    // Both calls reached the host, and both awaits returned, so the failure stays inside the
    // service.
    EXPECT_EQ(h.host.calls, (QStringList{"voice:startListening", "voice:startListening(whisperFlow)"}));
}

}  // namespace
