#pragma once

/// Makes sure the operation timing service, the memory monitor and the query optimizer exist; it has no
/// operations of its own.
class PerformanceDashboardService {
public:
    static PerformanceDashboardService& instance();

private:
    PerformanceDashboardService();
};
