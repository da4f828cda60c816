#include "host/general/single_instance.h"
#include "host/general/desktop_entry.h"
#include "host/general/link_channel.h"

#include "engine/engine.h"

#include "core/links/channel_app_links.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString uniqueServerName() {
    return QStringLiteral("quillox-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(SingleInstance, ALaterStartHandsItsLinkToTheRunningOneAndTheAppReceivesIt) {
    const QString name = uniqueServerName();
    SingleInstance running(name);
    ASSERT_FALSE(running.forwardToRunning({})) << "nobody runs yet";
    ASSERT_TRUE(running.listen());

    Engine engine;
    LinkChannel links(engine.hostMessenger(), QStringLiteral("com.halvora:///post/first"));
    QObject::connect(&running, &SingleInstance::linkReceived,
                     [&links](const QString& link) { links.deliver(link); });
    ChannelAppLinks app(engine.appMessenger());
    QSignalSpy received(&app, &AppLinks::linkReceived);
    ASSERT_TRUE(QTest::qWaitFor([&received] { return received.size() == 1; }, 3000));
    EXPECT_EQ(received.takeFirst().first().toUrl(), QUrl(QStringLiteral("com.halvora:///post/first")))
        << "the start link did not come first";

    SingleInstance second(name);
    ASSERT_TRUE(second.forwardToRunning(
        {QStringLiteral("com.halvora:///post/abc"), QStringLiteral("https://x.org/")}));
    ASSERT_TRUE(QTest::qWaitFor([&received] { return received.size() >= 1; }, 3000));
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 1) << "a link outside the app's scheme reached the App";
    EXPECT_EQ(received.first().first().toUrl(), QUrl(QStringLiteral("com.halvora:///post/abc")));
}

TEST(SingleInstance, AStaleSocketFileDoesNotStopTheStart) {
    const QString name = uniqueServerName();
    {
        SingleInstance crashed(name);
        ASSERT_TRUE(crashed.listen());
    }
    SingleInstance next(name);
    EXPECT_FALSE(next.forwardToRunning({}, 200));
    EXPECT_TRUE(next.listen());
}

TEST(LinkChannel, TakesOnlyTheAppsSchemeFromTheArguments) {
    EXPECT_EQ(LinkChannel::linkFromArguments({QStringLiteral("quillox"), QStringLiteral("--flag"),
                                              QStringLiteral("com.halvora://login-callback?code=1")}),
              QStringLiteral("com.halvora://login-callback?code=1"));
    EXPECT_EQ(
        LinkChannel::linkFromArguments({QStringLiteral("quillox"), QStringLiteral("https://x.org/post/1")}),
        std::nullopt);
}

TEST(DesktopEntry, RegistersTheSchemeHandlerWithTheQuotedProgramPath) {
    QTemporaryDir dir;
    const QString program = QStringLiteral("/opt/my \"apps\"/quillox");
    ASSERT_TRUE(DesktopEntry::install(program, dir.path()));
    QFile file(dir.filePath(QStringLiteral("quillox.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=x-scheme-handler/com.halvora;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my \\\"apps\\\"/quillox\" %u\n")))
        << text.toStdString();
}

}  // namespace
