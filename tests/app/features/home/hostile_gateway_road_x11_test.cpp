// A gateway that answers without end, through the real App on the X server: a prompt typed and sent
// through XTest meets an answer of a gigabyte, or one that never stops coming, and the chat says so in
// its bubble while the window keeps taking events; the next prompt is answered as usual.

#include "app/features/home/home_road_fixture.h"

#include "support/main_thread_watchdog.h"
#include "support/qt_printers.h"

namespace {

using namespace std::chrono_literals;

const QString kAnswerAfterwards = QStringLiteral("Hello from the local gateway");

struct HostileAnswer {
    const char* name;
    ScriptedReply reply;
};

// Both start as a completion and go on with blanks, which JSON allows between tokens: only their size
// stops them.
const QByteArray kCompletionHead = "{\"id\": \"gen-1\", \"object\": \"chat.completion\", \"choices\": ";

class HostileGatewayRoadTest : public HomeRoadFixture, public ::testing::WithParamInterface<HostileAnswer> {
protected:
    void send(AIInput* input, const QString& prompt) {
        input->editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([input] { return input->editor()->hasFocus(); }, kHomeRoadWaitMs));
        for (const QChar letter : prompt) {
            m_typist.typeLetter(letter.toLatin1());
        }
        ASSERT_TRUE(QTest::qWaitFor([input, prompt] { return input->text() == prompt; }, kHomeRoadWaitMs))
            << input->text().toStdString();
        m_typist.chord(Keysym::kControlL, Keysym::kReturn);
    }

    /// The last bubble once `count` bubbles show and the last has stopped loading; null otherwise.
    ChatBubble* settledAnswer(int count) {
        ChatBubble* answer = nullptr;
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                const QList<ChatBubble*> shown = bubbles();
                answer = shown.size() == count && !shown.last()->message().isLoading ? shown.last() : nullptr;
                return answer != nullptr;
            },
            kHomeRoadWaitMs * 3);
        return answer;
    }
};

TEST_P(HostileGatewayRoadTest, FailsWithAClearMessageAndTheNextPromptIsAnswered) {
    // Ends the program when the UI thread stops taking events while the answer pours in.
    const MainThreadWatchdog watchdog(15s);
    m_snapPrefix = QStringLiteral("hostile_gateway_%1_").arg(QString::fromLatin1(GetParam().name));
    std::atomic<int> completions = 0;
    m_gateway.setCompletionHandler([&completions, hostile = GetParam().reply](const QJsonObject& body) {
        if (completions++ == 0) {
            return hostile;
        }
        return ScriptedReply::json(
            LocalGateway::completion(kAnswerAfterwards, body.value(u"model").toString()));
    });
    signIn();
    auto* input = find<AIInput>(QStringLiteral("aiInput"));
    ASSERT_NE(input, nullptr);
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));

    ASSERT_NO_FATAL_FAILURE(send(input, QStringLiteral("hello there")));
    ChatBubble* failed = settledAnswer(2);
    ASSERT_NE(failed, nullptr) << "the answer never ended";
    EXPECT_TRUE(failed->message().hasError);
    EXPECT_EQ(
        failed->message().content,
        QStringLiteral("Error: The model's answer was larger than this app accepts. Please try again or "
                       "choose another model."));
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("failed"));

    ASSERT_NO_FATAL_FAILURE(send(input, QStringLiteral("and now")));
    ChatBubble* answered = settledAnswer(4);
    ASSERT_NE(answered, nullptr) << "the prompt after the failure was not answered";
    EXPECT_EQ(answered->message().content, kAnswerAfterwards);
    EXPECT_FALSE(answered->message().hasError);
    EXPECT_EQ(completions, 2);
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->text().isEmpty(); }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("answered_afterwards"));
}

INSTANTIATE_TEST_SUITE_P(
    HostileGateway, HostileGatewayRoadTest,
    ::testing::Values(
        HostileAnswer{"gigabyte", ScriptedReply::streamed(kCompletionHead, QByteArray(1024 * 1024, ' '),
                                                          1024LL * 1024 * 1024)},
        HostileAnswer{"endless",
                      ScriptedReply::streamed(kCompletionHead, QByteArray(64 * 1024, ' '), std::nullopt)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
