/*
 * Checks how paired BinaryMessengers exchange byte messages: a send reaches the peer's handler for
 * that channel through the event loop, and the reply comes back to the sender's callback the same
 * way. A send that nobody can answer still gets its callback, with std::nullopt, whether the
 * handler or peer is absent, the reply was dropped or one end was destroyed. Because send() itself
 * delivers nothing, the tests queue their messages first and then run a loop that a callback
 * quits.
 */
#include "engine/binary_messenger.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

const QString kChannel = QStringLiteral("com.halvorix.test");

class BinaryMessengerTest : public ::testing::Test {
protected:
    // The members are already constructed when this body runs, so both ends are paired before a
    // test sends anything.
    BinaryMessengerTest() { BinaryMessenger::connectPair(m_host, m_app); }

    // Sends from the App side and runs the event loop until the reply comes.
    std::optional<QByteArray> sendAndWait(BinaryMessenger& from, const QByteArray& message) {
        std::optional<QByteArray> answer;
        QEventLoop loop;
        // Capturing locals by reference works because exec() holds this frame open until the
        // callback quits the loop. A send whose callback never ran would hang the test here
        // instead of failing it.
        from.send(kChannel, message, [&](std::optional<QByteArray> reply) {
            answer = std::move(reply);
            loop.quit();
        });
        loop.exec();
        return answer;
    }

    BinaryMessenger m_host;
    BinaryMessenger m_app;
};

TEST_F(BinaryMessengerTest, DeliversToPeerLaterAndInOrder) {
    std::vector<int> handled;
    std::vector<int> replied;
    // True only while send() is on the stack, so the handler can tell whether it was called from
    // inside it.
    bool sending = false;
    bool handlerReturned = false;
    m_host.setMessageHandler(kChannel, [&](const QByteArray& message, BinaryMessenger::BinaryReply reply) {
        EXPECT_FALSE(sending) << "the handler ran inside send()";
        handlerReturned = false;
        handled.push_back(message.toInt());
        // handlerReturned is still false at this point, so a reply callback run directly from this
        // call would fail its own check.
        reply(message);
        handlerReturned = true;
    });
    EXPECT_FALSE(m_app.hasMessageHandler(kChannel));

    QEventLoop loop;
    constexpr int kCount = 50;
    for (int i = 0; i < kCount; ++i) {
        sending = true;
        m_app.send(kChannel, QByteArray::number(i), [&, i](std::optional<QByteArray> reply) {
            EXPECT_TRUE(handlerReturned) << "the reply ran inside the handler";
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->toInt(), i);
            replied.push_back(i);
            // Replies are expected in send order, so number 49 is the last of the 50 and the only
            // one that may stop the loop.
            if (i == kCount - 1) {
                loop.quit();
            }
        });
        sending = false;
    }
    // No event loop has run yet, so all 50 messages must still be waiting.
    EXPECT_TRUE(handled.empty());
    loop.exec();

    std::vector<int> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(handled, expected);
    EXPECT_EQ(replied, expected);
}

TEST_F(BinaryMessengerTest, NobodyToAnswerRepliesNothing) {
    EXPECT_EQ(sendAndWait(m_app, "ping"), std::nullopt);

    m_host.setMessageHandler(kChannel,
                             [](const QByteArray&, BinaryMessenger::BinaryReply reply) { reply("pong"); });
    // An empty function removes the handler, which puts the channel back in the state of the first
    // check above.
    m_host.setMessageHandler(kChannel, {});
    EXPECT_FALSE(m_host.hasMessageHandler(kChannel));
    EXPECT_EQ(sendAndWait(m_app, "ping"), std::nullopt);

    // Without a peer the answer is known at once, yet it must still arrive through the event loop,
    // so callers can rely on their callback never running before send() returns.
    BinaryMessenger alone;
    bool answered = false;
    QEventLoop loop;
    alone.send(kChannel, "ping", [&](std::optional<QByteArray> reply) {
        EXPECT_EQ(reply, std::nullopt);
        answered = true;
        loop.quit();
    });
    EXPECT_FALSE(answered) << "an unpaired send answered inside send()";
    loop.exec();
}

TEST_F(BinaryMessengerTest, DroppedReplyAnswersNothing) {
    // The handler neither calls the reply nor keeps a copy, so the reply is gone once the delivery
    // ends. That alone has to produce the answer, or the sender would wait forever.
    m_host.setMessageHandler(kChannel, [](const QByteArray&, const BinaryMessenger::BinaryReply&) {});
    EXPECT_EQ(sendAndWait(m_app, "ping"), std::nullopt);
}

TEST_F(BinaryMessengerTest, KeptReplyAnswersLater) {
    BinaryMessenger::BinaryReply kept;
    m_host.setMessageHandler(
        kChannel, [&](const QByteArray&, BinaryMessenger::BinaryReply reply) { kept = std::move(reply); });
    std::optional<QByteArray> answer;
    QEventLoop loop;
    m_app.send(kChannel, "ping", [&](std::optional<QByteArray> reply) {
        answer = std::move(reply);
        loop.quit();
    });
    // Queued on the host after the ping, so the handler has already filled `kept` when this runs.
    // The answer therefore comes from outside the handler, well after it returned.
    QMetaObject::invokeMethod(
        &m_host, [&] { kept("pong"); }, Qt::QueuedConnection);
    loop.exec();
    EXPECT_EQ(answer, QByteArray("pong"));
}

