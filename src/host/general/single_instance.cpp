#include "host/general/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <unistd.h>

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    return QStringLiteral("quillox-%1").arg(::getuid());
}

bool SingleInstance::forwardToRunning(const QStringList& links, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message;
    for (const QString& link : links.mid(0, kMaxLinks)) {
        const QByteArray bytes = link.toUtf8();
        if (bytes.size() <= kMaxLinkBytes && !bytes.contains('\n')) {
            message += bytes + '\n';
        }
    }
    socket.write(message);
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // Nobody answered on the socket (forwardToRunning tried), so what is left is a dead instance's file.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLinks(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readLinks(socket);
            socket->deleteLater();
            Q_EMIT laterStartHandedOver();
        });
    }
}

void SingleInstance::readLinks(QLocalSocket* socket) {
    int received = socket->property("links").toInt();
    while (socket->canReadLine() && received < kMaxLinks) {
        const QByteArray line = socket->readLine(kMaxLinkBytes + 2).trimmed();
        ++received;
        if (!line.isEmpty()) {
            Q_EMIT linkReceived(QString::fromUtf8(line));
        }
    }
    socket->setProperty("links", received);
    if (received >= kMaxLinks || socket->bytesAvailable() > kMaxLinkBytes * kMaxLinks) {
        socket->abort();
    }
}
