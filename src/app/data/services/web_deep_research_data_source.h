#pragma once

#include <QObject>

#include <memory>

/// The research run's remote side. It carries no behaviour yet: its three links stay empty.
class WebDeepResearchDataSource {
public:
    /// Drops the three links.
    void cleanup();

    bool isEmpty() const { return !m_client && !m_channel && !m_run; }

private:
    std::shared_ptr<QObject> m_client;
    std::shared_ptr<QObject> m_channel;
    std::shared_ptr<QObject> m_run;
};
