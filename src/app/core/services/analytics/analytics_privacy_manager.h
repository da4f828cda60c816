#pragma once

#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class ServiceLocator;

/// Keys of the stored analytics consent in the common box.
namespace AnalyticsPrivacyKeys {
inline constexpr char kConsent[] = "analytics_consent";
/// Milliseconds since the epoch.
inline constexpr char kConsentTimestamp[] = "analytics_consent_timestamp";
inline constexpr char kConsentVersion[] = "analytics_consent_version";
inline constexpr char kDataRetention[] = "analytics_data_retention";
inline constexpr char kPrivacySettings[] = "analytics_privacy_settings";
}  // namespace AnalyticsPrivacyKeys

/// Reads the user's stored analytics consent from the common box and judges whether it still holds.
class AnalyticsPrivacyManager {
public:
    static constexpr int kRequiredConsentVersion = 1;
    static constexpr int kConsentValidityDays = 365;
    static constexpr int kDefaultDataRetentionDays = 365;

    /// The process-wide manager over the process-wide container.
    static AnalyticsPrivacyManager& instance();

    explicit AnalyticsPrivacyManager(ServiceLocator& locator, Clock& clock = Clock::system());

    /// Loads the stored consent; a value of the wrong type ends the load with an error line, keeping what
    /// was read before it.
    QCoro::Task<> initialize();
    /// True for a consent given under the current version at most 365 whole days ago.
    bool isConsentValid() const;
    void dispose();

    bool hasConsent() const { return m_consent; }
    const std::optional<Timestamp>& consentTime() const { return m_consentTime; }
    int consentVersion() const { return m_consentVersion; }

private:
    void load();

    ServiceLocator& m_locator;
    Clock& m_clock;
    bool m_consent = false;
    std::optional<Timestamp> m_consentTime;
    int m_consentVersion = 0;
    std::vector<std::function<void(bool)>> m_listeners;
};
