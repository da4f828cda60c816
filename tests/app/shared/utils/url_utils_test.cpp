/*
 * Follows an address through UrlUtils to the desktop: it is checked for form, then xdg-mime is
 * asked for a handler, and only then does xdg-open get it. FakeXdgTools records which tool ran
 * with which arguments, so the tests see how far each address came. The remaining cases cover a
 * missing tool, a launcher that throws, and the privacy policy address taken from AppConfig.
 */
#include "shared/utils/url_utils.h"

#include "platform/config/app_config.h"
#include "platform/desktop/xdg_url_launcher.h"
#include "support/fake_xdg_tools.h"
#include "support/log_capture.h"

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const QString kMime = QStringLiteral("xdg-mime");
const QString kOpen = QStringLiteral("xdg-open");

struct LaunchCase {
    const char* name;
    const char* url;
    bool opened;
    // Tells apart two kinds of refusal: true means the address was well formed but found no
    // handler, false that it was turned down before any tool ran.
    bool mimeAsked;
};

class LaunchUrl : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchUrl, OpensOnlyWhatAHandlerTakes) {
    const LaunchCase& row = GetParam();
    FakeXdgTools tools;
    XdgUrlLauncher launcher;
    const QString url = QString::fromUtf8(row.url);

    EXPECT_EQ(QCoro::waitFor(UrlUtils::launchURL(url, launcher)), row.opened);
    EXPECT_EQ(tools.ran(kMime), row.mimeAsked);
    if (row.opened) {
        // A true result says only that the launch was started; xdg-open runs as a process of its
        // own, so its record is awaited for up to five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&tools] { return tools.ran(kOpen); }, 5000));
        // The address has to arrive as the single argument, with query and fragment intact.
        EXPECT_EQ(tools.argumentsOf(kOpen), QStringList{url});
    } else {
        // A refused address never reaches launch(), so xdg-open cannot still be on its way.
        EXPECT_FALSE(tools.ran(kOpen));
    }
}

// The first two rows go all the way, the next two stop at the handler query, and the rest never
// reach it. "--help" has no scheme and is refused, so it cannot reach a tool as an option.
INSTANTIATE_TEST_SUITE_P(
    UrlUtils, LaunchUrl,
    ::testing::Values(LaunchCase{"http_with_handler", "http://example.org/docs?page=2#top", true, true},
                      LaunchCase{"https_with_handler", "https://example.org/", true, true},
                      LaunchCase{"scheme_without_handler", "quilloxnothing://item/1", false, true},
                      LaunchCase{"handler_query_fails", "broken://item", false, true},
                      LaunchCase{"malformed_host", "http://exa mple.org/", false, false},
                      LaunchCase{"malformed_percent", "https://example.org/%zz", false, false},
                      LaunchCase{"without_scheme", "example.org/page", false, false},
                      LaunchCase{"option_like_text", "--help", false, false},
                      LaunchCase{"empty", "", false, false}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

TEST(UrlUtils, MissingXdgMimeGivesFalse) {
    FakeXdgTools tools(FakeXdgTools::Mime::Absent);
    XdgUrlLauncher launcher;
    EXPECT_FALSE(QCoro::waitFor(UrlUtils::launchURL(QStringLiteral("https://example.org/"), launcher)));
    EXPECT_FALSE(tools.ran(kOpen));
}

// The only way to see launchURL swallow a failure of the platform layer.
class ThrowingLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(const QUrl&) override {
        throw std::runtime_error("desktop services gone");
        // Never reached, but co_return makes this function a coroutine: the exception is then
        // stored in the task and rethrown where it is awaited, instead of leaving the call
        // directly.
        co_return false;
    }
    bool launch(const QUrl&) override { return true; }
};

TEST(UrlUtils, AFailingPlatformGivesFalseAndAWarning) {
    LogCapture log;
    ThrowingLauncher launcher;
    EXPECT_FALSE(
        QCoro::waitFor(UrlUtils::launchURL(QStringLiteral("https://example.org/secret-token"), launcher)));
    // Exactly one line is logged. It gives the cause of the failure but keeps the address's path
    // out, since that can carry secrets.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("desktop services gone")));
    EXPECT_FALSE(log.lines().first().contains(QStringLiteral("secret-token")));
}

class PrivacyPolicy : public ::testing::Test {
protected:
    // AppConfig's current value is shared by the whole process; restoring it here works even when
    // an assertion ends the test early.
    ~PrivacyPolicy() override { AppConfig::setCurrent(m_previous); }

    void configure(const QString& address) {
        QProcessEnvironment environment;
        // An empty address leaves the variable unset, which is different from setting it to an
        // empty text.
        if (!address.isEmpty()) {
            environment.insert(QStringLiteral("QUILLOX_PRIVACY_POLICY_URL"), address);
        }
        AppConfig::setCurrent(AppConfig::load(environment, m_tools.filePath(QStringLiteral("config.json"))));
    }

    // Initialised before the test body can call configure, so it holds the configuration from
    // before the test.
    AppConfig m_previous = AppConfig::current();
    FakeXdgTools m_tools;
    XdgUrlLauncher m_launcher;
};

TEST_F(PrivacyPolicy, OpensTheConfiguredAddress) {
    const QString address = QStringLiteral("https://example.org/quillox/PRIVACY.md");
    configure(address);
    EXPECT_TRUE(QCoro::waitFor(UrlUtils::openPrivacyPolicy(m_launcher)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_tools.ran(kOpen); }, 5000));
    EXPECT_EQ(m_tools.argumentsOf(kOpen), QStringList{address});
}

TEST_F(PrivacyPolicy, NoConfiguredAddressGivesFalse) {
    configure({});
    EXPECT_FALSE(QCoro::waitFor(UrlUtils::openPrivacyPolicy(m_launcher)));
    // Without an address the call ends before even the handler query.
    EXPECT_FALSE(m_tools.ran(kMime));
    EXPECT_FALSE(m_tools.ran(kOpen));
}

}  // namespace
