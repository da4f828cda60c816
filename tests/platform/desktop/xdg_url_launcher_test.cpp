#include "platform/desktop/xdg_url_launcher.h"

#include "support/fake_xdg_tools.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kMime = QStringLiteral("xdg-mime");
const QString kOpen = QStringLiteral("xdg-open");

TEST(XdgUrlLauncher, AsksXdgMimeForTheSchemeHandler) {
    FakeXdgTools tools;
    XdgUrlLauncher launcher;

    EXPECT_TRUE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("https://example.org/x")))));
    EXPECT_EQ(tools.argumentsOf(kMime), (QStringList{QStringLiteral("query"), QStringLiteral("default"),
                                                     QStringLiteral("x-scheme-handler/https")}));
    EXPECT_FALSE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("mailto:someone@example.org")))))
        << "xdg-mime printed no handler";
    EXPECT_FALSE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("broken://x"))))) << "xdg-mime failed";
}

TEST(XdgUrlLauncher, MissingXdgMimeMeansNoHandler) {
    FakeXdgTools tools(FakeXdgTools::Mime::Absent);
    XdgUrlLauncher launcher;
    EXPECT_FALSE(QCoro::waitFor(launcher.canLaunch(QUrl(QStringLiteral("https://example.org/")))));
}

TEST(XdgUrlLauncher, FileAddressesNeedAnExistingFile) {
    FakeXdgTools tools;
    XdgUrlLauncher launcher;
    EXPECT_TRUE(QCoro::waitFor(launcher.canLaunch(QUrl::fromLocalFile(tools.filePath(kOpen)))));
    EXPECT_FALSE(
        QCoro::waitFor(launcher.canLaunch(QUrl::fromLocalFile(tools.filePath(QStringLiteral("gone"))))));
    EXPECT_FALSE(tools.ran(kMime));
}

TEST(XdgUrlLauncher, OpensTheEncodedAddressAsOneArgument) {
    FakeXdgTools tools;
    XdgUrlLauncher launcher;

    ASSERT_TRUE(launcher.launch(QUrl(QStringLiteral("https://example.org/a b?q=1&r=$(id)"))));
    ASSERT_TRUE(QTest::qWaitFor([&tools] { return tools.ran(kOpen); }, 5000));
    EXPECT_EQ(tools.argumentsOf(kOpen), QStringList{QStringLiteral("https://example.org/a%20b?q=1&r=$(id)")});
}

TEST(XdgUrlLauncher, RefusesAddressesThatAreNoAbsoluteAddress) {
    FakeXdgTools tools;
    XdgUrlLauncher launcher;
    for (const QUrl& url : {QUrl(QStringLiteral("--help")), QUrl(QStringLiteral("relative/path")), QUrl()}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(QCoro::waitFor(launcher.canLaunch(url)));
        EXPECT_FALSE(launcher.launch(url));
    }
    EXPECT_FALSE(tools.ran(kMime));
    EXPECT_FALSE(tools.ran(kOpen));
}

}  // namespace
