/*
 * Runs EventChannel across the two messengers of one Engine, with the stream handler on the host
 * side and the listener on the App side. Listen, event and cancel messages all cross through the
 * event loop, so a test scripts the producer first, then listens, then runs m_loop until a
 * callback quits it. The subscription returned by listen() must be kept for as long as events are
 * wanted, because destroying it cancels a stream that is still open.
 */
#include "engine/event_channel.h"
#include "engine/engine.h"
#include "engine/event_sink.h"
#include "engine/event_subscription.h"
#include "engine/platform_exception.h"
#include "engine/stream_handler.h"

#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kDictation = QStringLiteral("com.halvorix.dictation/levels");

// A producer that lets each test script what happens when a listener comes.
class ScriptedStream : public StreamHandler {
public:
    std::function<void(const QVariant&, EventSink)> listen;
    std::function<void(const QVariant&)> cancelled;
    std::vector<QVariant> cancelArguments;

    // `listen` has to be set before a listener arrives, since calling an empty std::function
    // throws std::bad_function_call. `cancelled` may stay empty.
    void onListen(const QVariant& arguments, EventSink sink) override { listen(arguments, std::move(sink)); }
    void onCancel(const QVariant& arguments) override {
        // Recorded before the script runs, because a script may quit the loop and the test then
        // reads this list.
        cancelArguments.push_back(arguments);
        if (cancelled) {
            cancelled(arguments);
        }
    }
};

class EventChannelTest : public ::testing::Test {
protected:
    // The channel is a temporary, so the registration has to outlast the object that made it. The
    // test keeps its own share of the stream and can script it after this point.
    EventChannelTest() { EventChannel(kDictation, m_engine.hostMessenger()).setStreamHandler(m_stream); }

    // Makes a new channel object for each call; the name and the messenger are what connect it to
    // the producer, not the object.
    EventChannel listener() { return EventChannel(kDictation, m_engine.appMessenger()); }

    // Listens until the listen is refused; the subscription stays for the test to inspect.
    PlatformException listenUntilRefused(std::unique_ptr<EventSubscription>& subscription) {
        std::optional<PlatformException> refused;
        subscription = listener().listen(
            {}, [](const QVariant&) {},
            [&](const PlatformException& error) {
                refused = error;
                m_loop.quit();
            });
        m_loop.exec();
        EXPECT_TRUE(refused);
        return refused.value_or(PlatformException(QStringLiteral("none")));
    }

    Engine m_engine;
    std::shared_ptr<ScriptedStream> m_stream = std::make_shared<ScriptedStream>();
    QEventLoop m_loop;
};

TEST_F(EventChannelTest, EventsArriveInOrderThenTheStreamEnds) {
    constexpr int kCount = 200;
    QVariant listenArguments;
    m_stream->listen = [&](const QVariant& arguments, EventSink sink) {
        listenArguments = arguments;
        for (int i = 0; i < kCount; ++i) {
            sink.success(i);
        }
        // Everything is sent from within onListen, before the listener has had an answer to its
        // listen. The -1 after the end must be dropped: were it delivered, `received` would hold
        // 201 entries instead of 0 to 199.
        sink.endOfStream();
        sink.success(-1);
    };
    std::vector<int> received;
    int done = 0;
    auto subscription = listener().listen(
        QVariantMap{{QStringLiteral("rate"), 16000}},
        [&](const QVariant& event) { received.push_back(event.toInt()); },
        [](const PlatformException& error) { ADD_FAILURE() << error.what(); },
        [&] {
            ++done;
            m_loop.quit();
        });
    m_loop.exec();

    std::vector<int> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(subscription->isActive());
    EXPECT_EQ(listenArguments, QVariant(QVariantMap{{QStringLiteral("rate"), 16000}}));
    subscription.reset();
    EXPECT_TRUE(m_stream->cancelArguments.empty()) << "an ended stream was cancelled";
}

TEST_F(EventChannelTest, CancelInsideAnEventStopsTheQueuedOnes) {
    m_stream->listen = [](const QVariant&, EventSink sink) {
        for (int i = 0; i < 5; ++i) {
            sink.success(i);
        }
    };
    // The cancel message is queued behind the five events, so once the producer hears it every
    // event has been delivered or dropped.
    m_stream->cancelled = [&](const QVariant&) { m_loop.quit(); };
    std::vector<int> received;
    // Declared before listen() so that the event callback can capture it. Event 0 then destroys
    // the subscription from inside its own delivery.
    std::unique_ptr<EventSubscription> subscription;
    subscription = listener().listen(
        QStringLiteral("mic"),
        [&](const QVariant& event) {
            received.push_back(event.toInt());
            subscription.reset();
        },
        [](const PlatformException& error) { ADD_FAILURE() << error.what(); },
        [] { ADD_FAILURE() << "onDone ran"; });
    m_loop.exec();

    // Events 1 to 4 were already on their way when event 0 cancelled, so they have to be dropped
    // on the listener's side.
    EXPECT_EQ(received, std::vector<int>{0});
    // The producer is given the arguments of the listen being cancelled, so it can tell which
    // stream to stop.
    EXPECT_EQ(m_stream->cancelArguments, std::vector<QVariant>{QStringLiteral("mic")});
}

