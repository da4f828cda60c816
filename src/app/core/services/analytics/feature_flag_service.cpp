/*
 * Opens the feature-flag box in the given store, the global one by default, and remembers whether
 * that worked; a null box or an exception counts as not open.
 */
#include "core/services/analytics/feature_flag_service.h"

#include "core/constants/storage_constants.h"

#include "platform/boxstore/box_store.h"

FeatureFlagService::FeatureFlagService(BoxStore& store) : m_store(store) {}

FeatureFlagService::FeatureFlagService() : FeatureFlagService(BoxStore::global()) {}

QCoro::Task<> FeatureFlagService::initialize() {
    try {
        m_open = m_store.openBox(StorageConstants::featureFlagStorage()) != nullptr;
    } catch (...) {
        m_open = false;
    }
    co_return;
}
