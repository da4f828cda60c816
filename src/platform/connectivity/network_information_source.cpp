/*
 * Translates Qt's network information into a list holding one ConnectionKind and announces it
 * again when reachability or medium changes. The constructor loads the backend and subscribes;
 * currentConnections() reads the live state, so the signal and a direct call go by the same rules.
 */
#include "platform/connectivity/network_information_source.h"

#include <QNetworkInformation>

NetworkInformationSource::NetworkInformationSource(QObject* parent) : ConnectivitySource(parent) {
    // The instance is shared by the process and belongs to Qt, so it is loaded only when none
    // exists yet.
    if (QNetworkInformation::instance() == nullptr) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    m_information = QNetworkInformation::instance();
    if (m_information == nullptr) {
        return;
    }
    // When both properties change, listeners may hear the same list twice.
    const auto announce = [this] { Q_EMIT connectionsChanged(currentConnections()); };
    connect(m_information, &QNetworkInformation::reachabilityChanged, this, announce);
    connect(m_information, &QNetworkInformation::transportMediumChanged, this, announce);
}

QList<ConnectionKind> NetworkInformationSource::currentConnections() const {
    if (m_information == nullptr) {
        return {ConnectionKind::ethernet};
    }
    // Only Disconnected counts as offline; a link that reaches just the local network still
    // passes.
    if (m_information->reachability() == QNetworkInformation::Reachability::Disconnected) {
        return {ConnectionKind::none};
    }
    switch (m_information->transportMedium()) {
        case QNetworkInformation::TransportMedium::Cellular:
            return {ConnectionKind::mobile};
        case QNetworkInformation::TransportMedium::WiFi:
            return {ConnectionKind::wifi};
        case QNetworkInformation::TransportMedium::Bluetooth:
            return {ConnectionKind::bluetooth};
        case QNetworkInformation::TransportMedium::Ethernet:
        case QNetworkInformation::TransportMedium::Unknown:
            // A link whose medium the backend cannot name (or a backend that does not tell) is taken as
            // wired: the reachability above already says it is connected.
            return {ConnectionKind::ethernet};
    }
    // Reached only for a medium value outside the cases above.
    return {ConnectionKind::other};
}
