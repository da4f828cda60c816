#pragma once

#include "platform/connectivity/connectivity_source.h"

#include <QList>

/// Connectivity the test sets: starts with the links given and announces each change made with set().
class TestConnectivitySource final : public ConnectivitySource {
public:
    explicit TestConnectivitySource(QList<ConnectionKind> kinds) : m_kinds(std::move(kinds)) {}

    QList<ConnectionKind> currentConnections() const override { return m_kinds; }

    void set(QList<ConnectionKind> kinds) {
        m_kinds = std::move(kinds);
        Q_EMIT connectionsChanged(m_kinds);
    }

private:
    QList<ConnectionKind> m_kinds;
};
