/*
 * Runs a private session bus and a keyring daemon on it, both kept inside a temporary folder, and
 * controls the keyring over D-Bus. The constructor's start() launches the bus, reads the address
 * it prints, launches the keyring with that address and waits for its service name. Each failing
 * path sets m_error, which is what isRunning() reads. lock() and unlock() reuse the connection
 * start() opened under m_connectionName, so they need a successful start.
 */
#include "support/private_keyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QUuid>

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kLoginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

// The Secret Service's secret: session, parameters, value, content type.
struct Secret {
    // The fields are streamed in this order, which gives the D-Bus signature (oayays); reordering
    // the streaming changes the type the service receives.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}  // namespace

// Lets QVariant carry a Secret. It has to stand outside the unnamed namespace, and D-Bus
// marshalling additionally needs the registration made in unlock().
Q_DECLARE_METATYPE(Secret)

PrivateKeyring::PrivateKeyring(const QString& listenAddress)
    : m_connectionName(QStringLiteral("private-keyring-") + QUuid::createUuid().toString()) {
    if (!m_home.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // A failure can leave one or both daemons running, so both are killed here; kill() does
    // nothing to a process that never started.
    if (!start(listenAddress)) {
        m_bus.kill();
        m_keyring.kill();
    }
}

PrivateKeyring::~PrivateKeyring() {
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The keyring ends before the bus it is connected to. Each process gets three seconds to end
    // by itself and is then killed. m_home is declared first and so destroyed last, which removes
    // the folder only after this wait.
    for (QProcess* process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

QProcessEnvironment PrivateKeyring::daemonEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
    // start() calls this twice. For the bus the address is still empty, so the outer session's
    // address is removed; for the keyring it is the address the new bus printed.
    if (m_address.isEmpty()) {
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    }
    return environment;
}

// Unlike daemonEnvironment(), this keeps the display and the XDG folders, so a program started
// with it differs only in its session bus.
QProcessEnvironment PrivateKeyring::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return environment;
}

bool PrivateKeyring::start(const QString& listenAddress) {
    QDir home(m_home.path());
    // The XDG specification requires the runtime folder to be accessible by its owner alone, hence
    // mode 0700.
    if (!home.mkpath(QStringLiteral("data")) || !home.mkpath(QStringLiteral("run")) ||
        !QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_error = QStringLiteral("the keyring folders cannot be made");
        return false;
    }
    m_bus.setProcessEnvironment(daemonEnvironment());
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    // The address goes to standard output, descriptor 1, where readLine() finds it. Without
    // --nofork the daemon could leave the process that QProcess controls.
    QStringList busArguments{QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")};
    if (!listenAddress.isEmpty()) {
        busArguments.append(QStringLiteral("--address=") + listenAddress);
    }
    m_bus.start(QStringLiteral("dbus-daemon"), busArguments);
    if (!m_bus.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    // One ten-second limit covers both the wait for the address and the wait for the keyring: if
    // the address takes 4 seconds, 6 remain for everything after it.
    const QDeadlineTimer deadline(10000);
    while (!m_bus.canReadLine() && !deadline.hasExpired()) {
        m_bus.waitForReadyRead(100);
    }
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address");
        return false;
    }

    m_keyring.setProcessEnvironment(daemonEnvironment());
    m_keyring.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        return false;
    }
    // With --unlock the daemon reads the password from standard input until it ends, so the
    // channel must be closed afterwards. No newline is sent, since it would count as part of the
    // password that unlock() later repeats.
    m_keyring.write(kPassword);
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();

    QDBusConnection connection = QDBusConnection::connectToBus(m_address, m_connectionName);
    while (!deadline.hasExpired()) {
        // interface() is null without a connection, so isConnected() has to be tested first. The
        // check is a blocking call, so this loop works without an event loop.
        if (connection.isConnected() && connection.interface()->isServiceRegistered(kSecrets)) {
            return true;
        }
        QThread::msleep(20);
    }
    m_error = QStringLiteral("the keyring never appeared on the private bus (%1; the keyring said: %2)")
                  .arg(connection.lastError().message(), QString::fromUtf8(m_keyring.readAllStandardError()));
    return false;
}

bool PrivateKeyring::lock() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kSecrets, kSecretsPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // The service expects an array of object paths, so even a single collection is wrapped in a
    // list.
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLoginCollection)});
    const QDBusMessage reply = QDBusConnection(m_connectionName).call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool PrivateKeyring::unlock() {
    // Must run before a Secret is put into a message, or QtDBus cannot marshal it; repeating it on
    // later calls is harmless.
    qDBusRegisterMetaType<Secret>();
    QDBusConnection connection(m_connectionName);
    QDBusMessage open = QDBusMessage::createMethodCall(kSecrets, kSecretsPath,
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("OpenSession"));
    // "plain" negotiates a session without encryption, so the password travels as its own bytes.
    // The second argument is typed as a variant, hence the QDBusVariant wrapper.
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage session = connection.call(open, QDBus::Block, 5000);
    // The reply carries the negotiation output and then the session path; the size check keeps
    // at(1) in range.
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2) {
        return false;
    }
    const Secret master{session.arguments().at(1).value<QDBusObjectPath>(),
                        {},
                        QByteArray(kPassword),
                        QStringLiteral("text/plain")};
    // gnome-keyring's own way to unlock without a prompt.
    QDBusMessage unlock = QDBusMessage::createMethodCall(
        kSecrets, kSecretsPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(QDBusObjectPath(kLoginCollection)) << QVariant::fromValue(master);
    const QDBusMessage reply = connection.call(unlock, QDBus::Block, 5000);
    // An error reply or a five-second timeout gives false.
    return reply.type() == QDBusMessage::ReplyMessage;
}
