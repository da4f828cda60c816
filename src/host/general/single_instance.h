#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

/// Keeps one running Quillox per user: the first start listens on a local socket in a folder that only
/// this user can reach; a later start hands its links to it and exits. Each side checks that the other
/// runs as this user: the later start sends only to a socket of this user's with this user listening, the
/// running one reads only what this user's processes send.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLinkBytes = 4096;
    static constexpr int kMaxLinks = 16;

    /// `serverName` is the socket's path, or its name in the user's runtime folder
    /// (PrivateFolder::runtimeFolder()).
    explicit SingleInstance(QString serverName = QStringLiteral("quillox"), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Sends `links` to a running instance; true when one took them, so this start should end.
    bool forwardToRunning(const QStringList& links, int timeoutMs = 1000) const;
    /// Becomes the running instance; false when the socket cannot be opened or its folder is not this
    /// user's alone.
    bool listen();

Q_SIGNALS:
    /// A later start handed over `link`.
    void linkReceived(const QString& link);
    /// A later start has handed over all it had, links or none, and ended.
    void laterStartHandedOver();

private:
    void acceptConnections();
    void readLinks(QLocalSocket* socket);

    /// The socket's path; empty when there is no safe place for it.
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
