#pragma once

#include <QHash>
#include <QString>

/// Time-out statistics of prompt enhancement by operation name. Nothing records any yet.
class PromptEnhancementTimeoutHandler {
public:
    PromptEnhancementTimeoutHandler() = default;

    qsizetype trackedOperationCount() const { return m_stats.size(); }

private:
    struct TimeoutStats {
        int timeouts = 0;
        int attempts = 0;
    };

    QHash<QString, TimeoutStats> m_stats;
};
