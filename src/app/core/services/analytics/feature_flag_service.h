#pragma once

#include <QCoroTask>

class BoxStore;

/// Opens the feature-flag box; no flag is read yet.
class FeatureFlagService {
public:
    explicit FeatureFlagService(BoxStore& store);
    FeatureFlagService();

    /// Opens the box; any failure is ignored.
    QCoro::Task<> initialize();
    bool isOpen() const { return m_open; }

private:
    BoxStore& m_store;
    bool m_open = false;
};