TEST_F(EventChannelTest, ErrorEventsReachOnErrorAndTheStreamGoesOn) {
    m_stream->listen = [](const QVariant&, EventSink sink) {
        sink.success(1);
        // An error event does not end the stream: event 2 must still arrive after it, and only
        // endOfStream() brings onDone.
        sink.error(QStringLiteral("overrun"), QStringLiteral("Buffer overrun"), 3);
        sink.success(2);
        sink.endOfStream();
    };
    std::vector<QString> seen;
    auto subscription = listener().listen(
        {}, [&](const QVariant& event) { seen.push_back(event.toString()); },
        [&](const PlatformException& error) {
            // Joins the three parts so that order and content are compared at once; the error
            // above becomes "overrun/Buffer overrun/3".
            seen.push_back(error.code() + u'/' + error.message() + u'/' + error.details().toString());
        },
        [&] { m_loop.quit(); });
    m_loop.exec();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("overrun/Buffer overrun/3"),
                                          QStringLiteral("2")}));
}

TEST_F(EventChannelTest, RefusedListenReachesOnError) {
    m_stream->listen = [](const QVariant&, const EventSink& sink) {
        sink.success(QStringLiteral("sent before refusing"));
        // Throwing refuses the listen even though the sink has already been used. The code and
        // message must reach onError unchanged, and the subscription must end up inactive.
        throw PlatformException(QStringLiteral("permission_denied"), QStringLiteral("No microphone access"));
    };
    std::unique_ptr<EventSubscription> subscription;
    const PlatformException refused = listenUntilRefused(subscription);
    EXPECT_EQ(refused.code(), QStringLiteral("permission_denied"));
    EXPECT_EQ(refused.message(), QStringLiteral("No microphone access"));
    EXPECT_FALSE(subscription->isActive());
}

TEST_F(EventChannelTest, NoProducerReachesOnError) {
    // Removes the handler that the fixture registered, so the listen finds nobody on the host
    // side.
    EventChannel(kDictation, m_engine.hostMessenger()).setStreamHandler({});
    std::unique_ptr<EventSubscription> subscription;
    const PlatformException refused = listenUntilRefused(subscription);
    // The listener gets this through onError like any other refusal, with a text that names the
    // call nobody took.
    EXPECT_TRUE(refused.message().contains(QStringLiteral("listen"))) << refused.what();
}

TEST_F(EventChannelTest, NewListenerReplacesTheStreamOfTheOldOne) {
    // Keeps both sinks alive beyond onListen: index 0 belongs to the first listener and index 1 to
    // the second.
    std::vector<EventSink> sinks;
    m_stream->listen = [&](const QVariant&, EventSink sink) { sinks.push_back(std::move(sink)); };
    std::vector<QVariant> received;
    auto first =
        listener().listen(QStringLiteral("first"), [&](const QVariant& event) { received.push_back(event); });
    auto second = EventChannel(kDictation, m_engine.appMessenger())
                      .listen(QStringLiteral("second"), [&](const QVariant& event) {
                          received.push_back(event);
                          m_loop.quit();
                      });
    // One sink at this moment means the old stream is cancelled before onListen runs for the new
    // one, so a producer never has two streams open at once here.
    m_stream->cancelled = [&](const QVariant&) { ASSERT_EQ(sinks.size(), 1u); };
    // Both listen messages were queued on the host before this call, so both sinks exist when it
    // runs.
    QMetaObject::invokeMethod(
        &m_engine.hostMessenger(),
        [&] {
            ASSERT_EQ(sinks.size(), 2u);
            // Sent first on purpose: if events from a replaced stream got through, this one would
            // arrive ahead of the event that quits the loop and show up in `received`.
            sinks[0].success(QStringLiteral("from the old stream"));
            sinks[1].success(QStringLiteral("from the new stream"));
        },
        Qt::QueuedConnection);
    m_loop.exec();
    EXPECT_EQ(m_stream->cancelArguments, std::vector<QVariant>{QStringLiteral("first")});
    EXPECT_EQ(received, std::vector<QVariant>{QStringLiteral("from the new stream")});
}

}  // namespace
