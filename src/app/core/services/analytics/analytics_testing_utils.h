#pragma once

/// Registered in the container for analytics checks; it has no operations.
class AnalyticsTestingUtils {
public:
    static AnalyticsTestingUtils& instance() {
        static AnalyticsTestingUtils utils;
        return utils;
    }
};
