/*
 * Checks that a registry attaches each plugin to its messenger on registration and lists the names
 * in registration order. A small plugin puts a method handler on a channel of the test's choosing,
 * so attachment is proved from outside, by calling that channel and comparing the answer. One test
 * goes through an Engine and its app messenger; the other builds a registry on a bare messenger
 * and looks for traces of a refused plugin.
 */
#include "channel_outcome.h"

#include "engine/binary_messenger.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin.h"
#include "engine/plugin_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Answers "name" on its own channel with the name it was built with.
class NamingPlugin : public Plugin {
public:
    NamingPlugin(QString channel, QString answer, int* attachCount = nullptr)
        : m_channel(std::move(channel)), m_answer(std::move(answer)), m_attachCount(attachCount) {}

    void attach(BinaryMessenger& messenger) override {
        if (m_attachCount) {
            ++*m_attachCount;
        }
        // The channel object is a temporary, so the handler must stay installed on the messenger
        // after it is gone. The answer is copied into the lambda and does not depend on this
        // plugin's members.
        MethodChannel(m_channel, messenger)
            .setMethodCallHandler(
                [answer = m_answer](const MethodCall&) -> QCoro::Task<QVariant> { co_return answer; });
    }

private:
    QString m_channel;
    QString m_answer;
    int* m_attachCount;
};

TEST(PluginRegistry, AttachesPluginsToTheHostMessengerInOrder) {
    Engine engine;
    engine.plugins().registerPlugin(
        QStringLiteral("window"),
        std::make_unique<NamingPlugin>(QStringLiteral("quillox/window"), QStringLiteral("w")));
    engine.plugins().registerPlugin(
        QStringLiteral("accessibility"),
        std::make_unique<NamingPlugin>(QStringLiteral("quillox/a11y"), QStringLiteral("a")));

    EXPECT_EQ(engine.plugins().pluginNames(),
              (QStringList{QStringLiteral("window"), QStringLiteral("accessibility")}));
    EXPECT_TRUE(engine.plugins().hasPlugin(QStringLiteral("window")));
    EXPECT_FALSE(engine.plugins().hasPlugin(QStringLiteral("dictation")));
    EXPECT_EQ(
        invoke(MethodChannel(QStringLiteral("quillox/a11y"), engine.appMessenger()), QStringLiteral("name"))
            .value,
        QVariant(QStringLiteral("a")));
}

TEST(PluginRegistry, RefusesATakenName) {
    BinaryMessenger host;
    PluginRegistry registry(host);
    registry.registerPlugin(
        QStringLiteral("window"),
        std::make_unique<NamingPlugin>(QStringLiteral("quillox/window"), QStringLiteral("first")));
    // Stays 0 only if the name is checked before attach() runs. The second plugin uses another
    // channel, so a handler on it would also give away an early attach.
    int secondAttached = 0;
    EXPECT_THROW(
        registry.registerPlugin(QStringLiteral("window"),
                                std::make_unique<NamingPlugin>(QStringLiteral("quillox/other"),
                                                               QStringLiteral("second"), &secondAttached)),
        std::invalid_argument);
    EXPECT_EQ(secondAttached, 0);
    EXPECT_FALSE(host.hasMessageHandler(QStringLiteral("quillox/other")));
    EXPECT_EQ(registry.pluginNames(), QStringList{QStringLiteral("window")});
    EXPECT_THROW(registry.registerPlugin(QStringLiteral("empty"), nullptr), std::invalid_argument);
}

}  // namespace
