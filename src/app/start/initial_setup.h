#pragma once

#include <QCoroTask>

/// The middle of the start-up sequence; one process-wide instance.
class InitialSetup {
public:
    static InitialSetup& instance();

    /// Lets every level through to standard output, then logs "setupLoggers: done".
    QCoro::Task<> setupLoggers();

private:
    InitialSetup() = default;
};
