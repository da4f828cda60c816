/*
 * Collects configuration values from the process environment and a JSON file into two separate
 * tables, then answers lookups from them. load() fills the tables and notes problems with the file
 * without failing; value() asks the environment table first and the file table second, and the
 * named getters go through value(), some adding a built-in default. current() keeps one shared
 * instance for the process, created on first use unless setCurrent() came earlier.
 */
#include "platform/config/app_config.h"

#include "platform/config/config_keys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace {

constexpr char kEnvironmentPrefix[] = "QUILLOX_";

// Being local to the function, the instance is constructed on the first call, whatever order the
// program's other statics start in.
std::optional<AppConfig>& currentConfig() {
    static std::optional<AppConfig> config;
    return config;
}

// "gateway_url" becomes "QUILLOX_GATEWAY_URL".
QString environmentName(const QString& name) {
    return QLatin1String(kEnvironmentPrefix) + name.toUpper();
}

}  // namespace

AppConfig AppConfig::load() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    return load(environment, defaultConfigFilePath(environment));
}

AppConfig AppConfig::load(const QProcessEnvironment& environment, const QString& configFilePath) {
    AppConfig config;
    for (const QString& key : environment.keys()) {
        const QString value = environment.value(key);
        // Empty variables are left out here, so value() falls through to the file for them. Keys
        // are stored with their prefix, the form value() looks up.
        if (key.startsWith(QLatin1String(kEnvironmentPrefix)) && !value.isEmpty()) {
            config.m_environmentValues.insert(key, value);
        }
    }

    QFile file(configFilePath);
    if (!file.exists()) {
        // From here on, an early return keeps the environment values already gathered.
        return config;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        config.m_problems.append(
            QStringLiteral("%1 cannot be read: %2").arg(configFilePath, file.errorString()));
        return config;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        config.m_problems.append(QStringLiteral("%1 is not valid JSON (at offset %2: %3)")
                                     .arg(configFilePath)
                                     .arg(parseError.offset)
                                     .arg(parseError.errorString()));
        return config;
    }
    // An array is valid JSON too, but has no keys to look up.
    if (!document.isObject()) {
        config.m_problems.append(QStringLiteral("%1 must hold a JSON object").arg(configFilePath));
        return config;
    }
    const QJsonObject values = document.object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            config.m_fileValues.insert(it.key(), value.toString());
        } else if (value.isDouble()) {
            // Values are handed out as text, so 8080 in the file reads back as "8080".
            config.m_fileValues.insert(it.key(), QString::number(value.toDouble()));
        } else if (value.isBool()) {
            config.m_fileValues.insert(it.key(),
                                       value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (!value.isNull()) {
            // Arrays and objects end up here; a null is passed over silently and counts as not
            // set. Only the key is named, as the value may be secret.
            config.m_problems.append(QStringLiteral("%1: \"%2\" must be a text, a number or true/false")
                                         .arg(configFilePath, it.key()));
        }
    }
    return config;
}

QString AppConfig::defaultConfigFilePath(const QProcessEnvironment& environment) {
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // True both when the variable is missing and when it is empty. The fallback asks QDir and not
    // `environment`, so a HOME set only in there has no effect.
    if (base.isEmpty()) {
        base = QDir::homePath() + QLatin1String("/.config");
    }
    return base + QLatin1String("/quillox/config.json");
}

const AppConfig& AppConfig::current() {
    auto& config = currentConfig();
    if (!config) {
        config = load();
    }
    return *config;
}

void AppConfig::setCurrent(AppConfig config) {
    // Once a configuration exists, assigning replaces its content in place, so references from
    // current() then show the new values.
    currentConfig() = std::move(config);
}

QString AppConfig::value(const char* name) const {
    const QString key = QString::fromLatin1(name);
    const auto fromEnvironment = m_environmentValues.constFind(environmentName(key));
    if (fromEnvironment != m_environmentValues.constEnd()) {
        return *fromEnvironment;
    }
    // A name in neither table gives an empty string, which the getters with defaults test for.
    return m_fileValues.value(key);
}

QString AppConfig::privacyPolicyUrl() const {
    return value(ConfigKeys::kPrivacyPolicyUrl);
}

QString AppConfig::modelsComparisonUrl() const {
    return value(ConfigKeys::kModelsComparisonUrl);
}

QString AppConfig::gatewayUrl() const {
    const QString url = value(ConfigKeys::kGatewayUrl);
    // The default is applied here and not in value(), so value() still tells that nothing was set.
    return url.isEmpty() ? QString::fromLatin1(ConfigDefaults::kGatewayUrl) : url;
}

QString AppConfig::gatewayApiKey() const {
    return value(ConfigKeys::kGatewayApiKey);
}

QString AppConfig::backendUrl() const {
    return value(ConfigKeys::kBackendUrl);
}

QString AppConfig::backendAnonKey() const {
    return value(ConfigKeys::kBackendAnonKey);
}

QString AppConfig::backendRealtimeUrl() const {
    return value(ConfigKeys::kBackendRealtimeUrl);
}

QString AppConfig::avatarHost() const {
    const QString host = value(ConfigKeys::kAvatarHost);
    return host.isEmpty() ? QString::fromLatin1(ConfigDefaults::kAvatarHost) : host;
}

QString AppConfig::logoSearchUrl() const {
    return value(ConfigKeys::kLogoSearchUrl);
}

QString AppConfig::logoSearchApiKey() const {
    return value(ConfigKeys::kLogoSearchApiKey);
}

QString AppConfig::logoSearchPrivateKey() const {
    return value(ConfigKeys::kLogoSearchPrivateKey);
}

QString AppConfig::overlayHotKey() const {
    const QString keys = value(ConfigKeys::kOverlayHotKey);
    return keys.isEmpty() ? QString::fromLatin1(ConfigDefaults::kOverlayHotKey) : keys;
}

QString AppConfig::voiceHotKey() const {
    const QString keys = value(ConfigKeys::kVoiceHotKey);
    return keys.isEmpty() ? QString::fromLatin1(ConfigDefaults::kVoiceHotKey) : keys;
}

QString AppConfig::whisperFlowHotKey() const {
    const QString keys = value(ConfigKeys::kWhisperFlowHotKey);
    return keys.isEmpty() ? QString::fromLatin1(ConfigDefaults::kWhisperFlowHotKey) : keys;
}

QString AppConfig::environmentVariable(const char* name) {
    // Shares environmentName() with the lookup, so the name returned is the one value() honours.
    return environmentName(QString::fromLatin1(name));
}
