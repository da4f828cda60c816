#pragma once

/// Makes sure the operation timing service exists; it has no operations of its own.
class DatabaseQueryOptimizer {
public:
    static DatabaseQueryOptimizer& instance();

private:
    DatabaseQueryOptimizer();
};
