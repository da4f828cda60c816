/*
 * Passes links from a later start to the running instance over a local socket, one link per line
 * in UTF-8. The caller tries forwardToRunning first and calls listen only when that returns false,
 * because listen removes a socket file that is in its way. On the receiving side,
 * acceptConnections wires each socket to readLinks, which emits complete lines as signals until
 * the sender disconnects.
 */
#include "host/general/single_instance.h"

#include "host/general/private_folder.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString socketPathFor(const QString& serverName) {
    if (serverName.startsWith(u'/')) {
        return serverName;
    }
    const QString folder = PrivateFolder::runtimeFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + serverName;
}

// The socket file itself, not a link to another user's.
bool isThisUsersSocket(const QString& path) {
    struct stat socket {};
    return ::lstat(QFile::encodeName(path).constData(), &socket) == 0 && S_ISSOCK(socket.st_mode) &&
           socket.st_uid == ::geteuid();
}

bool peerIsThisUser(const QLocalSocket& socket) {
    // The kernel supplies these credentials, so the other process cannot choose the uid that is
    // compared here.
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

}  // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_socketPath(socketPathFor(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forwardToRunning(const QStringList& links, int timeoutMs) const {
    if (m_socketPath.isEmpty() || !isThisUsersSocket(m_socketPath)) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    QByteArray message;
    for (const QString& link : links.mid(0, kMaxLinks)) {
        const QByteArray bytes = link.toUtf8();
        // A newline inside a link would split it in two at the receiver, so such a link is
        // skipped, as is one over 4096 bytes; the others still go.
        if (bytes.size() <= kMaxLinkBytes && !bytes.contains('\n')) {
            message += bytes + '\n';
        }
    }
    socket.write(message);
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    // The disconnect may already have finished when nothing was left to write, and waiting is only
    // valid on a socket that is still connected or closing.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool SingleInstance::listen() {
    if (m_socketPath.isEmpty()) {
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // Nobody answered on the socket (forwardToRunning tried), so what is left is a dead instance's file
        // in a folder of this user's alone.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections() {
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLinks(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Picks up lines that arrived together with the disconnect, so that every linkReceived
            // comes before laterStartHandedOver.
            readLinks(socket);
            socket->deleteLater();
            Q_EMIT laterStartHandedOver();
        });
    }
}

void SingleInstance::readLinks(QLocalSocket* socket) {
    // readyRead can fire several times for one sender, so the count is kept on the socket and
    // kMaxLinks applies to the whole connection.
    int received = socket->property("links").toInt();
    while (socket->canReadLine() && received < kMaxLinks) {
        // The longest link sent is 4096 bytes plus its newline, 4097 in all, which fits the limit
        // of 4098.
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
