#pragma once

#include "data/models/logo_finder_search_response_model.h"

#include "platform/time/timestamp.h"

#include "platform/boxstore/box_value.h"

/// One stored result of the logo cache with its size and access data.
struct CacheEntry {
    LogoFinderSearchResponseModel data;
    /// When it was stored.
    Timestamp timestamp;
    /// The last read, or the store time.
    Timestamp lastAccessed;
    /// 1 when stored, plus 1 per read.
    qint64 accessCount = 1;
    /// The entry's share of the cache budget: the length of data's compact JSON text.
    qint64 sizeBytes = 0;

    bool operator==(const CacheEntry&) const = default;

    /// Reads a stored entry; throws (JsonReadError or BoxError) unless "data" is a map in the result's JSON
    /// form and the other four keys are integers.
    static CacheEntry fromBoxValue(const BoxValue& value);
    /// The map of the five keys, times as integer milliseconds since the epoch.
    BoxValue toBoxValue() const;
    /// The same entry read once more at `now`.
    CacheEntry copyWithAccess(Timestamp now) const;

    static qint64 sizeOf(const LogoFinderSearchResponseModel& data);
};
