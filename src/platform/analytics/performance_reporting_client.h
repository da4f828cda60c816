#pragma once

/// Performance reporting: only its collection switch is used; it records and sends nothing itself.
class PerformanceReportingClient {
public:
    void setCollectionEnabled(bool enabled) { m_collectionEnabled = enabled; }
    bool isCollectionEnabled() const { return m_collectionEnabled; }

private:
    bool m_collectionEnabled = true;
};
