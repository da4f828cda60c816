#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

/// A D-Bus session bus and a gnome-keyring of its own, unlocked with a test password, for tests that
/// need to put a keyring into a state the shared test keyring must not be put in (locked). Programs
/// started with environment() use it as their session bus. The bus has no display, so unlock prompts
/// fail at once.
class PrivateKeyring {
public:
    /// The bus listens on `listenAddress` when one is given (a program may wait for a bus there), else on an
    /// address of its own choosing.
    explicit PrivateKeyring(const QString& listenAddress = {});
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    /// Whether the bus and the keyring came up; error() says why not.
    bool isRunning() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    /// The system environment with this bus as the session bus.
    QProcessEnvironment environment() const;
    /// Locks the login keyring; false when the keyring refused.
    bool lock();
    /// Unlocks the login keyring with the test password; false when the keyring refused.
    bool unlock();

private:
    bool start(const QString& listenAddress);
    QProcessEnvironment daemonEnvironment() const;

    static constexpr char kPassword[] = "quillox-private-test";

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_connectionName;
    QString m_error;
};
