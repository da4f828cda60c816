#pragma once

#include "platform/connectivity/connectivity_source.h"

class QNetworkInformation;

/// The connectivity the platform's network information reports. Without a network-information backend
/// (no plugin for the session) the device counts as online over Ethernet, so work is tried rather than
/// held back forever.
class NetworkInformationSource final : public ConnectivitySource {
    Q_OBJECT

public:
    explicit NetworkInformationSource(QObject* parent = nullptr);

    QList<ConnectionKind> currentConnections() const override;

private:
    QNetworkInformation* m_information = nullptr;
};
