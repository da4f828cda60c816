/*
 * Checks where configuration values come from and which source wins: a non-empty environment
 * variable, then the JSON file, then a built-in default where one exists. The fixture gives each
 * test its own folder and environment, and a test usually writes a file, sets variables and loads
 * the configuration from both. A broken file must show up as a problem in the result while the
 * environment still counts, and its contents must not leak into the message.
 */
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppConfigTest : public ::testing::Test {
protected:
    // Returns the path to hand to AppConfig::load. The QFile is destroyed on return, which flushes
    // and closes it, so the caller reads the complete contents. A second call in one test
    // overwrites the same config.json.
    QString writeConfig(const QByteArray& contents) {
        const QString path = m_dir.filePath(QStringLiteral("config.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QTemporaryDir m_dir;
    // Starts out empty and does not copy the variables of the test process, so settings on the
    // developer's machine cannot change a result.
    QProcessEnvironment m_environment;
};

TEST_F(AppConfigTest, EnvironmentBeatsTheFile) {
    const QString path = writeConfig(R"({"privacy_policy_url": "https://file.example/privacy.md"})");
    EXPECT_EQ(AppConfig::load(m_environment, path).privacyPolicyUrl(),
              QStringLiteral("https://file.example/privacy.md"));

    // The same file is loaded again after this insert, so the changed result can only come from
    // the variable.
    m_environment.insert(QStringLiteral("QUILLOX_PRIVACY_POLICY_URL"),
                         QStringLiteral("https://env.example/p.md"));
    EXPECT_EQ(AppConfig::load(m_environment, path).privacyPolicyUrl(),
              QStringLiteral("https://env.example/p.md"));
}

TEST_F(AppConfigTest, AnEmptyVariableLeavesTheFileValue) {
    const QString path = writeConfig(R"({"privacy_policy_url": "https://file.example/privacy.md"})");
    // A variable that is set but empty counts as not set; otherwise it would blank out the URL
    // from the file.
    m_environment.insert(QStringLiteral("QUILLOX_PRIVACY_POLICY_URL"), QString());
    EXPECT_EQ(AppConfig::load(m_environment, path).privacyPolicyUrl(),
              QStringLiteral("https://file.example/privacy.md"));
}

TEST_F(AppConfigTest, NumbersAndFlagsReadAsText) {
    const QString path = writeConfig(R"({"port": 8080, "enabled": true, "nothing": null})");
    const AppConfig config = AppConfig::load(m_environment, path);
    EXPECT_EQ(config.value("port"), QStringLiteral("8080"));
    EXPECT_EQ(config.value("enabled"), QStringLiteral("true"));
    // A JSON null reads as an empty value and is not reported as a problem, unlike the nested
    // object among the broken cases.
    EXPECT_TRUE(config.value("nothing").isEmpty());
    EXPECT_TRUE(config.problems().isEmpty());
}

TEST_F(AppConfigTest, MissingFileIsNoProblem) {
    const AppConfig config = AppConfig::load(m_environment, m_dir.filePath(QStringLiteral("absent.json")));
    EXPECT_TRUE(config.privacyPolicyUrl().isEmpty());
    EXPECT_TRUE(config.problems().isEmpty());
}

// The problem field holds a fragment that the reported message must contain, not the whole
// message.
struct BrokenCase {
    const char* name;
    QByteArray contents;
    const char* problem;
};

// Adds the parameter interface to the existing fixture, so these cases reuse writeConfig and the
// empty environment.
class AppConfigBrokenFile : public AppConfigTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(AppConfigBrokenFile, IsReportedWithoutItsValuesAndIgnored) {
    const QString path = writeConfig(GetParam().contents);
    m_environment.insert(QStringLiteral("QUILLOX_PRIVACY_POLICY_URL"),
                         QStringLiteral("https://env.example/p.md"));
    const AppConfig config = AppConfig::load(m_environment, path);

    EXPECT_EQ(config.privacyPolicyUrl(), QStringLiteral("https://env.example/p.md"));
    // Fatal on purpose, since first() below needs a non-empty list.
    ASSERT_EQ(config.problems().size(), 1);
    EXPECT_TRUE(config.problems().first().contains(QLatin1String(GetParam().problem)))
        << config.problems().first().toStdString();
    // Each broken file holds this marker where a key could stand, so the check catches a message
    // that quotes the file's contents.
    EXPECT_FALSE(config.problems().first().contains(QStringLiteral("s3cret")));
}

// Each case fails at a later stage than the one before: the first lacks its closing brace and does
// not parse, the second parses but is an array, and the third is an object whose value is itself
// an object. Only the last message can name the key at fault.
INSTANTIATE_TEST_SUITE_P(Cases, AppConfigBrokenFile,
                         ::testing::Values(BrokenCase{"not_json", R"({"gateway_api_key": "s3cret")",
                                                      "not valid JSON"},
                                           BrokenCase{"array", R"(["s3cret"])", "must hold a JSON object"},
                                           BrokenCase{"nested", R"({"gateway_api_key": {"v": "s3cret"}})",
                                                      "\"gateway_api_key\" must be"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks one setting through its sources. With no file the URL has a default, but the API key stays
// empty; the file then supplies both, and a variable finally overrides the key.
TEST_F(AppConfigTest, GatewayUrlFallsBackToThePublicAddress) {
    const QString absent = m_dir.filePath(QStringLiteral("absent.json"));
    EXPECT_EQ(AppConfig::load(m_environment, absent).gatewayUrl(),
              QStringLiteral("https://openrouter.ai/api/v1"));
    EXPECT_TRUE(AppConfig::load(m_environment, absent).gatewayApiKey().isEmpty());

    const QString path =
        writeConfig(R"({"gateway_url": "http://127.0.0.1:9000/api/v1", "gateway_api_key": "sk-file"})");
    EXPECT_EQ(AppConfig::load(m_environment, path).gatewayUrl(),
              QStringLiteral("http://127.0.0.1:9000/api/v1"));
    EXPECT_EQ(AppConfig::load(m_environment, path).gatewayApiKey(), QStringLiteral("sk-file"));

    m_environment.insert(AppConfig::environmentVariable(ConfigKeys::kGatewayApiKey),
                         QStringLiteral("sk-env"));
    // Pins the name environmentVariable derives from the key, since the insert above would work
    // with any name that load also uses.
    EXPECT_EQ(m_environment.keys(), QStringList{QStringLiteral("QUILLOX_GATEWAY_API_KEY")});
    EXPECT_EQ(AppConfig::load(m_environment, path).gatewayApiKey(), QStringLiteral("sk-env"));
}

TEST_F(AppConfigTest, BackendValuesComeFromTheirVariables) {
    const QString absent = m_dir.filePath(QStringLiteral("absent.json"));
    // Unlike the gateway URL, the backend values have no built-in default and stay empty until
    // they are set.
    EXPECT_TRUE(AppConfig::load(m_environment, absent).backendUrl().isEmpty());
    EXPECT_TRUE(AppConfig::load(m_environment, absent).backendAnonKey().isEmpty());

    m_environment.insert(QStringLiteral("QUILLOX_BACKEND_URL"), QStringLiteral("http://127.0.0.1:54321"));
    m_environment.insert(QStringLiteral("QUILLOX_BACKEND_ANON_KEY"), QStringLiteral("anon"));
    EXPECT_EQ(AppConfig::load(m_environment, absent).backendUrl(), QStringLiteral("http://127.0.0.1:54321"));
    EXPECT_EQ(AppConfig::load(m_environment, absent).backendAnonKey(), QStringLiteral("anon"));
}

TEST(AppConfigPath, FollowsXdgConfigHome) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/tmp/xdg"));
    EXPECT_EQ(AppConfig::defaultConfigFilePath(environment), QStringLiteral("/tmp/xdg/quillox/config.json"));
    // Only the ending is compared, because the part before it depends on the home directory of
    // whoever runs the test.
    EXPECT_TRUE(AppConfig::defaultConfigFilePath(QProcessEnvironment())
                    .endsWith(QStringLiteral("/.config/quillox/config.json")));
}

}  // namespace
