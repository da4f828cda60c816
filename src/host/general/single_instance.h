#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

/// Keeps one running Quillox per user: the first start listens on a local socket that only this user can
/// reach; a later start hands its links to it and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLinkBytes = 4096;
    static constexpr int kMaxLinks = 16;

    /// `serverName` defaults to one per user.
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultServerName();

    /// Sends `links` to a running instance; true when one took them, so this start should end.
    bool forwardToRunning(const QStringList& links, int timeoutMs = 1000) const;
    /// Becomes the running instance; false when the socket cannot be opened.
    bool listen();

Q_SIGNALS:
    /// A later start handed over `link`.
    void linkReceived(const QString& link);
    /// A later start has handed over all it had, links or none, and ended.
    void laterStartHandedOver();

private:
    void acceptConnections();
    void readLinks(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