// These live at namespace scope because qInstallMessageHandler takes a plain function pointer, and
// a lambda that captures cannot become one.
QtMessageHandler previousHandler = nullptr;
QStringList warnings;

TEST_F(BinaryMessengerTest, SecondReplyIsIgnoredWithWarning) {
    m_host.setMessageHandler(kChannel, [](const QByteArray&, BinaryMessenger::BinaryReply reply) {
        reply("first");
        reply("second");
    });
    warnings.clear();
    previousHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) {
                warnings.append(text);
            }
        });
    int replies = 0;
    std::optional<QByteArray> answer;
    QEventLoop loop;
    m_app.send(kChannel, "ping", [&](std::optional<QByteArray> reply) {
        ++replies;
        answer = reply;
    });
    // A second message behind the first one: once it is answered, a stray second reply would be too.
    m_app.send(QStringLiteral("other"), "x", [&](std::optional<QByteArray>) { loop.quit(); });
    loop.exec();
    // The handler is process-wide, so it is put back before the checks; a failed ASSERT would
    // otherwise leave it installed for later tests.
    qInstallMessageHandler(previousHandler);

    EXPECT_EQ(replies, 1);
    EXPECT_EQ(answer, QByteArray("first"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(kChannel)) << warnings.first().toStdString();
}

TEST(BinaryMessenger, PeerGoneBeforeDeliveryAnswersNothing) {
    BinaryMessenger app;
    // Held by pointer so that the test can destroy this end while a message to it is still queued.
    auto host = std::make_unique<BinaryMessenger>();
    BinaryMessenger::connectPair(app, *host);
    bool handled = false;
    host->setMessageHandler(kChannel,
                            [&](const QByteArray&, const BinaryMessenger::BinaryReply&) { handled = true; });

    // The outer optional tells whether the callback ran at all, the inner one what it was told; a
    // single optional could not separate "no call" from "nobody answered".
    std::optional<std::optional<QByteArray>> answer;
    QEventLoop loop;
    app.send(kChannel, "ping", [&](std::optional<QByteArray> reply) {
        answer = std::move(reply);
        loop.quit();
    });
    // The ping is queued but not delivered, so the handler goes away unused and the sender has to
    // be told so.
    host.reset();
    loop.exec();
    EXPECT_FALSE(handled);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

// The sender goes while its answer is awaited: the handler still holds the reply, or has answered and
// the answer waits in the sender's events. Either way its caller hears nobody answered, once, at the
// sender's end, and an answer given later reaches nobody.
class SenderGone : public ::testing::TestWithParam<bool> {};

TEST_P(SenderGone, WhileItsAnswerIsAwaitedRepliesNothingAtOnce) {
    const bool answeredBeforeTheEnd = GetParam();
    BinaryMessenger host;
    auto app = std::make_unique<BinaryMessenger>();
    BinaryMessenger::connectPair(host, *app);
    BinaryMessenger::BinaryReply kept;
    host.setMessageHandler(
        kChannel, [&](const QByteArray&, BinaryMessenger::BinaryReply reply) { kept = std::move(reply); });

    std::vector<std::optional<QByteArray>> answers;
    app->send(kChannel, "ping",
              [&](std::optional<QByteArray> reply) { answers.push_back(std::move(reply)); });
    // The host has no handler for this channel, so the reply carries nothing; the callback pushes
    // the text "other" purely to mark its place in the order.
    app->send(QStringLiteral("other"), "x", [&](std::optional<QByteArray>) { answers.push_back("other"); });
    QEventLoop loop;
    // Posted behind both messages, so the loop stops once the host has taken them, with `kept`
    // filled and the first call still open.
    QMetaObject::invokeMethod(
        &host, [&] { loop.quit(); }, Qt::QueuedConnection);
    loop.exec();
    ASSERT_TRUE(kept) << "the handler never ran";
    if (answeredBeforeTheEnd) {
        kept("pong");
    }
    // The destructor must run both pending callbacks before it returns, since no event loop runs
    // between here and the size check. With "pong" already given, the first caller still hears
    // nothing, as that answer had not been delivered.
    app.reset();
    ASSERT_EQ(answers.size(), 2u) << "a caller still waits";
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[1], QByteArray("other")) << "the replies were not called in the order sent";
    if (!answeredBeforeTheEnd) {
        kept("pong");
    }
    // Gives a late answer its chance to arrive; the count staying at 2 shows that no callback ran
    // twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Moments, SenderGone, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Turns the two parameter values into readable test names: true means
                             // the answer was given before the sender went.
                             return info.param ? std::string("answerInItsEvents")
                                               : std::string("replyStillHeld");
                         });

}  // namespace
