#pragma once

#include <QCoroTask>

namespace OnboardingSettings {
/// Written true once the onboarding was completed.
constexpr char kHasSeenOnboarding[] = "has_seen_onboarding";
}  // namespace OnboardingSettings

/// Records that the onboarding was completed.
class OnboardingService {
public:
    /// Stores that the onboarding was seen. Throws std::runtime_error when the preferences cannot be written.
    QCoro::Task<> completeOnboarding();
    /// Always true: the onboarding counts as seen without reading anything.
    QCoro::Task<bool> hasSeenOnboarding() const;
};
