#pragma once

#include "data/models/logo_finder_search_response_model.h"

#include <QString>

#include <optional>

/// The kept results of remote logo searches, by search text.
class LogoCacheManager {
public:
    virtual ~LogoCacheManager() = default;

    /// The kept result for `query`; none when there is none, it cannot be read, or after dispose().
    virtual std::optional<LogoFinderSearchResponseModel> getCachedLogo(const QString& query) = 0;
    /// Keeps `result` for `query`, replacing what was kept. Throws when the box fails.
    virtual void cacheLogo(const QString& query, const LogoFinderSearchResponseModel& result) = 0;
    /// Removes expired and unreadable entries and evicts down to the size budget.
    virtual void cleanupCache() = 0;
    /// The sum of the kept entries' sizes as counted so far.
    virtual qint64 totalSize() const = 0;
    virtual void dispose() = 0;
};
