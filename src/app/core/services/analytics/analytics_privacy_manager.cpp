/*
 * Reads the stored analytics consent into memory and answers from there whether it still counts.
 * initialize() runs load() and turns any exception from it into a log line, so a caller sees a
 * failed load only through the members. Until a load succeeds the defaults hold: no consent, no
 * time, version 0, which isConsentValid() rejects. The box is read only while loading, so later
 * changes to it need another initialize().
 */
#include "core/services/analytics/analytics_privacy_manager.h"

#include "core/di/service_locator.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include "platform/boxstore/box.h"

#include <limits>
#include <stdexcept>

namespace {

// 86,400,000,000 microseconds; the LL suffix makes the product 64-bit, as it would overflow a
// 32-bit int.
constexpr qint64 kMicrosPerDay = 24LL * 60 * 60 * 1000 * 1000;

BoxValue stored(const Box& box, const char* key) {
    return box.get(QString::fromLatin1(key));
}

}  // namespace

AnalyticsPrivacyManager& AnalyticsPrivacyManager::instance() {
    static AnalyticsPrivacyManager manager(serviceLocator());
    return manager;
}

AnalyticsPrivacyManager::AnalyticsPrivacyManager(ServiceLocator& locator, Clock& clock)
    : m_locator(locator), m_clock(clock) {}

// Nothing is awaited here, so the load is complete by the time the returned task reaches the
// caller.
QCoro::Task<> AnalyticsPrivacyManager::initialize() {
    try {
        load();
        logDebug(QStringLiteral("Privacy settings loaded: analytics=%1, version=%2")
                     .arg(m_consent ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(m_consentVersion));
        logInfo(QStringLiteral("Analytics Privacy Manager initialized"));
    } catch (...) {
        logError(QStringLiteral("Failed to load privacy settings: ") +
                 exceptionText(std::current_exception()));
    }
    co_return;
}

// Members are assigned one by one in the order consent, time, version. An exception therefore
// leaves the later ones at their former values.
void AnalyticsPrivacyManager::load() {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    const BoxValue consent = stored(*box, AnalyticsPrivacyKeys::kConsent);
    m_consent = consent.isNull() ? false : consent.toBool();

    const BoxValue timestamp = stored(*box, AnalyticsPrivacyKeys::kConsentTimestamp);
    if (timestamp.isNull()) {
        m_consentTime.reset();
    } else {
        const qint64 ms = timestamp.toInt();
        // The stored milliseconds are multiplied by 1000 below. Checking against a thousandth of
        // the 64-bit maximum first keeps that product from overflowing, which would be undefined
        // behaviour for a signed type.
        constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 1000;
        if (ms > kLimit || ms < -kLimit) {
            throw std::out_of_range("the consent time is outside the representable range");
        }
        m_consentTime = Timestamp::fromMicrosecondsSinceEpoch(ms * 1000);
    }

    const BoxValue version = stored(*box, AnalyticsPrivacyKeys::kConsentVersion);
    m_consentVersion = version.isNull() ? 0 : static_cast<int>(version.toInt());

    // Read and checked for their type only: nothing uses them yet.
    const BoxValue retention = stored(*box, AnalyticsPrivacyKeys::kDataRetention);
    // These type checks come last, so a wrong type here no longer affects the consent, time and
    // version set above.
    if (!retention.isNull()) {
        retention.toInt();
    }
    const BoxValue settings = stored(*box, AnalyticsPrivacyKeys::kPrivacySettings);
    if (!settings.isNull()) {
        const BoxValue::Map& entries = settings.toMap();
        for (const char* key : {"crash_reporting", "performance_monitoring", "personalization"}) {
            const BoxValue entry = entries.value(QString::fromLatin1(key));
            if (!entry.isNull()) {
                entry.toBool();
            }
        }
    }
}

bool AnalyticsPrivacyManager::isConsentValid() const {
    if (!m_consent || !m_consentTime) {
        return false;
    }
    if (m_consentVersion < kRequiredConsentVersion) {
        logInfo(QStringLiteral("Consent version outdated: current=%1, required=%2")
                    .arg(m_consentVersion)
                    .arg(kRequiredConsentVersion));
        return false;
    }
    // The division drops the started day: an age of 365 days and 23 hours counts as 365 and still
    // passes, while 366 full days is expired.
    const qint64 ageDays = (m_clock.now() - *m_consentTime).count() / kMicrosPerDay;
    if (ageDays > kConsentValidityDays) {
        logInfo(QStringLiteral("Consent expired: age=%1 days").arg(ageDays));
        return false;
    }
    return true;
}

// Only the listeners go; the loaded consent stays readable.
void AnalyticsPrivacyManager::dispose() {
    m_listeners.clear();
    logInfo(QStringLiteral("Analytics Privacy Manager disposed"));
}
