#pragma once

#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// The deployment's values: endpoints, keys and addresses. A value comes from the environment variable
/// QUILLOX_<NAME> when it is set and not empty, else from the key <name> of
/// $XDG_CONFIG_HOME/quillox/config.json. Values may be secret: nothing here logs or prints them.
class AppConfig {
public:
    /// Reads the process environment and the default config file.
    static AppConfig load();
    /// Reads `environment` and the file at `configFilePath`; a missing file is no problem, a broken one
    /// is noted in problems() and ignored.
    static AppConfig load(const QProcessEnvironment& environment, const QString& configFilePath);
    /// $XDG_CONFIG_HOME/quillox/config.json, with ~/.config when XDG_CONFIG_HOME is not set.
    static QString defaultConfigFilePath(const QProcessEnvironment& environment);

    /// The configuration in force: the one given to setCurrent, else load() on first use.
    static const AppConfig& current();
    static void setCurrent(AppConfig config);

    /// The value named `name`; empty when neither source has it.
    QString value(const char* name) const;
    QString privacyPolicyUrl() const;
    /// The page that compares AI models; empty when none is set, and then the picker offers no link.
    QString modelsComparisonUrl() const;
    /// The AI model gateway's API base address; the public address when none is set.
    QString gatewayUrl() const;
    /// The AI model gateway's key; empty when none is set.
    QString gatewayApiKey() const;
    /// The backend's base address and anonymous key; empty when none is set.
    QString backendUrl() const;
    QString backendAnonKey() const;
    /// The backend's realtime socket address when it is set apart from the backend URL; else empty.
    QString backendRealtimeUrl() const;
    /// The host the sign-in provider's profile pictures come from; Google's when none is set.
    QString avatarHost() const;
    /// The logo search service's base address; empty when none is set.
    QString logoSearchUrl() const;
    /// The logo search service's key; empty when none is set, and then only the local logos answer.
    QString logoSearchApiKey() const;
    /// The logo search service's second key; empty when none is set.
    QString logoSearchPrivateKey() const;
    /// The global hot keys, as "Super+Shift+B" texts; Super+Shift+B, +V and +W when none is set.
    QString overlayHotKey() const;
    QString voiceHotKey() const;
    QString whisperFlowHotKey() const;

    /// The environment variable that sets the value named `name`: "QUILLOX_" and the name in upper case.
    static QString environmentVariable(const char* name);

    /// What was wrong with the config file, one text per problem, free of any value.
    const QStringList& problems() const { return m_problems; }

private:
    QHash<QString, QString> m_environmentValues;
    QHash<QString, QString> m_fileValues;
    QStringList m_problems;
};
