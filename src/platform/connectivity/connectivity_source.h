#pragma once

#include <QList>
#include <QObject>

/// A kind of network link the device has.
enum class ConnectionKind { none, mobile, wifi, ethernet, bluetooth, other };

/// Tells which network links the device has now and announces every change. UI thread only.
class ConnectivitySource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// The links the device has now; `none` alone when it has none.
    virtual QList<ConnectionKind> currentConnections() const = 0;

    /// True when one of `kinds` reaches beyond the device: mobile, Wi-Fi or Ethernet.
    static bool isOnline(const QList<ConnectionKind>& kinds);

Q_SIGNALS:
    void connectionsChanged(const QList<ConnectionKind>& kinds);
};
